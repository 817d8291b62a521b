/*
 * Loads the tables of one USDA release into global lists, ending the run at the first fault.
 * Groups and nutrients mark the codes they define, foods are checked against the group marks and
 * given serials, and weights and values are joined to the foods by walking both in NDB_No order. A
 * food holds index ranges into weights and values, and a value an offset into value_text, so those
 * lists may not be reordered once filled. The readers share one static table, which each runs to
 * its end, where it is closed, before the next opens it.
 */
#include "release.h"

#include <cstdlib>
#include <cstring>

#include "table_errors.h"

std::vector<Group> groups;
std::vector<Nutrient> nutrients;
// A fixed array, so a pointer to a food stays good while more foods are read.
Food foods[MAX_FOODS];
int food_count;
std::vector<Weight> weights;
std::vector<Value> values;
// The digits of all values run together with no terminator between them; a Value's offset and
// length are the only way to find one.
std::vector<char> value_text;

// Food group codes (four digits) that FD_GROUP.txt lists.
static bool group_listed[10000];
// Nutrient numbers (three digits) that NUTR_DEF.txt defines.
static bool nutrient_listed[1000];

void open_table(SrFile *file, const char *dir, const SrTable *table)
{
    if (!sr_open(file, dir, table))
        fail(EXIT_FILE, "cannot open %s/%s: %s\n", dir, table->file_name, file->error);
}

// A caller that loops until false needs no close of its own; one that stopped early would leave
// the table open.
bool next_table_record(SrFile *file)
{
    int r = sr_next_record(file);
    if (r < 0)
        fail_table(file);
    if (r == 0)
        sr_close(file);
    return r > 0;
}

// group_listed and nutrient_listed are indexed by the result without a further check, so digits
// has to suit their sizes: 4 for 10000 entries, 3 for 1000.
long table_key(SrFile *file, int field, int digits)
{
    long value;
    if (!sr_key(file, field, digits, &value))
        fail_table(file);
    return value;
}

const char *table_text(SrFile *file, int field)
{
    const char *s;
    if (!sr_text(file, field, &s))
        fail_table(file);
    return s;
}

void table_decimal(SrFile *file, int field, bool may_be_empty, char *out, size_t size)
{
    if (!sr_decimal(file, field, may_be_empty, out, size))
        fail_table(file);
}

// One table is open at a time.
static SrFile table;

void read_food_groups(const char *dir)
{
    open_table(&table, dir, &FD_GROUP_TABLE);
    while (next_table_record(&table)) {
        long code = table_key(&table, FD_GROUP_CODE, 4);
        group_listed[code] = true;
        groups.push_back({code, table_text(&table, FD_GROUP_DESC)});
    }
}

void read_nutrient_definitions(const char *dir)
{
    open_table(&table, dir, &NUTR_DEF_TABLE);
    while (next_table_record(&table)) {
        long number = table_key(&table, NUTR_DEF_NUMBER, 3);
        nutrient_listed[number] = true;
        nutrients.push_back({number, table_text(&table, NUTR_DEF_UNITS),
                             table_text(&table, NUTR_DEF_TAGNAME),
                             table_text(&table, NUTR_DEF_DESC)});
    }
}

void read_foods(const char *dir)
{
    int per_file[DATA_FILE_COUNT] = {};
    open_table(&table, dir, &FOOD_DES_TABLE);
    while (next_table_record(&table)) {
        long ndb = table_key(&table, FOOD_NDB, 5);
        // Comparing with the food before is enough to find a repeat, because the next test keeps
        // the whole list ascending. food_of and read_values depend on that order.
        if (food_count > 0 && ndb == foods[food_count - 1].ndb)
            fail_line(&table, "NDB_No %05ld is described twice", ndb);
        if (food_count > 0 && ndb < foods[food_count - 1].ndb)
            fail_line(&table, "NDB_No %05ld after %05ld: the foods are not in NDB_No order", ndb,
                      foods[food_count - 1].ndb);
        long group = table_key(&table, FOOD_GROUP, 4);
        if (!group_listed[group])
            fail_line(&table, "food group %04ld is not in FD_GROUP.txt", group);
        int file_number = file_number_of_group(group);
        int slot = data_file_slot(file_number);
        // Tested before the count is raised, so a file may be filled exactly but not beyond.
        if (per_file[slot] == SERIALS_PER_FILE)
            fail_line(&table, "more foods for %s than its %d records", data_file_name(file_number),
                      SERIALS_PER_FILE);
        per_file[slot]++;

        // No file takes more foods than it has serials, so the table has
        // room for this one.
        Food *food = &foods[food_count];
        food->ndb = ndb;
        food->group = group;
        food->file_number = file_number;
        // Marks a food without a serial, which the second pass of assign_serials looks for.
        food->serial = -1;
        make_food_name(table_text(&table, FOOD_LONG_DESC), food->name);
        // A description that is not empty can still give an empty name, for instance when it holds
        // only blanks and commas.
        if (food->name[0] == '\0')
            fail_line(&table, "Long_Desc (field 3) holds no name");
        table_decimal(&table, FOOD_REFUSE, true, food->refuse, sizeof food->refuse);
        food->portion_count = 0;
        food->description = table_text(&table, FOOD_LONG_DESC);
        food->common_name = table_text(&table, FOOD_COMMON_NAME);
        food->scientific_name = table_text(&table, FOOD_SCIENTIFIC_NAME);
        // Equal ends are an empty range, which is what a food without weights or values keeps.
        food->first_weight = food->weight_end = 0;
        food->first_value = food->value_end = 0;
        food_count++;
    }
}

// Needs every food read first. NDB number 1009 in file 1 splits into 1 and 9 and keeps serial 9,
// so its record number is 1009 again; 43001 in file 1 does not fit its file and waits. With a
// single pass such a food could take a serial that a later one has by its own number.
void assign_serials()
{
    static bool taken[DATA_FILE_COUNT][SERIALS_PER_FILE];
    int next_free[DATA_FILE_COUNT] = {};
    // A food keeps the last three digits of its NDB number when they name
    // its own file; the others take the lowest serials left, in NDB_No
    // order, so that one release always gives the same record numbers.
    for (int i = 0; i < food_count; i++) {
        Food *food = &foods[i];
        int slot = data_file_slot(food->file_number);
        int natural = static_cast<int>(food->ndb % SERIALS_PER_FILE);
        if (food->ndb / SERIALS_PER_FILE == food->file_number && !taken[slot][natural]) {
            food->serial = natural;
            taken[slot][natural] = true;
        }
    }
    for (int i = 0; i < food_count; i++) {
        Food *food = &foods[i];
        if (food->serial >= 0)
            continue;
        int slot = data_file_slot(food->file_number);
        // A reference, so the search goes on where the file's last one stopped; serials are not
        // given back, so those passed stay taken.
        int &s = next_free[slot];
        while (s < SERIALS_PER_FILE && taken[slot][s])
            s++;
        // read_foods let no file have more foods than serials.
        if (s == SERIALS_PER_FILE)
            fail(EXIT_BAD, "no serial left in %s\n", data_file_name(food->file_number));
        food->serial = s;
        taken[slot][s] = true;
    }
}

// The position only moves forward and stays on the food it found, so further lines of that food
// find it again. The numbers asked for must not descend: for one already passed the run would end
// as if the food were missing.
Food *food_of(const SrFile *file, long ndb, int *at)
{
    while (*at < food_count && foods[*at].ndb < ndb)
        ++*at;
    if (*at == food_count || foods[*at].ndb != ndb)
        fail_line(file, "NDB_No %05ld is not in FOOD_DES.txt", ndb);
    return &foods[*at];
}

void read_weights(const char *dir)
{
    open_table(&table, dir, &WEIGHT_TABLE);
    // Below every key, so the first line passes the order tests.
    long last_ndb = -1;
    long last_seq = -1;
    int food = 0;
    while (next_table_record(&table)) {
        long ndb = table_key(&table, WEIGHT_NDB, 5);
        long seq;
        if (!sr_integer(&table, WEIGHT_SEQ, &seq))
            fail_table(&table);
        // Has to come before food_of, which would report a line out of order as an unknown food.
        if (ndb < last_ndb)
            fail_line(&table, "NDB_No %05ld after %05ld: the weights are not in NDB_No order",
                      ndb, last_ndb);
        // Seq is compared within one food only, as it may start again with the next.
        if (ndb == last_ndb && seq <= last_seq)
            fail_line(&table, "Seq %ld after %ld of NDB_No %05ld: the weights are not in Seq order",
                      seq, last_seq, ndb);
        last_ndb = ndb;
        last_seq = seq;
        Food *f = food_of(&table, ndb, &food);

        char amount[NUMBER_TEXT_SIZE];
        char grams[NUMBER_TEXT_SIZE];
        table_decimal(&table, WEIGHT_AMOUNT, true, amount, sizeof amount);
        const char *description = table_text(&table, WEIGHT_DESC);
        table_decimal(&table, WEIGHT_GRAMS, false, grams, sizeof grams);
        // A food's weights stand together, as its lines do.
        if (f->weight_end == f->first_weight)
            f->first_weight = weights.size();
        // An empty amount becomes -1, which keeps it apart from a written 0.
        weights.push_back({seq, amount[0] ? strtod(amount, nullptr) : -1, description,
                           strtod(grams, nullptr)});
        f->weight_end = weights.size();
        // The text database keeps the first two of a food.
        if (f->portion_count < 2) {
            Portion *portion = &f->portions[f->portion_count++];
            // The length plus 1 takes the terminator along; both buffers are NUMBER_TEXT_SIZE
            // bytes.
            memcpy(portion->grams, grams, strlen(grams) + 1);
            make_portion_text(amount, description, portion->grams, portion->text);
        }
    }
}

// Reads only the leading fields of a line, so it does not go through next_table_record and has to
// do that function's work itself after the loop: fail on a negative result and close the table at
// the end.
void read_values(const char *dir)
{
    open_table(&table, dir, &NUT_DATA_TABLE);
    int next_food = 0;
    Food *current = nullptr;
    long last_ndb = -1;
    long last_number = -1;
    int r;
    // Of a line's 18 fields only the first three are read.
    while ((r = sr_next_fields(&table, NUT_DATA_VALUE + 1)) > 0) {
        long ndb, number;
        if (!sr_key(&table, NUT_DATA_NDB, 5, &ndb) || !sr_key(&table, NUT_DATA_NUMBER, 3, &number))
            fail_table(&table);
        if (ndb < last_ndb)
            fail_line(&table, "NDB_No %05ld after %05ld: the values are not in NDB_No order",
                      ndb, last_ndb);
        if (ndb == last_ndb && number <= last_number)
            fail_line(&table,
                      "Nutr_No %03ld after %03ld of NDB_No %05ld: the values are not in "
                      "Nutr_No order",
                      number, last_number, ndb);
        // The food is looked up once, at its first line. next_food then moves past it, since the
        // order tests let no later line return to it.
        if (ndb != last_ndb) {
            while (next_food < food_count && foods[next_food].ndb < ndb)
                next_food++;
            if (next_food == food_count || foods[next_food].ndb != ndb)
                fail_line(&table, "NDB_No %05ld is not in FOOD_DES.txt", ndb);
            current = &foods[next_food++];
            current->first_value = values.size();
        }
        last_ndb = ndb;
        last_number = number;
        if (!nutrient_listed[number])
            fail_line(&table, "Nutr_No %03ld is not in NUTR_DEF.txt", number);
        char value[NUMBER_TEXT_SIZE];
        if (!sr_decimal(&table, NUT_DATA_VALUE, false, value, sizeof value))
            fail_table(&table);
        size_t n = strlen(value);
        // Offsets are kept in 32 bits. Room for one whole number text is held back, so the size
        // still fits after this value is added.
        if (value_text.size() > UINT32_MAX - NUMBER_TEXT_SIZE)
            fail_line(&table, "more values than the import can hold");
        // The offset is the size before the text is added, so this must come before the insert.
        // With 10 bytes held, "0.85" gets offset 10 and length 4, and the next value starts at 14.
        values.push_back({static_cast<uint32_t>(value_text.size()), static_cast<uint16_t>(number),
                          static_cast<uint8_t>(n)});
        value_text.insert(value_text.end(), value, value + n);
        // Moved on at every line, so the range is right whichever line turns out to be the food's
        // last.
        current->value_end = values.size();
    }
    if (r < 0)
        fail_table(&table);
    sr_close(&table);
}

// The order matters: read_foods needs the group marks, read_values the nutrient marks, and both
// joins the complete list of foods.
void read_release(const char *dir)
{
    read_food_groups(dir);
    read_nutrient_definitions(dir);
    read_foods(dir);
    assign_serials();
    read_weights(dir);
    read_values(dir);
}
