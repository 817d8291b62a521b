#include "header.h"

#include <cstring>

#include "text.h"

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
    fields.record_number = to_long(p);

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
    fields.name_length = static_cast<size_t>(close - fields.name);

    p = close + 2;
    p += strspn(p, ",");
    if (*p == '\0')
        return false;
    fields.nutrient_line_count = to_long(p);
    return fields.nutrient_line_count >= 0;
}
