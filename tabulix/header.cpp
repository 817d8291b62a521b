#include "header.h"

#include <cstring>

#include "text.h"

// The end of the line: its terminator, or the newline just before it.
static bool at_line_end(const char *p)
{
    return *p == '\0' || (*p == '\n' && p[1] == '\0');
}

bool read_header(const char *line, HeaderFields &fields)
{
    const char *p = line;
    while (*p == ',')
        p++;
    // Field 1 must be followed by a comma; its number stops before it.
    const char *number = p;
    p = strchrnul(p, ',');
    if (*p == '\0')
        return false;
    fields.record_number = to_long(number);

    p++;
    while (*p == ',')
        p++;
    if (*p != '"')
        return false;
    fields.name = p + 1;

    // A quote at the very end of the line would close the name, but then
    // no count could follow it: either way the line is no header.
    const char *close = strstr(fields.name, "\",");
    if (close == nullptr)
        return false;
    fields.name_length = static_cast<size_t>(close - fields.name);

    p = close + 2;
    while (*p == ',')
        p++;
    if (at_line_end(p))
        return false;
    fields.nutrient_line_count = to_long(p);
    return fields.nutrient_line_count >= 0;
}
