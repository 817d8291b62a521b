#ifndef NUTRSCAN_RDA_H
#define NUTRSCAN_RDA_H

// Loads daily amounts, labels and list orders from an RDA file into the
// nutrient table.  An empty name loads nothing.
void load_rda_file(const char *name);

#endif
