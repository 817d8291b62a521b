// nutrimport: makes a food database for nutrscan and tabulix from the
// tables of a USDA SR ASCII release or from IFCT 2017.
#include <cstdio>

#include "dbdir.h"
#include "errors.h"
#include "import.h"

[[noreturn]] static void usage()
{
    fputs("usage: nutrimport SRDIR DBDIR\n", stderr);
    end_program(EXIT_BAD);
}

int main(int argc, char **argv)
{
    start_program("nutrimport: ");
    if (argc != 3)
        usage();
    check_database_dir(argv[2]);
    import_database(argv[1], argv[2], -1);
    end_program(0);
}
