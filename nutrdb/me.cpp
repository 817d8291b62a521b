// me: the person whose targets the reports use, kept in the personal
// store, and every target of their life stage with its upper limit and
// source.
#include <cmath>
#include <cstdio>

#include "commands.h"
#include "dietary_reference.h"
#include "errors.h"
#include "log.h"
#include "places.h"
#include "shown.h"

using foodstore::Person;

namespace {

const char *const person_options[] = {"sex",    "age",      "born",     "weight",
                                      "height", "activity", "pregnant", "lactating"};

// A figure of an option: a plain decimal number, all of the value.
double figure_of(const std::string &option, const std::string &value, const char *what)
{
    double v;
    size_t n = read_number(value, &v);
    if (n == 0 || n != value.size() || !std::isfinite(v))
        usage_error("me", "--" + option + " takes " + what + ", not \"" + value + "\"");
    return v;
}

// The person as the options change them; what is not given stays.
Person changed_person(const Args &a, Person p, const std::string &today)
{
    auto given = [&](const char *name) { return a.values.count(name) != 0; };
    if (given("age") && given("born"))
        usage_error("me", "give --age or --born, not both");
    // Either ends the other, so the two at once would leave the one read
    // last.
    if (given("pregnant") && given("lactating") && a.values.at("pregnant") != "0" &&
        a.values.at("lactating") != "0")
        usage_error("me", "give --pregnant or --lactating, not both");
    if (given("sex"))
        p.sex = a.values.at("sex");
    if (given("age")) {
        p.age_years = figure_of("age", a.values.at("age"), "years");
        if (p.age_years < 0)
            usage_error("me", "--age takes years from 0 to 124");
        p.age_on = today;
        p.born = "";
    }
    if (given("born")) {
        p.born = diary::date_text(diary::parse_date(a.values.at("born"), "me"));
        p.age_years = -1;
        p.age_on = "";
    }
    if (given("weight")) {
        p.weight_kg = figure_of("weight", a.values.at("weight"), "kilograms");
        if (!(p.weight_kg > 0))
            usage_error("me", "--weight takes kilograms, from 0.5 to 700");
    }
    if (given("height")) {
        p.height_cm = figure_of("height", a.values.at("height"), "centimetres");
        if (!(p.height_cm > 0))
            usage_error("me", "--height takes centimetres, from 20 to 300");
    }
    if (given("activity"))
        p.activity = a.values.at("activity");
    for (const char *name : {"pregnant", "lactating"}) {
        if (!given(name))
            continue;
        const std::string &v = a.values.at(name);
        int most = std::string(name) == "pregnant" ? 3 : 2;
        if (v.size() != 1 || v[0] < '0' || v[0] > '0' + most)
            usage_error("me", std::string("--") + name + " takes " +
                                  (most == 3 ? "a trimester, 1, 2 or 3" : "1 or 2, the first or second six months") +
                                  " (0 for none), not \"" + v + "\"");
        (most == 3 ? p.pregnant : p.lactating) = v[0] - '0';
        // A new pregnancy ends a lactation, and the other way round.
        if (v[0] != '0')
            (most == 3 ? p.lactating : p.pregnant) = 0;
    }
    std::string why = person_fault(p, today);
    if (!why.empty())
        usage_error("me", why);
    return p;
}

std::string person_text(const Person &p, const std::string &today)
{
    std::vector<std::string> parts;
    if (!p.sex.empty())
        parts.push_back(p.sex);
    int months = person_age_months(p, today);
    if (months >= 0) {
        std::string age = months < 24 ? std::to_string(months) + " months"
                                      : std::to_string(months / 12) + " years";
        if (!p.born.empty())
            age += " (born " + p.born + ")";
        parts.push_back(age);
    }
    if (p.weight_kg > 0)
        parts.push_back(show_amount(p.weight_kg) + " kg");
    if (p.height_cm > 0)
        parts.push_back(show_amount(p.height_cm) + " cm");
    if (!p.activity.empty())
        parts.push_back(p.activity == "low" ? "low active" : p.activity == "very" ? "very active" : p.activity);
    if (p.pregnant)
        parts.push_back("pregnant, trimester " + std::to_string(p.pregnant));
    if (p.lactating)
        parts.push_back(std::string("lactating, ") + (p.lactating == 1 ? "first" : "second") + " six months");
    std::string text;
    for (const std::string &part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text.empty() ? "nothing said yet" : text;
}

nlohmann::json person_json(const Person &p, const std::string &today)
{
    int months = person_age_months(p, today);
    nlohmann::json j = {{"sex", nullptr},       {"age_years", nullptr}, {"age_months", nullptr},
                        {"born", nullptr},      {"weight_kg", nullptr}, {"height_cm", nullptr},
                        {"activity", nullptr},  {"pregnant", p.pregnant}, {"lactating", p.lactating}};
    if (!p.sex.empty())
        j["sex"] = p.sex;
    if (months >= 0) {
        j["age_years"] = months / 12;
        j["age_months"] = months;
    }
    if (!p.born.empty())
        j["born"] = p.born;
    if (p.weight_kg > 0)
        j["weight_kg"] = p.weight_kg;
    if (p.height_cm > 0)
        j["height_cm"] = p.height_cm;
    if (!p.activity.empty())
        j["activity"] = p.activity;
    return j;
}

// The targets of the person's group as the tables give them, a row per
// nutrient: its target and its upper limit, the nutrients the store lacks
// too.
struct TargetRow {
    foodstore::Intake nutrient;   // its number, code, name and unit
    bool has_target = false;
    double target = 0;
    std::string kind;
    bool has_upper = false;
    double upper = 0;
    std::string upper_kind;
    std::string upper_scope;
    std::string source;
};

// A nutrient the source has figures of.
bool in_database(Store &store, const foodstore::Intake &i)
{
    long from = figureless_nutrients_from(store.reference);
    return i.nutrient != 0 && (from == 0 || i.nutrient < from);
}

std::vector<TargetRow> target_rows(Store &store, int stage)
{
    std::vector<TargetRow> rows;
    for (const foodstore::Intake &i : store_intakes(store.reference, stage)) {
        TargetRow *row = nullptr;
        for (TargetRow &r : rows)
            if (r.nutrient.code == i.code && r.nutrient.number == i.number)
                row = &r;
        if (!row) {
            rows.push_back({});
            row = &rows.back();
            row->nutrient = i;
        }
        if (i.kind == "RDA" || i.kind == "AI") {
            row->has_target = true;
            row->target = i.amount;
            row->kind = i.kind;
        } else {
            row->has_upper = true;
            row->upper = i.amount;
            row->upper_kind = i.kind;
            row->upper_scope = i.scope;
        }
        // Each document once, though the target's and the limit's rows
        // may both name it.
        size_t at = 0;
        while (at <= i.source.size()) {
            size_t end = i.source.find("; ", at);
            std::string document = i.source.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!document.empty() && ("; " + row->source + "; ").find("; " + document + "; ") == std::string::npos)
                row->source += (row->source.empty() ? "" : "; ") + document;
            if (end == std::string::npos)
                break;
            at = end + 2;
        }
    }
    return rows;
}

void show_person(Store &store, const Person &p, bool has_person, const Args &a, const std::string &today)
{
    Goals goals;
    std::string why;
    bool grouped = has_person && person_goals(store, p, today, goals, why);
    if (!has_person)
        why = "no person is set: nutrdb me --sex female|male --age YEARS ...";
    double kcal = 0;
    std::string no_energy;
    bool has_energy = has_person && person_energy(p, today, kcal, no_energy);
    std::vector<TargetRow> rows;
    if (grouped)
        for (const foodstore::LifeStage &s : store_life_stages(store.reference))
            if (s.name == goals.name)
                rows = target_rows(store, s.id);
    const char *share_names[SHARE_RANGES] = {"fat", "protein", "carbohydrate"};

    if (a.format == FORMAT_JSON) {
        nlohmann::json targets = nlohmann::json::array();
        for (const TargetRow &r : rows) {
            nlohmann::json t = {{"number", nullptr},
                                {"code", r.nutrient.code},
                                {"name", r.nutrient.name},
                                {"unit", r.nutrient.unit},
                                {"target", nullptr},
                                {"kind", nullptr},
                                {"upper_limit", nullptr},
                                {"upper_limit_kind", nullptr},
                                {"upper_limit_note", nullptr},
                                {"in_database", in_database(store, r.nutrient)},
                                {"source", r.source}};
            if (r.nutrient.number)
                t["number"] = r.nutrient.number;
            if (r.has_target) {
                t["target"] = r.target;
                t["kind"] = r.kind;
            }
            if (r.has_upper) {
                t["upper_limit"] = r.upper;
                t["upper_limit_kind"] = r.upper_kind;
                if (!r.upper_scope.empty())
                    t["upper_limit_note"] = r.upper_scope;
            }
            targets.push_back(t);
        }
        nlohmann::json shares = nullptr;
        if (grouped && goals.has_share_ranges) {
            shares = nlohmann::json::object();
            for (int i = 0; i < SHARE_RANGES; i++)
                shares[share_names[i]] = {goals.share_range[i][0], goals.share_range[i][1]};
        }
        nlohmann::json doc = {{"person", has_person ? person_json(p, today) : nlohmann::json(nullptr)},
                              {"group", grouped ? nlohmann::json(goals.name) : nlohmann::json(nullptr)},
                              {"energy_kcal", has_energy ? nlohmann::json(kcal) : nlohmann::json(nullptr)},
                              {"targets", targets},
                              {"energy_shares", shares}};
        if (!grouped)
            doc["no_targets"] = why;
        else if (!has_energy)
            doc["no_energy"] = no_energy;
        write_json(doc);
        return;
    }
    if (a.format == FORMAT_CSV) {
        Table t;
        t.columns = {{"number", false, false},           {"code", false, false},
                     {"nutrient", false, false},         {"unit", false, false},
                     {"target", false, false},           {"kind", false, false},
                     {"upper_limit", false, false},      {"upper_limit_kind", false, false},
                     {"upper_limit_note", false, false}, {"group", false, false},
                     {"source", false, false}};
        for (const TargetRow &r : rows)
            t.rows.push_back({r.nutrient.number ? std::to_string(r.nutrient.number) : "", r.nutrient.code,
                              r.nutrient.name, r.nutrient.unit, r.has_target ? csv_number(r.target) : "",
                              r.kind, r.has_upper ? csv_number(r.upper) : "", r.upper_kind, r.upper_scope,
                              goals.name, r.source});
        write_csv(t);
        return;
    }
    write_words("Person: " + (has_person ? person_text(p, today) : std::string("not set")));
    if (!grouped) {
        write_words("No targets: " + why);
        return;
    }
    write_words("Group: " + goals.name + " (Dietary Reference Intakes)");
    write_words(has_energy ? "Energy: " + show_amount(kcal) + " kcal a day (estimated energy requirement)"
                          : "Energy: unknown; " + no_energy);
    if (goals.has_share_ranges) {
        std::string line = "Energy shares:";
        for (int i = 0; i < SHARE_RANGES; i++) {
            char range[64];
            snprintf(range, sizeof range, " %s %g-%g%%", share_names[i], goals.share_range[i][0],
                     goals.share_range[i][1]);
            line += std::string(i ? "," : "") + range;
        }
        write_words(line);
    }
    write_line("");
    Table t;
    t.columns = {{"Nutrient", false, true}, {"Unit", false, false},        {"Target", true, false},
                 {"Kind", false, false},    {"Upper limit", true, false}, {"Source", false, true}};
    bool any_scope = false;
    for (const TargetRow &r : rows) {
        any_scope = any_scope || !r.upper_scope.empty();
        std::string upper = r.has_upper ? show_amount(r.upper) : "";
        if (r.has_upper && r.upper_kind != "UL")
            upper += " " + r.upper_kind;
        if (!r.upper_scope.empty())
            upper += " *";
        t.rows.push_back({r.nutrient.name + (in_database(store, r.nutrient) ? "" : " (not in this database)"),
                          r.nutrient.unit, r.has_target ? show_amount(r.target) : "", r.kind, upper,
                          r.source});
    }
    write_table(t, output_width());
    if (any_scope) {
        write_line("");
        for (const TargetRow &r : rows)
            if (!r.upper_scope.empty())
                write_words("* " + r.nutrient.name + ": the upper limit is of " + r.upper_scope +
                           " only; amounts in foods are never marked against it.");
    }
}

}  // namespace

void run_me(const std::vector<std::string> &args)
{
    std::vector<std::string> allowed(std::begin(person_options), std::end(person_options));
    allowed.push_back("format");
    Args a = parse_args("me", args, allowed);
    if (!a.words.empty())
        usage_error("me", "me takes options only, not \"" + a.words[0] + "\"");
    std::string today = diary::date_text(diary::today());
    Store store;
    open_store(store, database_dir());
    open_diary(store);
    Person person;
    bool has_person = read_person(store.personal, person);
    bool change = false;
    for (const char *name : person_options)
        change = change || a.values.count(name);
    if (!change) {
        show_person(store, person, has_person, a, today);
        close_store(store);
        return;
    }
    Person changed = changed_person(a, person, today);
    begin_change(store);
    // What another run set since the read stays, but for what this one says.
    Person now;
    if (read_person(store.personal, now))
        changed = changed_person(a, now, today);
    write_person(store.personal, changed);
    show_person(store, changed, true, a, today);
    commit_change_once_told(store, "The person is not changed.");
    close_store(store);
}
