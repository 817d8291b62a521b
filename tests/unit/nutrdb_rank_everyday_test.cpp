// The foods everyday words find in the bundled stores: for each query,
// the food a careful person means by it (the plain, common form), which
// must come first or among the first three.
#include <gtest/gtest.h>

#include <iostream>

#include "rank.h"

namespace {

struct Case {
    const char *query;
    const char *intended;
    size_t within;  // 1: first; 3: among the first three
};

// The names of the foods the query finds, in the order find shows them.
std::vector<std::string> found_names(foodstore::ReferenceStore &store, const std::string &query)
{
    std::vector<std::string> words = name_words(query);
    std::vector<std::string> names;
    for (const Candidate &c : ranked(foodstore::search_foods(store, search_query(words)), words))
        names.push_back(c.name);
    return names;
}

size_t place_of(const std::vector<std::string> &names, const std::string &name)
{
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == name)
            return i + 1;
    return 0;
}

void check_store(const std::string &dir, const std::vector<Case> &cases)
{
    foodstore::ReferenceStore store;
    ASSERT_TRUE(foodstore::open_reference(store, std::string(NUTR_SOURCE_DIR) + "/" + dir));
    size_t first = 0, top3 = 0;
    for (const Case &c : cases) {
        std::vector<std::string> names = found_names(store, c.query);
        size_t place = place_of(names, c.intended);
        first += place == 1;
        top3 += place >= 1 && place <= 3;
        EXPECT_TRUE(place >= 1 && place <= c.within)
            << c.query << ": \"" << c.intended << "\" is at " << place << "; first is \""
            << (names.empty() ? "" : names[0]) << "\"";
    }
    std::cout << dir << ": " << first << " of " << cases.size() << " first, " << top3
              << " among the first three\n";
    foodstore::close_reference(store);
}

TEST(RankEveryday, UsdaStore)
{
    check_store("data/db", {
        {"milk", "Milk, whole, 3.25% milkfat, with added vitamin D", 1},
        {"eggs", "Egg, whole, raw, fresh", 1},
        {"bread", "Bread, white, commercially prepared (includes soft bread crumbs)", 1},
        {"butter", "Butter, salted", 1},
        {"cheddar cheese", "Cheese, cheddar", 1},
        {"apple", "Apples, raw, with skin", 1},
        {"banana", "Bananas, raw", 1},
        {"orange juice", "Orange juice, raw", 1},
        {"chicken breast", "Chicken, broiler or fryers, breast, skinless, boneless, meat only, raw", 1},
        {"ground beef", "Beef, ground, 80% lean meat / 20% fat, raw", 1},
        // The class first: "Fish, salmon" is salmon; raw before canned and smoked.
        {"salmon", "Fish, salmon, sockeye, raw", 1},
        {"tuna", "Fish, tuna, light, canned in water, drained solids", 1},
        // "Rice noodles" is noodles, not rice.
        {"rice cooked", "Rice, white, long-grain, regular, cooked, enriched", 1},
        {"white rice", "Rice, white, long-grain, regular, raw, enriched", 1},
        {"brown rice", "Rice, brown, long-grain, cooked", 3},
        // USDA has no plain pasta: the table of everyday words names spaghetti.
        {"pasta", "Spaghetti, cooked, enriched, without added salt", 1},
        {"noodles", "Noodles, egg, cooked, enriched", 1},
        {"oatmeal", "Cereals, oats, regular and quick, unenriched, cooked with water (includes boiling and "
                    "microwaving), without salt", 1},
        {"oats", "Oats", 3},
        {"potato", "Potato, flesh and skin, raw", 1},
        {"sweet potato", "Sweet potato, raw, unprepared", 1},
        {"carrots", "Carrots, raw", 1},
        {"broccoli", "Broccoli, raw", 1},
        {"spinach", "Spinach, raw", 1},
        {"tomato", "Tomatoes, red, ripe, raw, year round average", 1},
        {"onion", "Onions, raw", 1},
        {"avocado", "Avocados, raw, all commercial varieties", 1},
        {"peanut butter", "Peanut butter, smooth style, with salt", 1},
        {"almonds", "Nuts, almonds", 1},
        {"walnuts", "Nuts, walnuts, english", 1},
        // The plain form before the fruit ones.
        {"yogurt", "Yogurt, plain, whole milk, 8 grams protein per 8 ounce", 3},
        {"coffee", "Coffee, brewed from grounds, prepared with tap water", 1},
        {"tea", "Tea, black, brewed, prepared with tap water", 1},
        // Before root beer and Beerwurst.
        {"beer", "Alcoholic beverage, beer, regular, all", 1},
        {"wine", "Alcoholic beverage, wine, table, red", 1},
        {"sugar", "Sugars, granulated", 1},
        {"honey", "Honey", 1},
        {"olive oil", "Oil, olive, salad or cooking", 1},
        {"lentils", "Lentils, raw", 1},
        {"black beans", "Beans, black, mature seeds, raw", 1},
        {"chickpeas", "Chickpeas (garbanzo beans, bengal gram), mature seeds, raw", 1},
        {"tofu", "Tofu, raw, firm, prepared with calcium sulfate", 3},
        // Before "Bacon, meatless".
        {"bacon", "Pork, cured, bacon, unprepared", 1},
        {"ham", "Ham, sliced, regular (approximately 11% fat)", 1},
        {"pizza", "Pizza, cheese topping, regular crust, frozen, cooked", 1},
        {"chocolate", "Chocolate, dark, 70-85% cacao solids", 1},
        {"strawberries", "Strawberries, raw", 1},
        // The singular finds the plural's names.
        {"strawberry", "Strawberries, raw", 1},
        {"chicken", "Chicken, broilers or fryers, meat only, raw", 1},
        {"spaghetti", "Spaghetti, cooked, enriched, without added salt", 3},
        {"cucumber", "Cucumber, with peel, raw", 3},
        {"lettuce", "Lettuce, iceberg (includes crisphead types), raw", 1},
        {"garlic", "Garlic, raw", 1},
        {"shrimp", "Crustaceans, shrimp, mixed species, raw", 1},
        {"cod", "Fish, cod, Atlantic, raw", 3},
        {"turkey", "Turkey, whole, meat only, raw", 1},
        {"cottage cheese", "Cheese, cottage, creamed, large or small curd", 1},
        {"cream cheese", "Cheese, cream", 1},
        {"ice cream", "Ice creams, vanilla", 1},
        {"flour", "Wheat flour, white, all-purpose, enriched, bleached", 3},
        {"salt", "Salt, table", 1},
        {"mayonnaise", "Salad dressing, mayonnaise, regular", 1},
        // Another spelling: USDA says catsup.
        {"ketchup", "Catsup", 1},
        {"grapes", "Grapes, red or green (European type, such as Thompson seedless), raw", 1},
        {"orange", "Oranges, raw, all commercial varieties", 1},
        {"corn", "Corn, sweet, yellow, raw", 1},
        {"peas", "Peas, green, raw", 1},
        {"mushrooms", "Mushrooms, white, raw", 1},
        {"cheese", "Cheese, cheddar", 1},
        {"parmesan", "Cheese, parmesan, hard", 1},
        {"mozzarella", "Cheese, mozzarella, whole milk", 1},
        // Juice is a class, and a blend a mixture.
        {"apple juice", "Apple juice, canned or bottled, unsweetened, without added ascorbic acid", 1},
        // All types before one type.
        {"peanuts", "Peanuts, all types, raw", 1},
        {"pineapple", "Pineapple, raw, all varieties", 1},
        {"soy milk", "Soymilk, original and vanilla, unfortified", 1},
        {"skim milk", "Milk, nonfat, fluid, with added vitamin A and vitamin D (fat free or skim)", 1},
        {"sour cream", "Cream, sour, cultured", 1},
        {"kiwi", "Kiwifruit, green, raw", 1},
        {"bell pepper", "Peppers, sweet, green, raw", 1},
        {"chicken thigh", "Chicken, broilers or fryers, dark meat, thigh, meat only, raw", 1},
        {"potato chips", "Snacks, potato chips, plain, salted", 1},
        {"popcorn", "Snacks, popcorn, air-popped", 1},
        {"cola", "Carbonated beverage, cola", 1},
        {"mango", "Mangos, raw", 1},
        {"egg white", "Egg, white, raw, fresh", 1},
        {"maple syrup", "Syrups, maple", 1},
        {"canola oil", "Oil, canola", 1},
        {"raisins", "Raisins, seedless", 1},
    });
}

TEST(RankEveryday, IfctStore)
{
    check_store("data/db-ifct", {
        // The local names spell one dal many ways.
        {"toor dal", "Red gram, dal", 1},
        {"tur dal", "Red gram, dal", 1},
        {"tuvar dal", "Red gram, dal", 1},
        {"arhar dal", "Red gram, dal", 1},
        {"moong dal", "Green gram, dal", 1},
        {"mung dal", "Green gram, dal", 1},
        {"chana dal", "Bengal gram, dal", 1},
        {"masoor dal", "Lentil dal", 1},
        {"urad dal", "Black gram, dal", 1},
        {"rice", "Rice, raw, milled", 3},
        {"milk", "Milk, whole, Cow", 1},
        {"ramdana", "Amaranth seed, black", 1},
        {"egg", "Egg, poultry, whole, raw", 1},
        {"chicken breast", "Chicken, poultry, breast, skinless", 1},
    });
}

}  // namespace
