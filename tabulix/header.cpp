#include "header.h"

#include <cstdlib>
#include <cstring>

bool read_header(char *line, HeaderFields &fields)
{
    size_t length = strlen(line);
    if (length > 0 && line[length - 1] == '\n')
        line[--length] = '\0';

    char *p = line + strspn(line, ",");
    char *end = p + strcspn(p, ",");
    if (*end == '\0')
        return false;
    *end = '\0';
    fields.record_number = strtol(p, nullptr, 10);

    p = end + 1;
    p += strspn(p, ",");
    if (*p != '"')
        return false;
    fields.name = p + 1;

    // A quote at the very end of the line would close the name, but then
    // no count could follow it: either way the line is no header.
    char *close = strstr(fields.name, "\",");
    if (close == nullptr)
        return false;
    *close = '\0';

    p = close + 2;
    p += strspn(p, ",");
    if (*p == '\0')
        return false;
    fields.nutrient_line_count = strtol(p, nullptr, 10);
    return fields.nutrient_line_count >= 0;
}
