/* index_floor: the least an index run can do - read the 22 data files once,
 * a block at a time, and write as many bytes as "ahindex.dat" holds to a
 * temporary file beside it, sync that once and rename it over
 * "floor-index.dat".  Its time is the floor the bench figures of tabulix
 * stand beside. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char block[1 << 16];

static int fail(const char *what)
{
    fprintf(stderr, "index_floor: %s\n", what);
    return 1;
}

int main(void)
{
    static const char *const numbers[] = {"20", "11", "09", "16", "12", "04", "08", "02",
                                          "01", "05", "10", "13", "15", "17", "07", "18",
                                          "19", "21", "06", "03", "14", "99"};
    struct stat index;
    if (stat("ahindex.dat", &index) != 0)
        return fail("can't find the size of ahindex.dat");

    char temp[] = "floor-index.dat.XXXXXX";
    int out = mkstemp(temp);
    if (out < 0)
        return fail("can't create the temporary file");
    long long left = index.st_size;
    memset(block, 'x', sizeof block);
    for (size_t i = 0; i < sizeof numbers / sizeof *numbers; i++) {
        char name[16];
        snprintf(name, sizeof name, "ah8-%s.dat", numbers[i]);
        int in = open(name, O_RDONLY);
        if (in < 0)
            continue;
        ssize_t n;
        while ((n = read(in, block, sizeof block)) > 0) {
            /* What is written goes out as the reading goes, as an index
             * run writes its lines. */
            size_t put = left < n ? (size_t)left : (size_t)n;
            if (put > 0 && write(out, block, put) != (ssize_t)put)
                return fail("can't write the temporary file");
            left -= (long long)put;
        }
        close(in);
        if (n < 0)
            return fail("can't read a data file");
    }
    while (left > 0) {
        size_t put = left < (long long)sizeof block ? (size_t)left : sizeof block;
        if (write(out, block, put) != (ssize_t)put)
            return fail("can't write the temporary file");
        left -= (long long)put;
    }
    if (fsync(out) != 0 || close(out) != 0 || rename(temp, "floor-index.dat") != 0) {
        unlink(temp);
        return fail("can't put the file in place");
    }
    return 0;
}
