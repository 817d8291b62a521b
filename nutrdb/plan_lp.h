// The linear program of a day's plan, solved by GLPK's simplex method:
// a column for each food's grams within its bounds, a row for each bound
// of a nutrient's sum, and a cost per gram to make least.
#ifndef NUTRDB_PLAN_LP_H
#define NUTRDB_PLAN_LP_H

#include <string>
#include <utility>
#include <vector>

struct LpRow {
    bool has_low = false, has_high = false;
    double low = 0, high = 0;
    std::vector<std::pair<int, double>> terms;   // column, coefficient
};

struct LinearProgram {
    std::vector<double> low, high, cost;   // a column's bounds and its cost
    std::vector<LpRow> rows;
};

enum LpOutcome { LP_SOLVED, LP_INFEASIBLE, LP_FAILED };

// A program kept in the solver, so that one solved again after a change
// of its rows' bounds starts from the last solution's basis.
class LpSolver {
public:
    explicit LpSolver(const LinearProgram &lp);
    ~LpSolver();
    LpSolver(const LpSolver &) = delete;
    LpSolver &operator=(const LpSolver &) = delete;
    // The least-cost values of the columns in x.
    LpOutcome solve(std::vector<double> &x);
    void set_row_bounds(size_t row, const LpRow &bounds);

private:
    struct glp_prob *problem_;
    bool solved_ = false;
};

// The program relaxed: each bound of a row may be missed, at a cost of
// 1/scale[row] per unit missed, so that it always has a solution, the one
// that misses the bounds least.  below[r] is what row r falls short of
// its low bound by, above[r] what it goes past its high bound by.
LpOutcome solve_elastic(const LinearProgram &lp, const std::vector<double> &scale,
                        std::vector<double> &x, std::vector<double> &below,
                        std::vector<double> &above);

// The program in CPLEX LP format, as glpsol --lp reads it; false when it
// can't be written out (GLPK writes only to files).
bool lp_text(const LinearProgram &lp, std::string &text);

#endif
