// nutrimport: makes a food database for nutrscan and tabulix from the
// tables of a USDA SR ASCII release.
#include <cstdio>

#include "dbdir.h"
#include "errors.h"
#include "import_ifct.h"
#include "ifct.h"
#include "records.h"
#include "release.h"
#include "table_errors.h"
#include "store.h"
#include "textdb.h"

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
    const char *sr_dir = argv[1];
    check_database_dir(argv[2]);
    if (is_ifct_dir(sr_dir)) {
        import_ifct(sr_dir);
        end_program(0);
    }

    read_release(sr_dir);

    create_database_dir();
    write_data_files();
    finish_text_database();
    write_usda_store();
    install_database();

    print_text_summary();
    end_program(0);
}
