#include "optimization/core/FeasibleAreaSimulation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "model/FloatErrors.h"
#include "model/NumberFormat.h"
#include "optimization/chart/core/ChartGeometry.h"
#include "optimization/core/OptimumRefinement.h"
#include "optimization/core/PortfolioMath.h"
#include "optimization/core/WeightGenerators.h"

namespace pelmora {

namespace {

// Truncates a fractional cell coordinate toward zero and keeps it inside 0 ... last. Points
// beyond the edges come only from a covariance matrix that is not positive semi-definite; they
// are counted on the edge. NaN is an invalid operation.
inline int32_t CellIndex(double x, int32_t last)
{
    if (std::isnan(x))
        throw EInvalidOp();
    if (!(x > 0.0))
        return 0;
    if (x >= double(last))
        return last;
    return int32_t(x);
}

// The protected end of every run, also after an error.
void EndRun(TOptimizationRunState& state, TRunHost& host)
{
    state.SimulationRunning = false;
    host.SetButtonCaption("Start simulation");
    host.SetStatusText("");
    state.DensityMatrix.Release();
    std::vector<double>().swap(state.CurrentWeights);
    std::vector<int32_t>().swap(state.ExhaustiveCounts);
    host.CopyResultsToListView();
}

}  // namespace

TSimulationRun::TSimulationRun(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params,
                               TRunHost& host)
    : State(state), Group(group), Params(params), Host(host), FModel(group)
{
    host.SetButtonCaption("Stop simulation");

    int32_t width = 0, height = 0;
    host.GetImageSize(width, height);
    // An image without pixels fails in the chart bounds (division by zero), never in the matrix.
    width = std::max(width, 0);
    height = std::max(height, 0);
    LoadImageBasicParameters_Markowitz(state, group, width, height);

    state.DensityMatrix.Allocate(state.ChartMaxRow + 1, state.ChartMaxColumn + 1);
    const int32_t n = group.FCount;
    const std::size_t size = std::size_t(std::max(n, 0));
    state.CurrentWeights.assign(size, 0.0);
    state.ExhaustiveCounts.assign(size, 0);
    FitOptimumWeights(group);

    group.SharpeOptimum = -std::numeric_limits<double>::max();
    group.StdDevOptimum = std::numeric_limits<double>::max();

    FLastRefresh = host.TickCount();
    RfDaily = DailyRiskFreeRate(params);
    ChartType = host.ChartTypeCode();

    state.DensityMax = -2147483647;
    state.DensityMin = 2147483647;
    state.ExhaustiveSteps = 5;
    LoadExhaustiveWeights0(state);
    state.PortfoliosAnalyzed = 0;
    RefinementCounter = 0;
    FRunStart = host.TickCount();
}

void TSimulationRun::Turn()
{
    TOptimizationRunState& state = State;
    state.PortfoliosAnalyzed += 1;
    ++RefinementCounter;

    if (ChartType == ChartTypeExhaustive)
        LoadNextExhaustiveWeights(state);
    else if (ChartType == ChartTypeRandom)
        LoadRandomWeights1(state);

    // The arrays keep their size while the loop runs.
    const double* const w = state.CurrentWeights.data();
    const double ret = FModel.Return(w);
    const double sd = FSqrt(FModel.Variance(w));

    OfferStdDevCandidate(Group, sd, w);
    OfferSharpeCandidate(Group, FDiv(ret - RfDaily, sd), ret, sd, w);

    const int32_t row = CellIndex((1.0 - (ret - state.ChartMinY) * state.ChartInvRangeY) * double(state.ChartMaxRow),
                                  state.ChartMaxRow);
    const int32_t column = CellIndex(sd * state.ChartPixelsPerUnitX, state.ChartMaxColumn);
    CountPortfolio(state, row, column);

    if (RefinementCounter == RefinementInterval)
        Refine();
}

void TSimulationRun::Refine()
{
    RefinementCounter = 0;
    if (Refinement)
        Refinement(State, Group, Params);
    else
        TryToImproveOptimums0(State, Group, Params);
    State.PortfoliosAnalyzed += 2;
}

void TSimulationRun::RefreshIfDue()
{
    const uint32_t now = Host.TickCount();
    if (RefreshIsDue(now, FLastRefresh)) {
        Host.SetStatusText(SimulationStatusText(State.PortfoliosAnalyzed, uint32_t(now - FRunStart)));
        FLastRefresh = now;
        if (!State.ImageCopyInProgress)
            Host.CopyDensityMatrixToImage();
        Host.ProcessMessages();
    }
}

void TSimulationRun::DrawFinalPicture()
{
    while (State.ImageCopyInProgress)
        Host.ProcessMessages();
    Host.CopyDensityMatrixToImage();
}

void RunSequentialTurns(TSimulationRun& run)
{
    do {
        run.Turn();
        run.RefreshIfDue();
        run.Host.AfterTurn();
    } while (run.State.SimulationRunning);
}

void RunSimulation(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params, TRunHost& host,
                   const std::function<void(TSimulationRun&)>& loop)
{
    if (state.SimulationRunning)
        return;
    state.SimulationRunning = true;
    try {
        TSimulationRun run(state, group, params, host);
        loop(run);
        run.DrawFinalPicture();
    } catch (...) {
        EndRun(state, host);
        throw;
    }
    EndRun(state, host);
}

std::string SimulationStatusText(int64_t portfoliosAnalyzed, uint32_t elapsedMilliseconds)
{
    const double portfolios = double(portfoliosAnalyzed);
    const double perSecond = FDiv(portfolios, double(elapsedMilliseconds) / 1000.0);
    return Format("%.0n portfolios analyzed (%.0n per second)", {portfolios, perSecond});
}

void FeasibleArea_Markowitz_DrawingSequence(TOptimizationRunState& state, TAssetGroup& group, const TParameters& params,
                                            TRunHost& host)
{
    RunSimulation(state, group, params, host, RunSequentialTurns);
}

}  // namespace pelmora
