#include "import.h"

#include "dbdir.h"
#include "ifct.h"
#include "import_ifct.h"
#include "records.h"
#include "release.h"
#include "store.h"
#include "textdb.h"

void import_database(const char *source_dir, const char *db_dir, int update_lock)
{
    use_database_dir(db_dir, update_lock);
    if (is_ifct_dir(source_dir)) {
        import_ifct(source_dir);
        return;
    }
    const char *sr_dir = source_dir;

    read_release(sr_dir);

    create_database_dir();
    write_data_files();
    finish_text_database();
    write_usda_store();
    install_database();

    print_text_summary();
}
