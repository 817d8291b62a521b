/* index_reader: the least a food search can do - read "ahindex.dat" line
 * by line into a line buffer and count the lines.  Its time and peak
 * memory are the floor the bench figures of nutrscan stand beside. */
#include <stdio.h>

int main(void)
{
    static char line[512];
    long lines = 0;
    FILE *index = fopen("ahindex.dat", "r");
    if (!index) {
        fputs("index_reader: can't open ahindex.dat\n", stderr);
        return 1;
    }
    while (fgets(line, sizeof line, index))
        lines++;
    if (ferror(index)) {
        fputs("index_reader: can't read ahindex.dat\n", stderr);
        return 1;
    }
    fclose(index);
    if (printf("%ld\n", lines) < 0 || fflush(stdout) != 0)
        return 1;
    return 0;
}
