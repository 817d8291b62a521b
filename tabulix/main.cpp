// tabulix: writes the food index "ahindex.dat" from the data files of the
// database in the current directory, under the names of the name override
// file where it gives one.  It takes no arguments.
#include "errors.h"
#include "index_run.h"

int main()
{
    start_program("");
    build_index();
    end_program(0);
}
