#include "plan_lp.h"

#include <glpk.h>

#include <unistd.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// In the elastic form a bound missed by all of its figure costs 1, and
// the columns' own costs count for so little beside it that they only
// choose among the solutions that miss the bounds least.
constexpr double ELASTIC_COST_SHARE = 1e-6;

using Problem = std::unique_ptr<glp_prob, void (*)(glp_prob *)>;

int bound_type(bool has_low, bool has_high, double low, double high)
{
    if (has_low && has_high)
        return low == high ? GLP_FX : GLP_DB;
    return has_low ? GLP_LO : has_high ? GLP_UP : GLP_FR;
}

// The program in GLPK's terms, with extra columns of the elastic form:
// for each row an amount missed below its low bound and one above its
// high bound.
Problem problem_of(const LinearProgram &lp, const std::vector<double> *scale)
{
    Problem p(glp_create_prob(), glp_delete_prob);
    glp_set_obj_dir(p.get(), GLP_MIN);
    int columns = static_cast<int>(lp.cost.size());
    int rows = static_cast<int>(lp.rows.size());
    glp_add_cols(p.get(), columns + (scale ? 2 * rows : 0));
    for (int j = 0; j < columns; j++) {
        glp_set_col_bnds(p.get(), j + 1, bound_type(true, true, lp.low[j], lp.high[j]), lp.low[j], lp.high[j]);
        glp_set_obj_coef(p.get(), j + 1, scale ? ELASTIC_COST_SHARE * lp.cost[j] : lp.cost[j]);
    }
    if (rows == 0)
        return p;
    glp_add_rows(p.get(), rows);
    std::vector<int> ia = {0}, ja = {0};
    std::vector<double> ar = {0.0};
    for (int i = 0; i < rows; i++) {
        const LpRow &r = lp.rows[i];
        glp_set_row_bnds(p.get(), i + 1, bound_type(r.has_low, r.has_high, r.low, r.high), r.low, r.high);
        for (const auto &t : r.terms) {
            assert(t.first >= 0 && t.first < columns);
            ia.push_back(i + 1);
            ja.push_back(t.first + 1);
            ar.push_back(t.second);
        }
        if (scale) {
            int below = columns + 2 * i + 1, above = below + 1;
            for (int j : {below, above}) {
                glp_set_col_bnds(p.get(), j, GLP_LO, 0.0, 0.0);
                glp_set_obj_coef(p.get(), j, 1.0 / (*scale)[i]);
            }
            ia.push_back(i + 1), ja.push_back(below), ar.push_back(1.0);
            ia.push_back(i + 1), ja.push_back(above), ar.push_back(-1.0);
        }
    }
    glp_load_matrix(p.get(), static_cast<int>(ia.size()) - 1, ia.data(), ja.data(), ar.data());
    return p;
}

// The simplex method on the rows scaled.  A first solve goes through
// the presolver, which tells at once of a program without a solution; a
// solve again starts from the basis of the last, which a change of bounds
// leaves dual feasible, so the dual simplex method takes it on in a few
// steps.
LpOutcome simplex(glp_prob *p, bool again)
{
    glp_term_out(GLP_OFF);
    glp_smcp parm;
    glp_init_smcp(&parm);
    parm.msg_lev = GLP_MSG_OFF;
    if (again) {
        parm.meth = GLP_DUALP;
    } else {
        glp_scale_prob(p, GLP_SF_AUTO);
        parm.presolve = GLP_ON;
    }
    int ret = glp_simplex(p, &parm);
    if (ret == GLP_ENOPFS || ret == GLP_ENODFS)
        return LP_INFEASIBLE;
    if (ret != 0)
        return LP_FAILED;
    int status = glp_get_status(p);
    if (status == GLP_OPT)
        return LP_SOLVED;
    return status == GLP_NOFEAS || status == GLP_INFEAS ? LP_INFEASIBLE : LP_FAILED;
}

}  // namespace

LpSolver::LpSolver(const LinearProgram &lp) : problem_(problem_of(lp, nullptr).release()) {}

LpSolver::~LpSolver()
{
    glp_delete_prob(problem_);
}

LpOutcome LpSolver::solve(std::vector<double> &x)
{
    LpOutcome outcome = simplex(problem_, solved_);
    solved_ = outcome == LP_SOLVED;
    x.assign(static_cast<size_t>(glp_get_num_cols(problem_)), 0.0);
    if (outcome == LP_SOLVED)
        for (size_t j = 0; j < x.size(); j++)
            x[j] = glp_get_col_prim(problem_, static_cast<int>(j) + 1);
    return outcome;
}

void LpSolver::set_row_bounds(size_t row, const LpRow &r)
{
    glp_set_row_bnds(problem_, static_cast<int>(row) + 1, bound_type(r.has_low, r.has_high, r.low, r.high),
                     r.low, r.high);
}

LpOutcome solve_elastic(const LinearProgram &lp, const std::vector<double> &scale,
                        std::vector<double> &x, std::vector<double> &below,
                        std::vector<double> &above)
{
    assert(scale.size() == lp.rows.size());
    Problem p = problem_of(lp, &scale);
    LpOutcome outcome = simplex(p.get(), false);
    int columns = static_cast<int>(lp.cost.size());
    x.assign(lp.cost.size(), 0.0);
    below.assign(lp.rows.size(), 0.0);
    above.assign(lp.rows.size(), 0.0);
    if (outcome != LP_SOLVED)
        return outcome;
    for (int j = 0; j < columns; j++)
        x[j] = glp_get_col_prim(p.get(), j + 1);
    for (size_t i = 0; i < lp.rows.size(); i++) {
        int j = columns + 2 * static_cast<int>(i) + 1;
        below[i] = glp_get_col_prim(p.get(), j);
        above[i] = glp_get_col_prim(p.get(), j + 1);
    }
    return outcome;
}

bool lp_text(const LinearProgram &lp, std::string &text)
{
    // GLPK writes only to a file by its name: one in a directory of this
    // run's own, so that no file another user names is followed.
    const char *tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/nutrdb-lp-XXXXXX";
    if (!mkdtemp(&dir[0]))
        return false;
    std::string file = dir + "/plan.lp";
    Problem p = problem_of(lp, nullptr);
    glp_term_out(GLP_OFF);
    bool written = glp_write_lp(p.get(), nullptr, file.c_str()) == 0;
    text.clear();
    if (written) {
        FILE *f = fopen(file.c_str(), "rb");
        written = f != nullptr;
        char block[65536];
        size_t n;
        while (f && (n = fread(block, 1, sizeof block, f)) > 0)
            text.append(block, n);
        if (f && (ferror(f) || fclose(f) != 0))
            written = false;
    }
    unlink(file.c_str());
    rmdir(dir.c_str());
    return written;
}
