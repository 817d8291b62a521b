// The alias file "ah8-abbr.dat": short names for food names.
#ifndef NUTRSCAN_ALIASES_H
#define NUTRSCAN_ALIASES_H

// Builds run.alias_text from the text of an -a option; refuses an alias
// the lookup could not read back.
void set_alias_text(const char *text);

// Prints the alias file and ends the run; returns when it cannot be opened.
void list_aliases();

// Replaces run.food_pattern by the food name of its alias, if it is one.
void find_alias();

// Records alias as a name for food.
void append_alias(const char *alias, const char *food);

#endif
