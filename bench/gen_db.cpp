// gen_db: writes a synthetic food database of full size into a directory:
// the 22 data files "ah8-01.dat" to "ah8-21.dat" and "ah8-99.dat", each
// with 999 food records (serials 1 to 999), and a name override file
// "ah8-man.dat".  The records look like those of the real database: names
// of a food and its qualifiers between commas, two common portions, a
// refuse, and some 40 to 80 nutrient lines whose values agree with each
// other (the energy follows from protein, fat and carbohydrate).  The
// output is the same on every run, so figures taken on it can be compared.
//
//   gen_db DIR [FOODS_PER_FILE]
//
// Every file is written beside its final name and renamed into place, so
// an interrupted run never leaves a half-written file behind.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int FILE_COUNT = 22;
constexpr int PATH_SIZE = 4096;

const int file_numbers[FILE_COUNT] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                      12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 99};

// The words a file's food names are made of.  Each group mirrors one food
// group of the real database; qualifiers and preparations are shared.
struct FoodGroup {
    const char *bases[12];
};

const FoodGroup groups[FILE_COUNT] = {
    {{"CHEESE", "MILK", "YOGURT", "CREAM", "BUTTER", "EGG", "CHEESE SPREAD", "WHEY",
      "CHEESE FOOD", "MILK SHAKES", "EGGNOG", "SOUR CREAM"}},
    {{"SPICES", "PEPPER", "MUSTARD SEED", "CINNAMON", "OREGANO", "BASIL", "THYME",
      "PAPRIKA", "NUTMEG", "GINGER", "TURMERIC", "CARAWAY SEED"}},
    {{"BABYFOOD", "INFANT FORMULA", "BABYFOOD, CEREAL", "BABYFOOD, DINNER",
      "BABYFOOD, FRUIT", "BABYFOOD, VEGETABLES", "BABYFOOD, JUICE", "BABYFOOD, DESSERT",
      "BABYFOOD, MEAT", "ZWIEBACK", "TEETHING BISCUITS", "BABYFOOD, COOKIE"}},
    {{"OIL", "SHORTENING", "MARGARINE", "SALAD DRESSING", "MAYONNAISE", "LARD",
      "FAT", "MARGARINE-LIKE SPREAD", "OIL, VEGETABLE", "TALLOW", "GHEE", "VEGETABLE OIL"}},
    {{"CHICKEN", "TURKEY", "DUCK", "GOOSE", "GUINEA HEN", "QUAIL", "PHEASANT",
      "SQUAB", "CHICKEN, BROILERS OR FRYERS", "CHICKEN, ROASTING", "CHICKEN, STEWING",
      "CAPON"}},
    {{"SOUP", "SAUCE", "GRAVY", "SOUP, CHICKEN NOODLE", "SOUP, TOMATO", "SOUP, BEAN",
      "SOUP, ONION", "SOUP, VEGETABLE", "SAUCE, CHEESE", "GRAVY, BROWN", "SOUP, CLAM CHOWDER",
      "SOUP, MINESTRONE"}},
    {{"SAUSAGE", "FRANKFURTER", "BOLOGNA", "SALAMI", "HAM", "BRATWURST", "KIELBASA",
      "LIVERWURST", "PEPPERONI", "LUNCHEON MEAT", "BACON", "CHORIZO"}},
    {{"CEREALS READY-TO-EAT", "CEREALS, OATS", "CEREALS, CORN GRITS", "GRANOLA",
      "CEREALS, FARINA", "CEREALS, WHEAT", "MUESLI", "CEREALS, RICE", "CEREALS, BRAN",
      "CEREALS, MULTIGRAIN", "CEREALS, CORN FLAKES", "CEREALS, PUFFED"}},
    {{"APPLES", "BANANAS", "ORANGES", "PEACHES", "PEARS", "CHERRIES", "GRAPES",
      "STRAWBERRIES", "APRICOTS", "PLUMS", "PINEAPPLE", "BLUEBERRIES"}},
    {{"PORK, FRESH", "PORK, CURED", "PORK, FRESH, LOIN", "PORK, FRESH, LEG (HAM)",
      "PORK, FRESH, SHOULDER", "PORK, FRESH, SPARERIBS", "PORK, CURED, HAM",
      "PORK, FRESH, BACKRIBS", "PORK, FRESH, TENDERLOIN", "PORK, FRESH, BELLY",
      "PORK, CURED, BACON", "PORK, GROUND"}},
    {{"BEANS, SNAP", "BROCCOLI", "CARROTS", "POTATOES", "SPINACH", "CABBAGE", "PEAS",
      "CORN, SWEET", "TOMATOES", "ONIONS", "SQUASH", "PEPPERS, SWEET"}},
    {{"ALMONDS", "CASHEW NUTS", "PEANUTS", "WALNUTS", "PECANS", "HAZELNUTS",
      "PISTACHIO NUTS", "SUNFLOWER SEEDS", "SESAME SEEDS", "PUMPKIN SEEDS",
      "MACADAMIA NUTS", "CHESTNUTS"}},
    {{"BEEF, CHUCK", "BEEF, RIB", "BEEF, LOIN", "BEEF, ROUND", "BEEF, BRISKET",
      "BEEF, FLANK", "BEEF, SHORT LOIN", "BEEF, GROUND", "BEEF, PLATE",
      "BEEF, SHANK CROSSCUTS", "BEEF, TENDERLOIN", "BEEF, TOP SIRLOIN"}},
    {{"BEVERAGES", "COFFEE", "TEA", "CARBONATED BEVERAGE", "JUICE DRINK", "COCOA MIX",
      "FRUIT PUNCH", "LEMONADE", "BEER", "WINE", "SPORTS DRINK", "WATER, BOTTLED"}},
    {{"FISH, COD", "FISH, SALMON", "FISH, TUNA", "FISH, HADDOCK", "FISH, HERRING",
      "CRUSTACEANS, SHRIMP", "MOLLUSKS, CLAM", "FISH, TROUT", "FISH, MACKEREL",
      "CRUSTACEANS, CRAB", "MOLLUSKS, OYSTER", "FISH, SARDINE"}},
    {{"BEANS, KIDNEY", "BEANS, NAVY", "BEANS, PINTO", "LENTILS", "CHICKPEAS",
      "SOYBEANS", "TOFU", "PEAS, SPLIT", "BEANS, BLACK", "BEANS, LIMA", "PEANUT BUTTER",
      "HUMMUS"}},
    {{"LAMB, LEG", "LAMB, LOIN", "LAMB, RIB", "LAMB, SHOULDER", "VEAL, LEG", "VEAL, LOIN",
      "VEAL, RIB", "VEAL, SHOULDER", "GAME MEAT, DEER", "GAME MEAT, BISON",
      "GAME MEAT, RABBIT", "GAME MEAT, ELK"}},
    {{"BREAD", "ROLLS", "CAKE", "COOKIES", "CRACKERS", "MUFFINS", "PIE", "DOUGHNUTS",
      "BAGELS", "PANCAKES", "WAFFLES", "TORTILLAS"}},
    {{"CANDIES", "CHOCOLATE", "SYRUPS", "JAMS AND PRESERVES", "HONEY", "SUGARS",
      "FROSTING", "PUDDINGS", "GELATIN DESSERTS", "ICE CREAM TOPPING", "MOLASSES",
      "MARSHMALLOWS"}},
    {{"RICE", "PASTA", "NOODLES", "BARLEY", "BUCKWHEAT", "BULGUR", "CORNMEAL",
      "MILLET", "OAT BRAN", "QUINOA", "WHEAT FLOUR", "WILD RICE"}},
    {{"FAST FOODS, HAMBURGER", "FAST FOODS, CHEESEBURGER", "FAST FOODS, TACO",
      "FAST FOODS, BURRITO", "FAST FOODS, FRENCH FRIES", "FAST FOODS, PIZZA",
      "FAST FOODS, SUBMARINE SANDWICH", "FAST FOODS, HOTDOG", "FAST FOODS, NACHOS",
      "FAST FOODS, CHICKEN FILLET SANDWICH", "FAST FOODS, ONION RINGS",
      "FAST FOODS, MILK BEVERAGE"}},
    {{"RESTAURANT, CHINESE", "RESTAURANT, ITALIAN", "RESTAURANT, MEXICAN",
      "RESTAURANT, FAMILY STYLE", "MEAL REPLACEMENT", "SNACKS, POTATO CHIPS",
      "SNACKS, PRETZELS", "SNACKS, POPCORN", "SNACKS, TRAIL MIX", "SNACKS, GRANOLA BARS",
      "SNACKS, RICE CAKES", "SNACKS, TORTILLA CHIPS"}},
};

const char *const qualifiers[] = {
    "WHOLE",          "SEPARABLE LEAN ONLY", "SEPARABLE LEAN AND FAT", "LOW FAT",
    "REDUCED SODIUM", "UNSWEETENED",         "SWEETENED",              "ENRICHED",
    "UNENRICHED",     "WITH SALT",           "WITHOUT SALT",           "FROZEN",
    "CANNED",         "DRIED",               "FRESH",                  "CHOICE",
    "SELECT",         "ALL GRADES",          "TRIMMED TO 1/8'' FAT",   "TRIMMED TO 0'' FAT",
    "COMMERCIAL",     "HOMEMADE",            "PREPARED FROM RECIPE",   "READY-TO-SERVE",
    "CONDENSED",      "REGULAR PACK",        "HEAVY SYRUP PACK",       "WATER PACK",
    "YELLOW",         "WHITE",               "RED",                    "GREEN",
};

const char *const preparations[] = {
    "RAW",           "COOKED",         "COOKED, BOILED",   "COOKED, ROASTED",
    "COOKED, BRAISED", "COOKED, BROILED", "COOKED, FRIED", "COOKED, STEWED",
    "BAKED",         "TOASTED",        "DRAINED SOLIDS",   "UNPREPARED",
    "PREPARED WITH WATER", "PREPARED WITH MILK", "MICROWAVED", "STEAMED",
};

struct Portion {
    const char *text;
    double grams;
};

const Portion portions[] = {
    {"1 oz", 28.35},       {"1 lb", 453.6},       {"3 oz", 85},
    {"1 cup", 240},        {"1 cup, diced", 135}, {"1 tbsp", 14.2},
    {"1 tsp", 4.7},        {"1 slice", 28},       {"1 medium", 118},
    {"1 serving", 100},    {"1 package", 227},    {"1 pat (1'' sq, 1/3'' high)", 5.0},
    {"1 cup, chopped", 150}, {"1 piece", 42},     {"1 fl oz", 29.6},
    {"1 can (10.75 oz)", 305},
};

// The nutrients of a record in the order of the data files: the proximate
// figures and minerals and vitamins that nearly every food has, then the
// amino acids and the fatty acids that many have.
const int common_nutrients[] = {203, 204, 205, 207, 208, 221, 255, 262, 263, 268, 291,
                                301, 303, 304, 305, 306, 307, 309, 312, 315, 318, 323,
                                401, 404, 405, 406, 410, 415, 417, 418};
const int amino_nutrients[] = {501, 502, 503, 504, 505, 506, 507, 508, 509,
                               510, 511, 512, 513, 514, 515, 516, 517, 518};
const int fat_nutrients[] = {601, 606, 607, 608, 609, 610, 611, 612, 613, 614, 615,
                             617, 618, 619, 620, 621, 624, 625, 626, 627, 628, 629,
                             630, 631, 636, 645, 646, 652, 653, 654};

template <typename T, int N>
constexpr int count_of(const T (&)[N])
{
    return N;
}

// The names that the runs time a search for must each stand once in the
// database, so no word of them is in the vocabulary above.
constexpr int PLANTED_FILE = 99;
constexpr int PLANTED_SERIAL = 777;
const char planted_name[] = "ARROWROOT FLOUR";

unsigned long long rng_state = 0x2545F4914F6CDD1DULL;

// xorshift64*: small, fast and the same everywhere.
unsigned next_random()
{
    rng_state ^= rng_state >> 12;
    rng_state ^= rng_state << 25;
    rng_state ^= rng_state >> 27;
    return static_cast<unsigned>((rng_state * 0x2545F4914F6CDD1DULL) >> 32);
}

int pick(int n)
{
    return static_cast<int>(next_random() % static_cast<unsigned>(n));
}

// A value in [low, high).
double uniform(double low, double high)
{
    return low + (high - low) * (next_random() / 4294967296.0);
}

const char *program = "gen_db";

[[noreturn]] void die(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fprintf(stderr, "%s: ", program);
    vfprintf(stderr, format, args);
    va_end(args);
    exit(1);
}

struct Output {
    FILE *stream;
    char path[PATH_SIZE];
    char temp[PATH_SIZE];
};

void open_output(Output &out, const char *dir, const char *name)
{
    if (snprintf(out.path, sizeof out.path, "%s/%s", dir, name) >= PATH_SIZE ||
        snprintf(out.temp, sizeof out.temp, "%s/%s.tmp", dir, name) >= PATH_SIZE)
        die("path too long: %s/%s\n", dir, name);
    out.stream = fopen(out.temp, "w");
    if (!out.stream)
        die("can't create %s: %s\n", out.temp, strerror(errno));
}

void put(Output &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void put(Output &out, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vfprintf(out.stream, format, args);
    va_end(args);
    if (n < 0)
        die("can't write %s: %s\n", out.temp, strerror(errno));
}

void close_output(Output &out)
{
    if (fflush(out.stream) != 0 || ferror(out.stream)) {
        int e = errno;
        fclose(out.stream);
        remove(out.temp);
        die("can't write %s: %s\n", out.temp, strerror(e));
    }
    if (fclose(out.stream) != 0) {
        int e = errno;
        remove(out.temp);
        die("can't write %s: %s\n", out.temp, strerror(e));
    }
    if (rename(out.temp, out.path) != 0) {
        int e = errno;
        remove(out.temp);
        die("can't rename %s to %s: %s\n", out.temp, out.path, strerror(e));
    }
}

constexpr int NAME_SIZE = 120;

// A food name: a base, one to three qualifiers and, mostly, a preparation,
// joined by a comma and a blank as in the real database.
void make_name(char *name, int group)
{
    const FoodGroup &g = groups[group];
    int length = snprintf(name, NAME_SIZE, "%s", g.bases[pick(count_of(g.bases))]);
    int extra = 1 + pick(3);
    for (int i = 0; i < extra && length < NAME_SIZE; i++) {
        length += snprintf(name + length, static_cast<size_t>(NAME_SIZE - length), ", %s",
                           qualifiers[pick(count_of(qualifiers))]);
    }
    if (length < NAME_SIZE && pick(4) != 0)
        snprintf(name + length, static_cast<size_t>(NAME_SIZE - length), ", %s",
                 preparations[pick(count_of(preparations))]);
}

void put_nutrient(Output &out, int number, double value)
{
    if (value >= 100)
        put(out, "%d,%.0f\n", number, value);
    else if (value >= 1)
        put(out, "%d,%.2f\n", number, value);
    else
        put(out, "%d,%.3f\n", number, value);
}

// Counts the lines a record will have, so the header can say so, then
// writes them; the values are drawn once and kept for both steps.
void write_record(Output &out, int file_number, int serial, int group)
{
    char name[NAME_SIZE];
    if (file_number == PLANTED_FILE && serial == PLANTED_SERIAL)
        snprintf(name, sizeof name, "%s", planted_name);
    else
        make_name(name, group);

    bool has_amino = pick(10) < 7;
    bool has_fat = pick(10) < 8;
    int fat_count = has_fat ? 10 + pick(count_of(fat_nutrients) - 10) : 0;
    int count = count_of(common_nutrients) + (has_amino ? count_of(amino_nutrients) : 0) +
                fat_count;

    const Portion &p1 = portions[pick(count_of(portions))];
    const Portion &p2 = portions[pick(count_of(portions))];
    int refuse = pick(3) == 0 ? pick(60) : 0;
    put(out, "%05d,\"%s\",%d,\"%s\",%g,\"%s\",%g,%d\n", file_number * 1000 + serial, name, count,
        p1.text, p1.grams, p2.text, p2.grams, refuse);

    double protein = uniform(0, 35);
    double fat = uniform(0, 40);
    double carbohydrate = uniform(0, 100 - protein - fat > 0 ? 100 - protein - fat : 1);
    double ash = uniform(0, 4);
    double water = 100 - protein - fat - carbohydrate - ash;
    if (water < 0)
        water = 0;
    double kcal = 4 * protein + 9 * fat + 4 * carbohydrate;
    for (int number : common_nutrients) {
        double v;
        switch (number) {
        case 203: v = protein; break;
        case 204: v = fat; break;
        case 205: v = carbohydrate; break;
        case 207: v = ash; break;
        case 208: v = kcal; break;
        case 221: v = pick(20) == 0 ? uniform(0, 15) : 0; break;
        case 255: v = water; break;
        case 268: v = kcal * 4.184; break;
        case 306: v = uniform(50, 900); break;
        case 307: v = uniform(0, 1200); break;
        case 301: case 305: v = uniform(0, 400); break;
        case 318: v = uniform(0, 3000); break;
        default: v = uniform(0, 5); break;
        }
        put_nutrient(out, number, v);
    }
    if (has_amino) {
        for (int number : amino_nutrients)
            put_nutrient(out, number, protein * uniform(0.01, 0.09));
    }
    for (int i = 0; i < fat_count; i++)
        put_nutrient(out, fat_nutrients[i], fat * uniform(0.0, 0.3));
}

void write_data_file(const char *dir, int index, int foods)
{
    char name[16];
    snprintf(name, sizeof name, "ah8-%02d.dat", file_numbers[index]);
    Output out;
    open_output(out, dir, name);
    for (int serial = 1; serial <= foods; serial++)
        write_record(out, file_numbers[index], serial, index);
    close_output(out);
}

// Overrides as the real database has them: a heading, then a line for a
// few foods of most files, in the fixed columns the file format gives.
void write_override_file(const char *dir, int foods)
{
    Output out;
    open_output(out, dir, "ah8-man.dat");
    put(out, "# Name overrides for the food index (tabulix reads them).\n");
    put(out, "# One line per food: its record number in columns 1 to 6, a blank,\n");
    put(out, "# and from column 8 on the name it is listed under (at most 76 characters).\n");
    for (int i = 0; i < FILE_COUNT; i++) {
        for (int k = 0; k < 4; k++) {
            int serial = 1 + pick(foods);
            if (file_numbers[i] == PLANTED_FILE && serial == PLANTED_SERIAL)
                continue;
            char name[NAME_SIZE];
            make_name(name, i);
            name[76] = '\0';
            put(out, "%6d %s\n", file_numbers[i] * 1000 + serial, name);
        }
    }
    close_output(out);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 0 && argv[0])
        program = argv[0];
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s DIR [FOODS_PER_FILE]\n", program);
        return 2;
    }
    int foods = 999;
    if (argc == 3) {
        char *end;
        long n = strtol(argv[2], &end, 10);
        // Serials run from 1, so a file holds at most 999 of them.
        if (*end != '\0' || n < 1 || n > 999) {
            fprintf(stderr, "%s: FOODS_PER_FILE must be 1 to 999\n", program);
            return 2;
        }
        foods = static_cast<int>(n);
    }
    if (foods < PLANTED_SERIAL)
        fprintf(stderr, "%s: note: with fewer than %d foods per file \"%s\" is left out\n",
                program, PLANTED_SERIAL, planted_name);
    for (int i = 0; i < FILE_COUNT; i++)
        write_data_file(argv[1], i, foods);
    write_override_file(argv[1], foods);
    return 0;
}
