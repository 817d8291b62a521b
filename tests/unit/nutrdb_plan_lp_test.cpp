// The linear programs of plan on problems small enough to solve by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plan_lp.h"

namespace {

LpRow at_least(double low, std::vector<std::pair<int, double>> terms)
{
    LpRow r;
    r.has_low = true;
    r.low = low;
    r.terms = std::move(terms);
    return r;
}

LpRow at_most(double high, std::vector<std::pair<int, double>> terms)
{
    LpRow r;
    r.has_high = true;
    r.high = high;
    r.terms = std::move(terms);
    return r;
}

// Least x + y with x + 2y >= 4 and 3x + y >= 6: the corners are (0, 6),
// (1.6, 1.2) and (4, 0), and the middle one costs least, 2.8.  With
// x + 2y >= 6 the middle corner moves to (1.2, 2.4).
TEST(PlanLp, TheLeastCostCornerAndAgainAfterABoundMoves)
{
    LinearProgram lp;
    lp.low = {0, 0};
    lp.high = {10, 10};
    lp.cost = {1, 1};
    lp.rows = {at_least(4, {{0, 1}, {1, 2}}), at_least(6, {{0, 3}, {1, 1}})};
    LpSolver solver(lp);
    std::vector<double> x;
    ASSERT_EQ(solver.solve(x), LP_SOLVED);
    ASSERT_EQ(x.size(), 2u);
    EXPECT_NEAR(x[0], 1.6, 1e-9);
    EXPECT_NEAR(x[1], 1.2, 1e-9);

    solver.set_row_bounds(0, at_least(6, {}));
    ASSERT_EQ(solver.solve(x), LP_SOLVED);
    EXPECT_NEAR(x[0], 1.2, 1e-9);
    EXPECT_NEAR(x[1], 2.4, 1e-9);

    // A column's bounds hold: with x at least 3, y makes up the rest of
    // 3x + y >= 6 and x + 2y >= 6: y = 1.5.
    lp.low[0] = 3;
    lp.rows[0] = at_least(6, {{0, 1}, {1, 2}});
    LpSolver bounded(lp);
    ASSERT_EQ(bounded.solve(x), LP_SOLVED);
    EXPECT_NEAR(x[0], 3, 1e-9);
    EXPECT_NEAR(x[1], 1.5, 1e-9);
}

// x is at most 1 and must be at least 3: no solution.  The elastic form
// takes x = 1 and misses by 2.  With x at most 2 (a miss costing 1/2 per
// unit) and at least 5 (1/10 per unit) it misses the second by 3 at x = 2,
// which costs 0.3, not the first by 3 at x = 5, which costs 1.5.
TEST(PlanLp, WithoutASolutionTheElasticFormMissesTheBoundsLeast)
{
    LinearProgram lp;
    lp.low = {0};
    lp.high = {1};
    lp.cost = {1};
    lp.rows = {at_least(3, {{0, 1}})};
    std::vector<double> x, below, above;
    LpSolver solver(lp);
    EXPECT_EQ(solver.solve(x), LP_INFEASIBLE);
    ASSERT_EQ(solve_elastic(lp, {3}, x, below, above), LP_SOLVED);
    EXPECT_NEAR(x[0], 1, 1e-9);
    EXPECT_NEAR(below[0], 2, 1e-9);
    EXPECT_NEAR(above[0], 0, 1e-9);

    lp.high = {10};
    lp.rows = {at_most(2, {{0, 1}}), at_least(5, {{0, 1}})};
    ASSERT_EQ(solve_elastic(lp, {2, 10}, x, below, above), LP_SOLVED);
    EXPECT_NEAR(x[0], 2, 1e-9);
    EXPECT_NEAR(above[0], 0, 1e-9);
    EXPECT_NEAR(below[1], 3, 1e-9);
    ASSERT_EQ(solve_elastic(lp, {10, 2}, x, below, above), LP_SOLVED);
    EXPECT_NEAR(x[0], 5, 1e-9);
    EXPECT_NEAR(above[0], 3, 1e-9);
    EXPECT_NEAR(below[1], 0, 1e-9);
}

TEST(PlanLp, TheProgramIsWrittenAsGlpsolReadsIt)
{
    LinearProgram lp;
    lp.low = {0, 0};
    lp.high = {10, 10};
    lp.cost = {1, 1};
    lp.rows = {at_least(4, {{0, 1}, {1, 2}})};
    std::string text;
    ASSERT_TRUE(lp_text(lp, text));
    EXPECT_NE(text.find("Minimize"), std::string::npos) << text;
    EXPECT_NE(text.find(">= 4"), std::string::npos) << text;
}

}  // namespace
