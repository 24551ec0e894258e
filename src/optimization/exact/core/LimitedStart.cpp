#include "optimization/exact/core/LimitedStart.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace pelmora {

TWalkLimits WalkLimits(const TWeightLimits& limits, int32_t n)
{
    TWalkLimits walk;
    walk.Lower = Eigen::VectorXd::Zero(n);
    walk.Upper = Eigen::VectorXd::Ones(n);
    walk.Group.assign(std::size_t(n), -1);
    for (int32_t i = 0; i < n; ++i) {
        const std::size_t a = std::size_t(i);
        if (a < limits.Min.size())
            walk.Lower[i] = limits.Min[a];
        if (a < limits.Max.size())
            walk.Upper[i] = limits.Max[a];
        if (a < limits.Group.size())
            walk.Group[a] = limits.Group[a];
    }
    const std::size_t groups = limits.Groups.size();
    std::vector<double> lowest(groups, 0.0), highest(groups, 0.0);
    for (int32_t i = 0; i < n; ++i)
        if (const int32_t g = walk.Group[std::size_t(i)]; g >= 0) {
            lowest[std::size_t(g)] += walk.Lower[i];
            highest[std::size_t(g)] += walk.Upper[i];
        }
    const double infinity = std::numeric_limits<double>::infinity();
    for (std::size_t g = 0; g < groups; ++g) {
        walk.GroupLower.push_back(limits.Groups[g].Min > lowest[g] ? limits.Groups[g].Min : -infinity);
        walk.GroupUpper.push_back(limits.Groups[g].Max < highest[g] ? limits.Groups[g].Max : infinity);
    }
    return walk;
}

// The highest mean return within the limits is a linear programme, and with disjoint groups a
// greedy allocation solves it exactly, so no LP library is needed. Given the sum s_g that a group
// holds, the best return within the group is its members' lower limits plus the rest poured into
// its members in order of mean, each up to its upper limit: a fractional knapsack of equal
// weights. That best return is a concave, piecewise linear function of s_g whose slopes are the
// members' means in falling order. The whole problem is then to share the budget among concave
// functions (the groups, and each asset outside any group as a group of its own) with each share
// between the group's least and largest feasible sum; a group's least sum is forced, and every
// further unit of money is worth most where the marginal slope is highest. Since the slopes of
// each function only fall, handing out units in order of mean, each to an asset whose own and
// whose group's upper limit leave room, reaches the optimum: an exchange of any amount between
// two assets would move money from a higher marginal mean to a lower one or break a limit.
// The greedy allocation below solves it for any values, not only the means: the walk also uses it
// to check that a portfolio is optimal at some lambda (see TCriticalLine).
TBestWithinLimits BestWithinLimits(const TWalkLimits& limits, const std::vector<int32_t>& order)
{
    const int32_t n = int32_t(order.size());
    const std::size_t groups = limits.GroupLower.size();
    Eigen::VectorXd w = limits.Lower;
    std::vector<double> sum(groups, 0.0);
    for (int32_t i = 0; i < n; ++i)
        if (const int32_t g = limits.Group[std::size_t(i)]; g >= 0)
            sum[std::size_t(g)] += w[i];
    std::vector<char> atLower(groups, 0), atUpper(groups, 0);

    // A group's lower limit first, from its best members.
    for (std::size_t g = 0; g < groups; ++g) {
        if (!std::isfinite(limits.GroupLower[g]))
            continue;
        double need = limits.GroupLower[g] - sum[g];
        for (int32_t i : order) {
            if (!(need > 0.0))
                break;
            if (limits.Group[std::size_t(i)] != int32_t(g))
                continue;
            const double room = limits.Upper[i] - w[i];
            if (room <= need) {
                w[i] = limits.Upper[i];
                need -= room;
            } else {
                w[i] += need;
                need = 0.0;
            }
        }
        sum[g] = limits.GroupLower[g];
        atLower[g] = 1;
    }
    // Then the rest of the budget in order of mean. What rounding leaves of limits that add up
    // to 100 % is no money to hand out.
    double rest = 1.0 - w.sum();
    if (rest < 1e-14)
        rest = 0.0;
    for (int32_t i : order) {
        if (!(rest > 0.0))
            break;
        const int32_t g = limits.Group[std::size_t(i)];
        double room = limits.Upper[i] - w[i];
        bool groupBinds = false;
        if (g >= 0 && std::isfinite(limits.GroupUpper[std::size_t(g)])) {
            const double groupRoom = limits.GroupUpper[std::size_t(g)] - sum[std::size_t(g)];
            if (groupRoom <= room) {
                groupBinds = true;
                room = groupRoom;
            }
        }
        if (!(room > 0.0))
            continue;
        const double add = std::min(rest, room);
        const bool full = add == limits.Upper[i] - w[i];
        w[i] = full ? limits.Upper[i] : w[i] + add;
        rest = add == rest ? 0.0 : rest - add;
        if (g >= 0) {
            atLower[std::size_t(g)] = 0;
            sum[std::size_t(g)] += add;
            if (groupBinds && add == room) {
                atUpper[std::size_t(g)] = 1;
                sum[std::size_t(g)] = limits.GroupUpper[std::size_t(g)];
            }
        }
    }

    return {std::move(w), std::move(atLower), std::move(atUpper)};
}

TWalkStart HighestReturnStart(const TWalkLimits& limits, const Eigen::VectorXd& means, const Eigen::MatrixXd& cov)
{
    const int32_t n = int32_t(means.size());
    const std::size_t groups = limits.GroupLower.size();
    std::vector<int32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        if (means[a] != means[b])
            return means[a] > means[b];
        return cov(a, a) < cov(b, b);
    });
    TBestWithinLimits best = BestWithinLimits(limits, order);
    const Eigen::VectorXd& w = best.Weights;
    const std::vector<char>& atLower = best.GroupAtLower;
    const std::vector<char>& atUpper = best.GroupAtUpper;

    TWalkStart start;
    start.Side.assign(std::size_t(n), -1);
    std::vector<int32_t> freeMembers(groups, 0);
    for (int32_t i = 0; i < n; ++i) {
        if (w[i] >= limits.Upper[i] && limits.Upper[i] > limits.Lower[i]) {
            start.Side[std::size_t(i)] = 1;
        } else if (w[i] > limits.Lower[i]) {
            start.Free.push_back(i);
            if (const int32_t g = limits.Group[std::size_t(i)]; g >= 0)
                ++freeMembers[std::size_t(g)];
        }
    }
    start.GroupSide.assign(groups, 0);
    for (std::size_t g = 0; g < groups; ++g)
        if (freeMembers[g] > 0)
            start.GroupSide[g] = atUpper[g] ? 1 : atLower[g] ? -1 : 0;
    start.Weights = std::move(best.Weights);
    return start;
}

}  // namespace pelmora
