#include "store.h"

#include "dbdir.h"
#include "fooddb/format.h"
#include "intakes.h"
#include "profiles.h"
#include "reference_write.h"

void store_begin(const char *source, const char *source_name)
{
    char path[PATH_SIZE];
    database_file_path(STORE_FILE_NAME, path);
    foodstore::begin_reference_store(path, source, source_name);
}

void store_finish()
{
    write_profiles();
    write_intakes();
    foodstore::finish_reference_store();
}
