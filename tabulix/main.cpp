// tabulix: writes the food index "ahindex.dat" from the data files of the
// database in the current directory, under the names of the name override
// file where it gives one.  It takes no arguments.
#include "errors.h"
#include "index_run.h"
#include "install.h"

int main()
{
    start_program("");
    // The index is made from a whole database, never from a half-installed one.
    finish_interrupted_install(".", -1);
    build_index();
    end_program(0);
}
