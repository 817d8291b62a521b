// nutrimport: makes a food database for nutrscan and tabulix from the
// tables of a USDA SR ASCII release.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "dbdir.h"
#include "errors.h"
#include "import_ifct.h"
#include "ifct.h"
#include "records.h"
#include "release.h"
#include "store.h"

[[noreturn]] static void usage()
{
    fputs("usage: nutrimport SRDIR DBDIR\n", stderr);
    exit(EXIT_BAD);
}

// Makes sure descriptors 0, 1 and 2 are taken, so that no database file
// can be opened in the place of a closed standard stream and receive its
// messages.
static void guard_standard_streams()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) == -1) {
            // Read-only on purpose: output to a closed stream must fail.
            int null_fd = open("/dev/null", O_RDONLY);
            if (null_fd >= 0 && null_fd != fd) {
                dup2(null_fd, fd);
                close(null_fd);
            }
        }
    }
}

int main(int argc, char **argv)
{
    guard_standard_streams();
    if (argc != 3)
        usage();
    const char *sr_dir = argv[1];
    check_database_dir(argv[2]);
    if (is_ifct_dir(sr_dir)) {
        import_ifct(sr_dir);
        return 0;
    }

    read_food_groups(sr_dir);
    read_nutrient_definitions(sr_dir);
    read_foods(sr_dir);
    assign_serials();
    read_weights(sr_dir);

    create_database_dir();
    write_data_files(sr_dir);
    write_override_file();
    write_index();
    close_database_files();
    write_usda_store(sr_dir);
    install_database();

    print_summary();
    return 0;
}
