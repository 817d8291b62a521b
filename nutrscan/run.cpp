// The run of nutrscan: the RDA variable, the options, the layout, then one
// mode - the alias listing, the meal display or the food search - and the
// end.
#include "run.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "aliases.h"
#include "errors.h"
#include "meal.h"
#include "nutrient_numbers.h"
#include "nutrients.h"
#include "rda.h"
#include "records.h"
#include "report.h"
#include "search.h"
#include "text.h"

// The values follow the order of RunState's fields, so a change of that order has to be made here
// too.
RunState run = {0, 0, 0, "meal", 0, 0.0, 0, "", 0, 0, nullptr, 100.0, 0};

// The food name argument as the command line gives it, for the message of
// a meal that gets no food.
static const char *food_argument;

// The wide full listing takes one more count when it closes, so the count is odd after an even
// number of cells: 10 cells leave 11 and a line is due, while 11 cells leave 12 and none is.
bool extra_line_due()
{
    return (run.column_count & 1) != 0 && (run.wide_layout != 0 || run.full_report == 0);
}

// Stops at 32767 instead of wrapping, so an option repeated any number of times still counts as
// given.
static void count(int16_t &counter)
{
    if (counter < 32767)
        counter++;
}

[[noreturn]] static void usage(const char *program)
{
    fprintf(stderr,
            "Usage: %s [-R[<RDAfile>]] [-i] [-m[<mealfile>]] [-s<servings>] [-a<alias]>\n",
            program);
    fputs("                      <foodname> [<portion>]\n\n"
          "Where <foodname> is the name of the food to be displayed (reg-expr. are ok)\n"
          "      <portion>  is the size in grams [defaults to 100 grams].\n\n"
          "If <portion> is -1 or -2 one of the two common portion sizes are used.\n\n"
          "-i will interactively ask you for each matched item if you\n"
          "   want the nutritional data for that item listed. You can use:\n"
          "   'n' for the next item, 'p' for the previous item, 'q' to quit.\n"
          "-R will show all known nutrients in the portion, and their %RDA. An optional\n"
          "   argument specifies the RDA data file. Default is for a 79kg male adult.\n"
          "-m will add the last displayed entry to a meal file. To display the meal\n"
          "   omit the foodname and portion arguments. The default file is 'meal'.\n"
          "-s if displaying the meal this flag can be used to specify the number of\n"
          "   servings. All results will de divided by this number before display.\n"
          "-a will alias the selected item so that the simple alias can be used for\n"
          "   all future references to that item. Quote if your alias has spaces.\n"
          "\nYou must be in the directory containing the database to run this program.\n"
          "All matching items in the database will be printed.\n",
          stderr);
    end_program(1);
}

// Reads the options; returns the index of the first positional argument.
static int read_options(int argc, char **argv)
{
    int i = 1;
    // The first argument without a dash ends the options, so a portion of -1 or -2 after the food
    // name is not taken for one.
    for (; i < argc && argv[i][0] == '-'; i++) {
        char *arg = argv[i];
        // For a lone "-" the text is the empty end of the argument; arg + 2 would lie past its
        // terminator.
        char *text = arg[1] != '\0' ? arg + 2 : arg + 1;
        switch (arg[1]) {
        case 'R':
            // The file is loaded at once, over what the RDA variable or an earlier -R set: rows it
            // does not name keep their daily amounts but are no longer listed. A bare -R loads
            // nothing.
            count(run.full_report);
            load_rda_file(text);
            break;
        case 'i':
            count(run.interactive_mode);
            break;
        case 'm':
            count(run.meal_requested);
            if (*text)
                run.meal_file_name = text;
            break;
        case 's':
            count(run.servings_given);
            if (!*text)
                fail(2, "You must specify the number of servings.\n");
            run.servings = to_double(text);
            break;
        case 'a':
            if (*text) {
                count(run.alias_requested);
                set_alias_text(text);
            } else {
                // A bare -a lists the aliases only as the last argument. With a blank before the
                // name, as in "-a milk", the text is empty and the option is refused.
                if (i == argc - 1)
                    list_aliases();
                fail(2, "You must specify an alias name.\n");
            }
            break;
        default:
            fail(2, "Unknown option \"%s\", omit all arguments for help.\n", arg);
        }
    }
    return i;
}

static void show_meal()
{
    load_meal(run.meal_file_name);
    if (run.servings_given) {
        if (!(std::isfinite(run.servings) && run.servings > 0))
            fail(2, "The number of servings must be greater than zero.\n");
        // Missing amounts stay missing, as a positive divisor keeps their sign: -1 over 4 servings
        // is -0.25.
        for (int i = 0; i < NUTRIENT_COUNT; i++)
            nutrient_table[i].amount /= run.servings;
    }
    fputs("Nutrition information for meal: ", stdout);
    printf("%-16s ", run.meal_file_name);
    if (!run.wide_layout)
        fputs("\n", stdout);
    // With -s this is the weight of one serving, as the loop above divided it too: 600 grams over
    // 4 servings print as 150.0.
    const NutrientEntry &weight = nutrient_table[find_nutrient(NUTRIENT_TOTAL_WEIGHT)];
    printf("%s:%9.1f\n", weight.label, weight.amount);
    print_nutrient_report(run.full_report, run.column_count, run.wide_layout);
    end_program(0);
}

static void add_last_food_to_meal()
{
    if (!run.meal_requested)
        return;
    // A run that showed no food leaves the meal as it was.
    if (!food_shown) {
        if (!name_matched)
            fail(1, "No food matches \"%s\"; the meal is unchanged.\n", food_argument);
        return;
    }
    // The meal only grows when what was shown of it reached the output.
    if (fflush(stdout) != 0 || ferror(stdout))
        end_program(1);
    // The table holds the last food shown, since each food loaded first clears the amounts;
    // earlier matches are not added.
    add_to_meal(run.meal_file_name);
}

void finish_search()
{
    int passed = names_passed_over();
    if (passed > 0)
        warn("Warning: the pattern is too complex for %d names; they were passed over.\n", passed);
    // A meal never grows by a search that did not look at every name.
    if (passed > 0 && run.meal_requested)
        end_program(1);
    add_last_food_to_meal();
}

static void search_and_end(int argc, char **argv, int first)
{
    food_argument = argv[first];
    run.food_pattern = argv[first];
    if (first + 1 < argc) {
        // The portion is kept both as grams and as a whole number: -1 and -2 make read_header
        // replace the grams by the food's first or second portion weight.
        run.portion_grams = to_double(argv[first + 1]);
        run.portion_choice = to_int16(run.portion_grams);
    }
    if (first + 2 < argc)
        fail(2, "Too many arguments.\n");
    if (run.servings_given)
        fail(2, "Argument only valid for meal displays.\n");
    if (!std::isfinite(run.portion_grams))
        fail(2, "The portion must be a finite number of grams.\n");
    // A negative portion other than the common portions -1 and -2 is no
    // amount a meal can take.
    if (run.meal_requested && run.portion_grams < 0.0 && run.portion_choice != -1 &&
        run.portion_choice != -2)
        fail(2, "A negative portion can't be added to a meal.\n");

    search_foods();

    if (extra_line_due())
        fputs("\n", stdout);
    close_data_file();
    close_index();
    finish_search();
    end_program(0);
}

void run_nutrscan(int argc, char **argv)
{
    static char out_buffer[1 << 16];
    // The buffer is static because stdout uses it until the program ends, and it has to be set
    // before anything is printed there.
    setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);

    if (argc < 2)
        usage(argc > 0 && argv[0] ? argv[0] : "nutrscan");

    const char *rda = getenv("RDA");
    if (rda)
        load_rda_file(rda);

    int first = read_options(argc, argv);

    const char *columns = getenv("COLUMNS");
    // Two cells side by side take 49 + 47 = 96 columns, which a terminal of 98 holds. An unset
    // COLUMNS counts as 0 and gives the narrow layout.
    run.wide_layout = to_long(columns ? columns : "0") >= 98 ? 1 : 0;

    // Neither search_and_end nor show_meal returns. A food name takes precedence, so -m with a
    // name adds to the meal and -m alone shows it.
    if (first < argc)
        search_and_end(argc, argv, first);
    if (run.meal_requested)
        show_meal();
    fail(2, "You must specify a search pattern.\n");
}
