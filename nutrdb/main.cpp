// nutrdb: the everyday front end of a food database: finds foods by the
// words of their names, shows any portion of one, keeps a food diary in
// the store, and runs the system's programs inside the database.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "errors.h"
#include "shown.h"

#ifndef NUTRDB_VERSION
#define NUTRDB_VERSION "0"
#endif

namespace {

struct Command {
    const char *name;
    void (*run)(const std::vector<std::string> &args);
    const char *synopsis;
    std::string help;
};

const Command commands[] = {
    {"init", run_init, "init [--from usda|ifct] [DIR]",
     "Copies a bundled database (USDA SR, the default, or IFCT 2017) to DIR\n"
     "(default: $NUTRDB, else ~/.nutrscan), indexes it and remembers it for the\n"
     "later commands.  Refused when DIR holds any file of a database.\n"},
    {"use", run_use, "use DIR",
     "Remembers DIR, which must hold a database, as the one the later commands\n"
     "work in, in place of the one init or use remembered before.  NUTRDB, when\n"
     "set, still comes first.\n"},
    {"where", run_where, "where [--format table|csv|json]",
     "Tells the database directory the commands work in and why: NUTRDB names\n"
     "it, it is remembered (by init or use, in the file named), or it is the\n"
     "default ~/.nutrscan; and the source its store was made from.\n"},
    {"run", run_program, "run PROGRAM [ARGUMENT ...]",
     "Runs PROGRAM (nutrscan, tabulix, nutrimport or any command on PATH) in the\n"
     "database directory with the arguments as they are.\n"},
    {"find", run_find, "find [--limit N] [--format table|csv|json] WORD ...",
     "Lists the foods whose names hold every word, or its beginning or plural,\n"
     "in any order, the best matches first, with their ids, and how many match.\n"
     "--limit N shows N (0: all; default: what fits the screen for a table,\n"
     "all for CSV and JSON).  A word given twice counts once; at most " +
         std::to_string(MAX_FOOD_WORDS) + " words.\n"},
    {"rank", run_rank,
     "rank [--per 100g|100kcal|portion] [--lowest] [--group WORDS] [--source usda|ifct|own] [--limit N] [--format table|csv|json] NUTRIENT",
     "Lists the foods richest in a nutrient (--lowest: poorest), by the amount in\n"
     "100 g, in the grams of 100 kcal, or in each food's first household portion\n"
     "(show's -1).  NUTRIENT as for food add: 208, PROCNT, protein, \"vitamin c\".\n"
     "Foods without a value, or without the energy or portion the basis needs,\n"
     "are left out and counted.  --group WORDS: the foods of the groups whose\n"
     "names hold every word; --source: the database's foods of that source, or\n"
     "own (your foods and recipes); default every food.  --limit as for find.\n"},
    {"show", run_show, "show [--all] [--profile NAME] [--format table|csv|json] FOOD [AMOUNT ...]",
     "Shows the nutrients of a food in a portion by section, with the % of your\n"
     "targets (nutrdb me) or of the profile's daily amounts (--profile; default\n"
     "fda-dv-2016), the upper limits, the energy shares and the protein score:\n"
     "the main ones and those with a target or an upper limit; --all every one\n"
     "(CSV and JSON always give every one).\n"
     "FOOD is an id (usda:01123, ifct:A001, record:1001), a bare USDA\n"
     "or record number that names one food only, or words (one argument) as\n"
     "for find.\n"
     "AMOUNT: grams (150, 150g), 1oz, 3.5 oz, lb, kg, or a household portion by\n"
     "number (-1, #2) or the beginning of its description, with a multiplier\n"
     "(large, 2 large, 0.5 cup, 1 1/2 cup; 3/4 oz too); 100 g when left out.\n"},
    {"log", run_log,
     "log [list|add|edit|copy|remove|find] [--date D] [--week] [--from D --to D] [--meal NAME] ...",
     "The food diary:\n"
     "  log add [--date D] [--meal NAME] FOOD AMOUNT ...  adds an entry\n"
     "  log [list] [--date D]                             a day's entries by meal, the meals'\n"
     "                                                    and the day's totals\n"
     "  log --week [--date D]                             the 7 days up to D\n"
     "  log --from D --to D                               daily totals and the average\n"
     "  log edit ID [AMOUNT ...] [--meal NAME] [--date D] changes an entry; the rest stays\n"
     "  log copy --from D [--meal NAME] [--to D]          copies a day's or a meal's entries\n"
     "                                                    to another day (default today)\n"
     "  log remove ID                                     removes an entry\n"
     "  log find [--limit N] WORD ...                     the entries of the foods whose\n"
     "                                                    names hold every word, newest first\n"
     "D is YYYY-MM-DD, today or yesterday (today when left out, not when empty).\n"
     "--meal \"\" is no meal.  --profile NAME and --format table|csv|json as for\n"
     "show; --nutrients all with --format csv of a day gives every nutrient of\n"
     "each entry, a row for each.\n"},
    {"food", run_food, "food [add|edit|list|remove] ...",
     "The foods of your own, found, shown and logged as any other:\n"
     "  food add NAME [--per AMOUNT] [--portion \"DESCRIPTION=AMOUNT\"]... NUTRIENT=VALUE...\n"
     "  food add --from FILE                            the foods of a CSV or JSON file\n"
     "  food edit own:N [--name NAME] [--per AMOUNT] [--portion \"D=A\"]... [NUTRIENT=[VALUE]]...\n"
     "  food [list]                                     your foods and their ids\n"
     "  food remove own:N                               one no diary entry uses\n"
     "The figures as a label gives them, per 100 g or --per an amount (40g, or\n"
     "\"1 bar=40g\", which makes the portion too).  NUTRIENT is a number (208),\n"
     "a tagname (PROCNT) or the beginning of a name (protein, \"vitamin c\");\n"
     "VALUE has a unit (10g, 5mg, 12µg, 12ug, 12mcg, 200kcal, 840kJ, 400IU),\n"
     "converted to the nutrient's.  edit gives the figures named (NUTRIENT= makes\n"
     "one missing), the name and more portions; diary entries and recipes see the\n"
     "new figures.  FILE is JSON when it begins with [, else CSV with a heading\n"
     "of name, per, portions and a column for each nutrient (nutrdb(1), FOOD\n"
     "FILES); all its foods are added or none.  --format table|csv|json.\n"},
    {"portion", run_portion, "portion add FOOD DESCRIPTION AMOUNT ...",
     "Adds a household portion of your own to any food: DESCRIPTION with a\n"
     "number before it or not (\"1 bar\", \"slice\"), weighing AMOUNT (grams, oz,\n"
     "or another portion of the food: \"6 large\").  It is listed after the\n"
     "source's portions and used as they are.  --format table|csv|json.\n"},
    {"recipe", run_recipe, "recipe [add|list|show|edit|remove] ...",
     "Dishes of your own, made of other foods, found, shown and logged as any\n"
     "other:\n"
     "  recipe add NAME --from FILE      a recipe from a file (nutrdb(1), RECIPE FILES)\n"
     "  recipe [list]                    your recipes and their ids\n"
     "  recipe show recipe:N             its ingredients, servings and portions\n"
     "  recipe edit recipe:N --from FILE its ingredients and servings from a file again\n"
     "  recipe remove recipe:N           one no diary entry or other recipe uses\n"
     "FILE has a line FOOD | AMOUNT for each ingredient (FOOD an id or words\n"
     "that name one food, AMOUNT as for show), servings: N, and where wanted\n"
     "cooked weight: AMOUNT, retention: TABLE and portion: DESCRIPTION=AMOUNT;\n"
     "# begins a comment line.  The figures come from the ingredients' whenever\n"
     "they are read; a cooked weight changes the water only; TABLE, a CSV of\n"
     "nutrient,fraction, gives the part of a nutrient cooking keeps, kept with\n"
     "the recipe.  nutrdb show recipe:N \"1 serving\".\n"
     "--format table|csv|json.\n"},
    {"report", run_report, "report [--week | --month | --from D --to D] [--date D] [--profile NAME] [-o FILE]",
     "Writes one HTML page of the diary's days (default --week: the 7 days up to\n"
     "D; --month: the 30 days up to D; D today when left out): the daily energy\n"
     "against its goal, each nutrient's % of its target by day, the energy\n"
     "shares, and the foods that gave most of each nutrient that falls short.\n"
     "The page needs nothing from elsewhere and prints in black and white.  To\n"
     "the standard output, or -o FILE, replacing it whole.  --profile as for show.\n"},
    {"export", run_export, "export [FILE]",
     "Writes every row of yours (the diary, own foods, portions and recipes) as\n"
     "one JSON document (nutrdb(1), EXPORT) to FILE, replacing it whole, or to\n"
     "the standard output.\n"},
    {"restore", run_restore, "restore [--format json] FILE",
     "Reads an export into the database: all of it into one without rows of\n"
     "yours, as it was; into one with rows, those it lacks, keeping their\n"
     "numbers.  A row whose number names another here refuses the whole file.\n"},
    {"me", run_me,
     "me [--sex female|male] [--age YEARS | --born DATE] [--weight KG] [--height CM] [--activity sedentary|low|active|very] [--pregnant 1|2|3] [--lactating 1|2]",
     "Keeps who you are in the personal store, for the targets the reports use:\n"
     "the Dietary Reference Intakes of your life stage (RDA, else AI) with\n"
     "their upper limits, your energy from the estimated energy requirement\n"
     "(it needs sex, age, weight, height and activity) and the acceptable\n"
     "shares of energy.  What you do not give stays as it was; --pregnant\n"
     "takes the trimester, --lactating 1 or 2 the first or second six months\n"
     "(0 ends either).  --age may be a fraction (0.5 for six months); an age\n"
     "grows from the day it is given.  Without options, shows the person and\n"
     "every target with its source.  Reports use these targets unless\n"
     "--profile names a profile.  --format table|csv|json.\n"},
    {"gaps", run_gaps, "gaps [--date D | --week | --from D --to D] [--profile NAME] [--format table|csv|json]",
     "The nutrients whose daily average over the days (one day, today, by\n"
     "default; the days with entries count) is below its target or above its\n"
     "upper limit, each with how far, and for each shortfall the five foods\n"
     "with most of it per 100 kcal: among the foods of the diary's last 30\n"
     "days, and among all.  The targets are the person's (nutrdb me), else\n"
     "the profile's.\n"},
    {"plan", run_plan,
     "plan --foods FILE [--keep D] [--energy KCAL] [--nutrients LIST] [--profile NAME] [--format table|csv|json]",
     "Works out how much of each food of FILE makes a day that meets the goals:\n"
     "each nutrient chosen (LIST: nutrients one comma apart, named as for food\n"
     "add; default: each with a target or an upper limit) at least its target\n"
     "and at most its upper limit, energy within 5% of KCAL (default: the\n"
     "person's energy, else the profile's).  FILE has a line FOOD or\n"
     "FOOD | MIN | MAX for each food (FOOD as in a recipe file, MIN and MAX\n"
     "amounts as for show, either left empty; at most 1000 g when no MAX);\n"
     "# begins a comment line.  --keep D plans around the diary's entries of\n"
     "day D.  The plan of least total weight, in whole grams; where there is\n"
     "none, the nutrients that can't be met and by how much, and code 1.\n"},
    {"profiles", run_profiles, "profiles [--format table|csv|json]",
     "Lists the daily-amount profiles of the store.\n"},
    {"import", run_import, "import SRCDIR",
     "Makes the database again from a source directory (USDA SR tables or IFCT\n"
     "2017's compositions.csv and columns.csv) and indexes it.  The diary and the\n"
     "other files of yours in the database directory are kept as they are.\n"},
};

const Command *find_command(const std::string &name)
{
    for (const Command &c : commands)
        if (name == c.name)
            return &c;
    return nullptr;
}

void print_overview(FILE *stream)
{
    fputs("usage: nutrdb COMMAND [ARGUMENT ...]\n", stream);
    for (const Command &c : commands)
        fprintf(stream, "       nutrdb %s\n", c.synopsis);
    fputs("       nutrdb help [COMMAND] | --help | --version\n", stream);
    fputs("Every command takes --color[=auto|always|never] (default auto: on a\n"
          "terminal, unless NO_COLOR is set) and --no-pager.\n",
          stream);
}

}  // namespace

void command_help(const std::string &name)
{
    end_quietly_when_reader_leaves();
    const Command *c = find_command(name);
    if (!c) {
        print_overview(stdout);
        fputs("\nThe database is $NUTRDB, else the one nutrdb init or use remembered,\n"
              "else ~/.nutrscan: nutrdb where tells which.  nutrdb COMMAND --help tells\n"
              "more of a command.\n",
              stdout);
    } else {
        printf("usage: nutrdb %s\n\n%s", c->synopsis, c->help.c_str());
    }
    end_program(0);
}

void usage_error(const std::string &name, const std::string &message)
{
    const Command *c = find_command(name);
    if (c)
        fail(EXIT_BAD, "%s (usage: nutrdb %s)\n", shown(message).c_str(), c->synopsis);
    fail(EXIT_BAD, "%s (see nutrdb --help)\n", shown(message).c_str());
}

// A value of an option: "--name=value" or "--name value".
static bool option_value(const std::string &command, const std::vector<std::string> &args,
                         size_t &i, const std::string &name, std::string &value)
{
    const std::string &a = args[i];
    std::string flag = "--" + name;
    if (a == flag) {
        if (i + 1 >= args.size())
            usage_error(command, flag + " needs a value");
        value = args[++i];
        return true;
    }
    if (a.compare(0, flag.size() + 1, flag + "=") == 0) {
        value = a.substr(flag.size() + 1);
        return true;
    }
    return false;
}

// An argument that reads as a portion number or a negative figure is no
// option: "-1", "-2".
static bool looks_like_option(const std::string &a)
{
    return a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9');
}

Args parse_args(const std::string &command, const std::vector<std::string> &args,
                const std::vector<std::string> &allowed)
{
    Args parsed;
    bool options_end = false;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        if (options_end || !looks_like_option(a)) {
            parsed.words.push_back(a);
            continue;
        }
        if (a == "--") {
            options_end = true;
            continue;
        }
        if (a == "--help" || a == "-h")
            command_help(command);
        bool known = false;
        for (const std::string &name : allowed) {
            std::string value;
            if (name == "week" || name == "all") {
                if (a == "--" + name) {
                    (name == "week" ? parsed.week : parsed.all) = true;
                    known = true;
                }
            } else if (option_value(command, args, i, name, value)) {
                known = true;
                parsed.values[name] = value;
                if (name == "format") {
                    if (!parse_format(value, parsed.format))
                        usage_error(command, "unknown format \"" + value + "\"; use table, csv or json");
                } else if (name == "limit") {
                    char *end;
                    errno = 0;
                    long n = strtol(value.c_str(), &end, 10);
                    if (value.empty() || *end != '\0' || n < 0 || errno != 0)
                        usage_error(command, "--limit takes a number of foods, not \"" + value + "\"");
                    parsed.limit = n;
                } else if (name == "profile") {
                    parsed.profile = value;
                } else if (name == "date" || name == "from" || name == "to") {
                    // Only a date left out means today, never an empty one
                    // such as an unset variable gives.
                    if (value.empty())
                        usage_error(command, "not a date: \"\" (YYYY-MM-DD, today or yesterday)");
                    (name == "date" ? parsed.date : name == "from" ? parsed.from : parsed.to) = value;
                } else if (name == "meal") {
                    parsed.meal = value;
                    parsed.meal_given = true;
                } else if (name == "nutrients") {
                    if (command != "plan" && value != "all")
                        usage_error(command, "--nutrients takes all, not \"" + value + "\"");
                    parsed.nutrients = value;
                } else if (name == "source") {
                    parsed.source = value;
                } else if (name == "per") {
                    // An empty --per would leave the figures per 100 g.
                    if (value.empty())
                        usage_error(command, "--per takes a weight such as 40g or 1.5 oz, not \"\"");
                    parsed.per = value;
                } else if (name == "portion") {
                    parsed.portions.push_back(value);
                } else if (name == "foods" || name == "keep" || name == "energy") {
                    (name == "foods" ? parsed.foods : name == "keep" ? parsed.keep : parsed.energy) = value;
                } else if (name == "name") {
                    parsed.name = value;
                    parsed.name_given = true;
                }
            }
            if (known)
                break;
        }
        if (!known)
            usage_error(command, "unknown option " + a.substr(0, a.find('=')));
    }
    return parsed;
}

// The first argument that is neither an option nor an option's value, as
// parse_args reads them: --week, --all and --help are the options without one.
static std::string first_word(const std::vector<std::string> &args)
{
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        if (a == "--")
            return i + 1 < args.size() ? args[i + 1] : "";
        if (!looks_like_option(a))
            return a;
        if (a != "--week" && a != "--all" && a != "--help" && a != "-h" && a.find('=') == std::string::npos)
            i++;
    }
    return "";
}

// Whether the command only writes a listing or a report: find, show,
// profiles, report and the listings of log and food, but not the changes of the
// diary or of the person's foods, which are made before they are told.
static bool only_reports(const std::string &name, const std::vector<std::string> &args)
{
    if (name == "log" || name == "food" || name == "recipe") {
        std::string action = first_word(args);
        return action != "add" && action != "remove" && action != "edit" && action != "copy";
    }
    if (name == "gaps")
        return true;
    // me changes the person when an option other than --format is given.
    if (name == "me") {
        for (size_t i = 0; i < args.size(); i++) {
            if (args[i] == "--format")
                i++;
            else if (args[i].compare(0, 9, "--format=") != 0)
                return false;
        }
        return true;
    }
    return name == "find" || name == "rank" || name == "show" || name == "profiles" || name == "where" ||
           name == "report" || name == "plan";
}

// The options of the screen, which every command takes before its name
// or among its arguments (before a --, and but for those of run's
// program): --color[=WHEN] and --no-pager.
// They are taken out of args; false for --no-pager.
static bool take_screen_options(std::vector<std::string> &args)
{
    bool pager = true;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        // The arguments of run are the program's, as they are.
        bool program = rest.size() == 1 && rest[0] == "run";
        if (a == "--" || program) {
            rest.insert(rest.end(), args.begin() + static_cast<long>(i), args.end());
            break;
        }
        if (a == "--color" || a.compare(0, 8, "--color=") == 0) {
            ColourMode mode = COLOUR_ALWAYS;
            if (a != "--color" && !parse_colour_mode(a.substr(8), mode))
                usage_error("", "--color takes auto, always or never, not \"" + a.substr(8) + "\"");
            set_colour_mode(mode);
            continue;
        }
        if (a == "--no-pager") {
            pager = false;
            continue;
        }
        rest.push_back(a);
    }
    args = rest;
    return pager;
}

int main(int argc, char **argv)
{
    start_program("nutrdb: ", MESSAGES_SHOWN);
    std::vector<std::string> args(argv + 1, argv + argc);
    bool pager = take_screen_options(args);
    if (args.empty())
        usage_error("", "no command given");
    std::string name = args[0];
    args.erase(args.begin());
    if (name == "--help" || name == "-h")
        command_help("");
    if (name == "--version") {
        end_quietly_when_reader_leaves();
        printf("nutrdb %s\n", NUTRDB_VERSION);
        end_program(0);
    }
    if (name == "help") {
        if (args.size() > 1)
            usage_error("", "help takes one command");
        if (!args.empty() && !find_command(args[0]))
            usage_error("", "no command \"" + args[0] + "\"");
        command_help(args.empty() ? "" : args[0]);
    }
    const Command *c = find_command(name);
    if (!c)
        usage_error("", "no command \"" + name + "\"");
    // A reader of a listing that has seen enough, as head has, is no error,
    // and a long one goes through the pager; a change of the person's data
    // never does, as its confirmation must be written before it stands.
    if (only_reports(name, args)) {
        end_quietly_when_reader_leaves();
        if (pager)
            page_output();
    }
    c->run(args);
    end_program(0);
}
