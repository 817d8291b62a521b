// The table of everyday words.  Each row was chosen by looking at the
// names of the bundled stores: a word belongs here only where the
// source's own names miss the food a person means by it.
#include "everyday_words.h"

#include "rank.h"

namespace {

// Spellings of one word, any of which a person may type.  The dals are
// IFCT's local names (Red gram, dal is "Arhar dal", "Tuvar ki dal",
// "Turdal"); the rest are British and American names of one food.
const char *const spellings[][6] = {
    {"toor", "tuvar", "tur", "arhar", "tuver", nullptr},
    {"dal", "dhal", "daal", nullptr},
    {"moong", "mung", nullptr},
    {"masoor", "masur", nullptr},
    {"urad", "urd", nullptr},
    {"chana", "chickpea", "garbanzo", nullptr},
    {"ketchup", "catsup", nullptr},
    {"yoghurt", "yogurt", nullptr},
    {"chilli", "chili", nullptr},
    {"aubergine", "eggplant", nullptr},
    {"courgette", "zucchini", nullptr},
    {"prawn", "shrimp", nullptr},
};

// An everyday word and the beginnings of the names it means, most likely
// first, written as the source writes them.
struct Meaning {
    const char *word;
    const char *names[6];
};

const Meaning meanings[] = {
    // USDA names pasta by its shape, and it is eaten cooked.
    {"pasta", {"spaghetti, cooked, enriched, without added salt", "macaroni, cooked, enriched",
               "spaghetti, cooked", "macaroni, cooked", "spaghetti"}},
    // The plain forms, where the source's names begin with a class or
    // list the variants first.
    {"spaghetti", {"spaghetti, cooked, enriched", nullptr}},
    {"macaroni", {"macaroni, cooked, enriched", nullptr}},
    {"noodle", {"noodles, egg, cooked", nullptr}},
    {"chicken", {"chicken, broilers or fryers, meat only, raw", nullptr}},
    {"bread", {"bread, white, commercially prepared", nullptr}},
    {"bacon", {"pork, cured, bacon", nullptr}},
    {"ham", {"ham, sliced, regular", "pork, cured, ham", nullptr}},
    {"flour", {"wheat flour, white, all-purpose", nullptr}},
    {"sugar", {"sugars, granulated", nullptr}},
    {"tea", {"tea, black, brewed", nullptr}},
    {"wine", {"alcoholic beverage, wine, table, red", "alcoholic beverage, wine, table, all",
              "alcoholic beverage, wine, table, white", nullptr}},
    {"beer", {"alcoholic beverage, beer, regular", nullptr}},
    {"mayonnaise", {"salad dressing, mayonnaise, regular", nullptr}},
    // Where people mean one of a few forms, the likeliest few in order:
    // the plain one and the one most eaten.
    {"milk", {"milk, whole, 3.25% milkfat", "milk, reduced fat, fluid, 2% milkfat", nullptr}},
    {"orange juice", {"orange juice, raw", "orange juice, chilled, includes from concentrate", nullptr}},
    {"peanut butter", {"peanut butter, smooth style, with salt", nullptr}},
    {"chocolate", {"chocolate, dark, 70-85% cacao solids", "candies, milk chocolate", nullptr}},
    {"lentil", {"lentils, raw", "lentils, mature seeds, cooked, boiled, without salt", nullptr}},
    {"black beans", {"beans, black, mature seeds, raw", "beans, black, mature seeds, cooked, boiled, without salt",
                     nullptr}},
    {"potato", {"potato, flesh and skin, raw", "potato, baked, flesh and skin, without salt", nullptr}},
    {"fries", {"potatoes, french fried", nullptr}},
    {"ground beef", {"beef, ground, 80% lean meat / 20% fat, raw", nullptr}},
    {"soy milk", {"soymilk, original and vanilla, unfortified", nullptr}},
    {"bell pepper", {"peppers, sweet, green", nullptr}},
    {"sour cream", {"cream, sour, cultured", nullptr}},
    {"cheese", {"cheese, cheddar", nullptr}},
    {"kiwi", {"kiwifruit, green", nullptr}},
    // IFCT's hen's egg.
    {"egg", {"egg, poultry, whole", nullptr}},
    {"popcorn", {"snacks, popcorn, air-popped", nullptr}},
    {"tuna", {"fish, tuna, light, canned in water", nullptr}},
    {"rice", {"rice, white, long-grain, regular", nullptr}},
    {"corn", {"corn, sweet, yellow", nullptr}},
    {"pea", {"peas, green", nullptr}},
    {"mushroom", {"mushrooms, white", nullptr}},
    {"turkey", {"turkey, whole, meat only", nullptr}},
    {"ice", {"ice creams, vanilla", nullptr}},
};

}  // namespace

std::vector<std::string> other_spellings(const std::string &word)
{
    std::string one = singular(word);
    std::vector<std::string> others;
    for (const auto &row : spellings) {
        bool here = false;
        for (const char *const *s = row; *s; s++)
            here = here || singular(*s) == one;
        if (here)
            for (const char *const *s = row; *s; s++)
                if (singular(*s) != one)
                    others.push_back(*s);
    }
    return others;
}

std::vector<std::vector<std::string>> everyday_names(const std::string &word,
                                                      const std::vector<std::string> &search)
{
    std::string one = singular(word);
    std::vector<std::vector<std::string>> names;
    for (const Meaning &m : meanings) {
        std::vector<std::string> key = name_words(m.word);
        bool here = singular(key[0]) == one;
        if (key.size() > 1) {
            // Either word of a phrase stands for its names, so that
            // both find them (soy milk: Soymilk), where the search holds
            // the other.
            std::string other = singular(key[0]) == one ? key[1] : singular(key[1]) == one ? key[0] : "";
            here = false;
            for (const std::string &w : search)
                here = here || (!other.empty() && singular(w) == singular(other));
        }
        if (here)
            for (const char *const *n = m.names; *n; n++)
                names.push_back(name_words(*n));
    }
    return names;
}
