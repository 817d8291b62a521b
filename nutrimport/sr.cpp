#include "sr.h"

#include <cerrno>
#include <cstring>


static const char *const fd_group_fields[] = {"FdGrp_Cd", "FdGrp_Desc"};
static const char *const nutr_def_fields[] = {"Nutr_No", "Units", "Tagname",
                                              "NutrDesc", "Num_Dec", "SR_Order"};
static const char *const food_des_fields[] = {
    "NDB_No", "FdGrp_Cd", "Long_Desc", "Shrt_Desc", "ComName", "ManufacName", "Survey",
    "Ref_desc", "Refuse", "SciName", "N_Factor", "Pro_Factor", "Fat_Factor", "CHO_Factor"};
static const char *const weight_fields[] = {"NDB_No", "Seq", "Amount", "Msre_Desc",
                                            "Gm_Wgt", "Num_Data_Pts", "Std_Dev"};
static const char *const nut_data_fields[] = {
    "NDB_No", "Nutr_No", "Nutr_Val", "Num_Data_Pts", "Std_Error", "Src_Cd",
    "Deriv_Cd", "Ref_NDB_No", "Add_Nutr_Mark", "Num_Studies", "Min", "Max",
    "DF", "Low_EB", "Up_EB", "Stat_cmt", "AddMod_Date", "CC"};

#define SR_TABLE(file, fields) {file, static_cast<int>(sizeof fields / sizeof fields[0]), fields}
const SrTable FD_GROUP_TABLE = SR_TABLE("FD_GROUP.txt", fd_group_fields);
const SrTable NUTR_DEF_TABLE = SR_TABLE("NUTR_DEF.txt", nutr_def_fields);
const SrTable FOOD_DES_TABLE = SR_TABLE("FOOD_DES.txt", food_des_fields);
const SrTable WEIGHT_TABLE = SR_TABLE("WEIGHT.txt", weight_fields);
const SrTable NUT_DATA_TABLE = SR_TABLE("NUT_DATA.txt", nut_data_fields);
#undef SR_TABLE

static_assert(SR_LINE_SIZE == 2048, "the message of a long line gives its limit");
static_assert(sizeof nut_data_fields / sizeof nut_data_fields[0] <= SR_MAX_FIELDS,
              "every table fits the field array");

// Longest field text that a message quotes.
static const int QUOTED_MAX = 40;

bool sr_open(SrFile *file, const char *dir, const SrTable *table)
{
    file->table = table;
    file->line_number = 0;
    file->error[0] = '\0';
    file->read_failed = false;
    file->line[0] = '\0';
    file->field_count = 0;
    file->cut_count = 0;
    int n = snprintf(file->path, sizeof file->path, "%s/%s", dir, table->file_name);
    if (n < 0 || n >= static_cast<int>(sizeof file->path)) {
        snprintf(file->error, sizeof file->error, "path too long");
        file->read_failed = true;
        return false;
    }
    if (!open_text(file->text, file->path, file->block, sizeof file->block)) {
        snprintf(file->error, sizeof file->error, "%s", error_text(errno));
        file->read_failed = true;
        return false;
    }
    return true;
}

void sr_close(SrFile *file)
{
    close_text(file->text);
}

// Reads the next line into file->line without its newline.  1 for a
// line, 0 at the end, -1 on a failure.
static int read_line(SrFile *file, size_t *length)
{
    file->line_number++;
    int n = 0;
    LineRead r = read_line(file->text, file->line, sizeof file->line, &n);
    if (file->text.failed) {
        snprintf(file->error, sizeof file->error, "read error: %s", error_text(errno));
        file->read_failed = true;
        return -1;
    }
    if (r == LINE_END)
        return 0;
    bool newline = n > 0 && file->line[n - 1] == '\n';
    if (newline)
        file->line[--n] = '\0';
    const char *fault = nullptr;
    if (memchr(file->line, '\0', static_cast<size_t>(n)))
        fault = "line holds a NUL byte";
    else if (r == LINE_LONG || n > SR_LINE_SIZE - 1)
        fault = "line longer than 2047 characters";
    if (fault) {
        // The line is refused whole, its rest passed over too.
        if (r == LINE_LONG)
            skip_rest_of_line(file->text);
        snprintf(file->error, sizeof file->error, "%s", fault);
        return -1;
    }
    *length = static_cast<size_t>(n);
    return 1;
}

// Cuts field k, from start to end (a caret or the line's end), out of
// the line.
static void cut_field(SrFile *file, int k, char *start, char *end)
{
    *end = '\0';
    // A text field loses its tildes here, so that every later look at the
    // field sees its text.
    bool quoted = end - start >= 2 && start[0] == '~' && end[-1] == '~';
    if (quoted) {
        end[-1] = '\0';
        start++;
    }
    file->fields[k] = start;
    file->quoted[k] = quoted;
}

// The carets among the n bytes at p.  Each stretch of at most 255 bytes is
// counted in a byte, which lets the compiler count many bytes at a time.
static int count_carets(const char *p, size_t n)
{
    int count = 0;
    while (n > 0) {
        size_t stretch = n < 255 ? n : 255;
        unsigned char in_stretch = 0;
        for (size_t i = 0; i < stretch; i++)
            in_stretch = static_cast<unsigned char>(in_stretch + (p[i] == '^'));
        count += in_stretch;
        p += stretch;
        n -= stretch;
    }
    return count;
}

int sr_next_fields(SrFile *file, int wanted)
{
    file->error[0] = '\0';
    file->read_failed = false;
    file->field_count = 0;
    file->cut_count = 0;
    if (wanted > SR_MAX_FIELDS)
        wanted = SR_MAX_FIELDS;
    size_t length = 0;
    int r = read_line(file, &length);
    if (r <= 0)
        return r;
    char *p = file->line;
    char *end = p + length;
    int count = 0;
    for (;;) {
        if (count == wanted) {
            // p starts the first field that is not cut.
            count += count_carets(p, static_cast<size_t>(end - p)) + 1;
            break;
        }
        // Fields are short: a look at each byte finds the caret sooner
        // than a call would.
        char *caret = p;
        while (caret < end && *caret != '^')
            caret++;
        cut_field(file, count, p, caret);
        count++;
        if (caret == end)
            break;
        p = caret + 1;
    }
    if (count != file->table->field_count) {
        snprintf(file->error, sizeof file->error, "%d fields where %d belong", count,
                 file->table->field_count);
        return -1;
    }
    file->field_count = count;
    file->cut_count = count < wanted ? count : wanted;
    return 1;
}

int sr_next_record(SrFile *file)
{
    return sr_next_fields(file, SR_MAX_FIELDS);
}

static const char *field_name(const SrFile *file, int field)
{
    return field >= 0 && field < file->table->field_count ? file->table->field_names[field]
                                                           : "?";
}

// Sets the error for a field whose content is not what it must be.
static bool bad_field(SrFile *file, int field, const char *what)
{
    const char *s = field >= 0 && field < file->cut_count ? file->fields[field] : "";
    bool quoted = field >= 0 && field < file->cut_count && file->quoted[field];
    snprintf(file->error, sizeof file->error, "%s (field %d) is %s: \"%s%.*s%s\"",
             field_name(file, field), field + 1, what, quoted ? "~" : "", QUOTED_MAX, s,
             quoted ? "~" : "");
    return false;
}

// The field's text, tildes or not; NULL for a field that the record does
// not have or that was not cut out, which only a caller's mistake can ask
// for.
static const char *field_text(SrFile *file, int field)
{
    if (field < 0 || field >= file->cut_count) {
        snprintf(file->error, sizeof file->error, "no field %d", field + 1);
        return nullptr;
    }
    return file->fields[field];
}

bool sr_text(SrFile *file, int field, const char **text)
{
    const char *s = field_text(file, field);
    if (!s)
        return false;
    if (!file->quoted[field] || strchr(s, '~'))
        return bad_field(file, field, "not a text between tildes");
    *text = s;
    return true;
}

// The value of s when it is exactly the number of decimal digits given.
static bool read_digits(const char *s, int digits, long *value)
{
    long v = 0;
    int n = 0;
    while (n < digits && s[n] >= '0' && s[n] <= '9') {
        v = v * 10 + (s[n] - '0');
        n++;
    }
    if (n != digits || s[n] != '\0')
        return false;
    *value = v;
    return true;
}

bool sr_key(SrFile *file, int field, int digits, long *value)
{
    // Digits alone hold no tilde, so such a key needs no other test.
    if (field >= 0 && field < file->cut_count && file->quoted[field] &&
        read_digits(file->fields[field], digits, value))
        return true;
    const char *s;
    if (!sr_text(file, field, &s))
        return false;
    if (!read_digits(s, digits, value)) {
        char what[40];
        snprintf(what, sizeof what, "not a number of %d digits", digits);
        return bad_field(file, field, what);
    }
    return true;
}

// True when s is digits with at most one decimal point among them, and at
// least one digit.
static bool is_decimal(const char *s)
{
    int digits = 0;
    int points = 0;
    for (; *s; s++) {
        if (*s >= '0' && *s <= '9')
            digits++;
        else if (*s == '.')
            points++;
        else
            return false;
    }
    return digits > 0 && points <= 1;
}

bool sr_decimal(SrFile *file, int field, bool may_be_empty, char *text, size_t size)
{
    const char *s = field_text(file, field);
    if (!s)
        return false;
    if (*s == '\0' && !may_be_empty) {
        snprintf(file->error, sizeof file->error, "%s (field %d) is empty",
                 field_name(file, field), field + 1);
        return false;
    }
    if (*s != '\0' && !is_decimal(s))
        return bad_field(file, field, "not a number");
    size_t n = strlen(s);
    if (n >= size)
        return bad_field(file, field, "too long a number");
    memcpy(text, s, n + 1);
    return true;
}

bool sr_integer(SrFile *file, int field, long *value)
{
    const char *s = field_text(file, field);
    if (!s)
        return false;
    long v = 0;
    int n = 0;
    while (n < 9 && s[n] >= '0' && s[n] <= '9') {
        v = v * 10 + (s[n] - '0');
        n++;
    }
    if (n == 0 || s[n] != '\0')
        return bad_field(file, field, "not a whole number of at most 9 digits");
    *value = v;
    return true;
}
