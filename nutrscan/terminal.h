// The one keystroke of the interactive question.
#ifndef NUTRSCAN_TERMINAL_H
#define NUTRSCAN_TERMINAL_H

// Reads one key from the standard input: from a terminal at once, without
// waiting for Enter and with echo; otherwise one byte.  Returns the byte,
// or -1 when no key can be read.  The terminal is put back as it was
// before, however the run ends meanwhile.
int read_key();

#endif
