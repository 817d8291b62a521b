// nutrscan: shows the nutrients of the foods whose names match a pattern.
#include "errors.h"
#include "run.h"

int main(int argc, char **argv)
{
    start_program("");
    run_nutrscan(argc, argv);
}
