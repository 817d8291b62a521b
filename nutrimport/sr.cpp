#include "sr.h"

#include <cerrno>
#include <cstdint>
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

// Eight bytes at a time: a word holds eight bytes of a line, the first in
// its lowest byte, and a mask marks some of them by their high bit.
static const uint64_t ONE_PER_BYTE = 0x0101010101010101u;
static const uint64_t LOW_SEVEN_BITS = 0x7f7f7f7f7f7f7f7fu;

static uint64_t load_word(const unsigned char *p)
{
    uint64_t w;
    memcpy(&w, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

// The bytes of w that are not zero.  No carry crosses into the next byte.
static uint64_t nonzero_bytes(uint64_t w)
{
    return (((w & LOW_SEVEN_BITS) + LOW_SEVEN_BITS) | w) & ~LOW_SEVEN_BITS;
}

// The bytes of w that equal b.
static uint64_t bytes_equal(uint64_t w, unsigned char b)
{
    return ~nonzero_bytes(w ^ (b * ONE_PER_BYTE)) & ~LOW_SEVEN_BITS;
}

// The bytes of w that are neither a decimal digit nor a point.
static uint64_t not_number_bytes(uint64_t w)
{
    // A digit becomes 0 to 9; every other byte something with its high
    // nibble set, or a low nibble that 6 more carry out of.
    uint64_t x = w ^ (0x30 * ONE_PER_BYTE);
    uint64_t above_nine = (x & (0xf0 * ONE_PER_BYTE)) |
                          (((x & (0x0f * ONE_PER_BYTE)) + 0x06 * ONE_PER_BYTE) &
                           (0x10 * ONE_PER_BYTE));
    return nonzero_bytes(above_nine) & ~bytes_equal(w, '.');
}

static int count_marks(uint64_t m)
{
    // One bit a byte, added up in the top byte.
    return static_cast<int>(((m >> 7) * ONE_PER_BYTE) >> 56);
}

// The place of the first marked byte and the mask of the bytes before it,
// for a mask that marks one at least.
static int first_mark(uint64_t m)
{
    return __builtin_ctzll(m) >> 3;
}

static uint64_t before_first_mark(uint64_t m)
{
    return (m & (0 - m)) - 1;
}

// The value of the digits decimal digits between tildes at p, followed
// by a caret; false for anything else.
static bool tilde_key(const unsigned char *p, int digits, long *value)
{
    if (p[0] != '~')
        return false;
    long v = 0;
    for (int i = 1; i <= digits; i++) {
        unsigned d = static_cast<unsigned>(p[i]) - '0';
        if (d > 9)
            return false;
        v = v * 10 + static_cast<long>(d);
    }
    if (p[digits + 1] != '~' || p[digits + 2] != '^')
        return false;
    *value = v;
    return true;
}

// Finds the end of an unsigned decimal number, digits with at most one
// point among them, that starts at p and ends before limit; the end, or
// nullptr when p does not start such a number.
static const unsigned char *number_end(const unsigned char *p, const unsigned char *limit)
{
    int digits = 0;
    int points = 0;
    const unsigned char *end = p;
    uint64_t stop;
    if (limit - p >= 8 && (stop = not_number_bytes(load_word(p))) != 0) {
        int length = first_mark(stop);
        points = count_marks(bytes_equal(load_word(p), '.') & before_first_mark(stop));
        digits = length - points;
        end = p + length;
    } else {
        for (; end < limit; end++) {
            if (*end >= '0' && *end <= '9')
                digits++;
            else if (*end == '.')
                points++;
            else
                break;
        }
    }
    return digits > 0 && points <= 1 && end < limit ? end : nullptr;
}

// Finds the newline that ends the line whose rest starts at q, counting
// the carets before it; nullptr when there is none before limit, or a
// zero byte comes first.
static const unsigned char *line_end_counting(const unsigned char *q,
                                              const unsigned char *limit, int *carets)
{
    int count = 0;
    while (limit - q >= 8) {
        uint64_t w = load_word(q);
        uint64_t marks = bytes_equal(w, '^');
        uint64_t stops = bytes_equal(w, '\n') | bytes_equal(w, '\0');
        if (stops) {
            const unsigned char *stop = q + first_mark(stops);
            *carets = count + count_marks(marks & before_first_mark(stops));
            return *stop == '\n' ? stop : nullptr;
        }
        count += count_marks(marks);
        q += 8;
    }
    for (; q < limit && *q != '\n'; q++) {
        if (*q == '\0')
            return nullptr;
        count += *q == '^';
    }
    *carets = count;
    return q < limit ? q : nullptr;
}

bool sr_take_value_line(SrFile *file, int key_digits, int number_digits, size_t value_size,
                        SrValueLine *out)
{
    // Only the bytes the block holds before a Ctrl-Z are looked at; a line
    // that goes on beyond them is left to the line reader.
    const char *bytes;
    int clear = unread_block(file->text, &bytes);
    const unsigned char *from = reinterpret_cast<const unsigned char *>(bytes);
    const unsigned char *limit = from + clear;
    size_t head = static_cast<size_t>(key_digits + number_digits) + 6;
    if (static_cast<size_t>(clear) < head + 1)
        return false;
    long key, number;
    if (!tilde_key(from, key_digits, &key) ||
        !tilde_key(from + key_digits + 3, number_digits, &number))
        return false;
    const unsigned char *value = from + head;
    const unsigned char *value_end = number_end(value, limit);
    if (!value_end || *value_end != '^' ||
        static_cast<size_t>(value_end - value) >= value_size)
        return false;
    // A carriage return after the value changes nothing that is read: the
    // general reading drops it, and it is no caret.  Only the length of
    // the line counts it, as a character more: a line too long for the
    // general reading is too long here.
    int carets = 0;
    const unsigned char *newline = line_end_counting(value_end + 1, limit, &carets);
    if (!newline)
        return false;
    const unsigned char *line_end = newline[-1] == '\r' ? newline - 1 : newline;
    if (static_cast<size_t>(line_end - from) >= static_cast<size_t>(SR_LINE_SIZE) ||
        carets + 4 != file->table->field_count)
        return false;

    file->line_number++;
    file->error[0] = '\0';
    file->read_failed = false;
    file->field_count = file->table->field_count;
    file->cut_count = 0;
    pass_block(file->text, static_cast<int>(newline + 1 - from));
    out->key = key;
    out->number = number;
    out->value = reinterpret_cast<const char *>(value);
    out->value_length = static_cast<size_t>(value_end - value);
    return true;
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
