#include "optimization/exact/core/CriticalLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmora {

namespace {

// A pivot of the factor below this share of its diagonal element means that the held assets'
// covariances are singular to working precision; the walk cannot tell their weights apart.
constexpr double SingularPivot = 1e-14;

// The factor is rebuilt from S_FF after this many joins and leaves, so that the rounding errors of
// the updates cannot pile up over a long walk.
constexpr int32_t UpdatesBeforeRefactor = 128;

const char* const SingularFaceMessage =
    "The exact frontier cannot be computed: the covariances of the assets it holds are singular to "
    "working precision.";

}  // namespace

TCriticalLine::TCriticalLine(const Eigen::MatrixXd& cov, const Eigen::VectorXd& means, double rho)
    : FCov(cov), FMeans(means), FRho(rho), FN(int32_t(means.size())), FIsFree(std::size_t(FN), 0)
{}

// x := (S_FF + rho 11')^-1 x, column by column (as vectors: Eigen's solve for a block of
// right-hand sides repacks the factor every time, which costs more than it saves for two).
void TCriticalLine::Solve(Eigen::Ref<Eigen::MatrixXd> x) const
{
    const Eigen::Index k = Eigen::Index(FFree.size());
    const auto L = FL.topLeftCorner(k, k);
    for (Eigen::Index c = 0; c < x.cols(); ++c) {
        auto column = x.col(c);
        L.triangularView<Eigen::Lower>().solveInPlace(column);
        L.transpose().triangularView<Eigen::Upper>().solveInPlace(column);
    }
}

void TCriticalLine::Refactor()
{
    const Eigen::Index k = Eigen::Index(FFree.size());
    Eigen::MatrixXd m = FS.topLeftCorner(k, k);
    m.array() += FRho;
    const Eigen::LLT<Eigen::MatrixXd> llt(m);
    if (llt.info() != Eigen::Success)
        throw ECriticalLine(SingularFaceMessage);
    FL.topLeftCorner(k, k) = llt.matrixL();
    for (Eigen::Index p = 0; p < k; ++p)
        if (!(FL(p, p) * FL(p, p) > SingularPivot * m(p, p)))
            throw ECriticalLine(SingularFaceMessage);
    FUpdates = 0;
}

void TCriticalLine::Join(int32_t asset)
{
    const Eigen::Index k = Eigen::Index(FFree.size());
    if (k == FL.rows()) {
        // Room for more held assets; the frontier rarely holds more than a fraction of them.
        const Eigen::Index room = std::min<Eigen::Index>(std::max<Eigen::Index>(2 * k, 32), FN);
        FL.conservativeResize(room, room);
        FS.conservativeResize(room, room);
    }
    Eigen::VectorXd column(k);
    for (Eigen::Index p = 0; p < k; ++p) {
        const double s = FCov(FFree[std::size_t(p)], asset);
        FS(p, k) = s;
        FS(k, p) = s;
        column[p] = s + FRho;
    }
    FS(k, k) = FCov(asset, asset);
    FFree.push_back(asset);
    FIsFree[std::size_t(asset)] = 1;

    // The new last row of the factor: L l = column, then the pivot what is left of the diagonal.
    FL.topLeftCorner(k, k).triangularView<Eigen::Lower>().solveInPlace(column);
    const double diagonal = FCov(asset, asset) + FRho;
    const double pivot = diagonal - column.squaredNorm();
    if (pivot > SingularPivot * diagonal && ++FUpdates < UpdatesBeforeRefactor) {
        FL.row(k).head(k) = column.transpose();
        FL(k, k) = std::sqrt(pivot);
    } else {
        Refactor();
    }
}

void TCriticalLine::Leave(int32_t position)
{
    const Eigen::Index k = Eigen::Index(FFree.size());
    const Eigen::Index p = position;
    const Eigen::Index m = k - 1 - p;  // held assets after the one leaving

    // Without row and column p the factor has a spike below the diagonal: the rows after p keep
    // their entries in column p. Those entries x are folded into the trailing block, whose
    // product then gains x x' (a rank-one update by plane rotations).
    Eigen::VectorXd x = FL.col(p).segment(p + 1, m);
    for (Eigen::Index c = 0; c < p; ++c)
        for (Eigen::Index r = p; r < k - 1; ++r)
            FL(r, c) = FL(r + 1, c);
    for (Eigen::Index c = 0; c < m; ++c)
        for (Eigen::Index r = c; r < m; ++r)
            FL(p + r, p + c) = FL(p + 1 + r, p + 1 + c);
    for (Eigen::Index c = 0; c < m; ++c) {
        const double diagonal = FL(p + c, p + c);
        const double r = std::hypot(diagonal, x[c]);
        const double cosine = r / diagonal;
        const double sine = x[c] / diagonal;
        FL(p + c, p + c) = r;
        for (Eigen::Index row = c + 1; row < m; ++row) {
            const double v = (FL(p + row, p + c) + sine * x[row]) / cosine;
            x[row] = cosine * x[row] - sine * v;
            FL(p + row, p + c) = v;
        }
    }

    for (Eigen::Index c = 0; c < k; ++c)
        for (Eigen::Index r = p; r < k - 1; ++r)
            FS(r, c) = FS(r + 1, c);
    for (Eigen::Index c = p; c < k - 1; ++c)
        for (Eigen::Index r = 0; r < k - 1; ++r)
            FS(r, c) = FS(r, c + 1);

    FIsFree[std::size_t(FFree[std::size_t(p)])] = 0;
    FFree.erase(FFree.begin() + p);
    if (++FUpdates >= UpdatesBeforeRefactor)
        Refactor();
}

void TCriticalLine::SolveFace()
{
    // Both systems at once, [1 mu_F] against the factor, so that the factor and S_FF are read
    // once per step for the two of them.
    const Eigen::Index k = Eigen::Index(FFree.size());
    Eigen::MatrixXd rhs(k, 2);
    for (Eigen::Index p = 0; p < k; ++p) {
        rhs(p, 0) = 0.0;
        rhs(p, 1) = FMeans[FFree[std::size_t(p)]];
    }
    Eigen::MatrixXd x(k, 2);
    x.col(0).setOnes();
    x.col(1) = rhs.col(1);
    Solve(x);
    FU = x.col(0);
    FSumU = FU.sum();
    const double ratio = x.col(1).sum() / FSumU;
    x.col(0) /= FSumU;
    x.col(1) -= ratio * FU;
    double gamma[2] = {1.0 / FSumU - FRho, -ratio};
    const double sums[2] = {1.0, 0.0};

    // One step of iterative refinement of S_FF x - gamma 1 = rhs, 1'x = sum: the residual against
    // S itself, the correction (dx, dgamma) through the factor of S_FF + rho 11', where it solves
    // (S_FF + rho 11') dx - (dgamma + rho r) 1 = residual with r the residual of the sum.
    Eigen::MatrixXd residual = rhs;
    residual.col(0).array() += gamma[0];
    residual.col(1).array() += gamma[1];
    {
        // residual -= S_FF x, one sweep over S_FF for both columns.
        double* __restrict r0 = residual.col(0).data();
        double* __restrict r1 = residual.col(1).data();
        for (Eigen::Index c = 0; c < k; ++c) {
            const double* __restrict s = FS.col(c).data();
            const double x0 = x(c, 0), x1 = x(c, 1);
            for (Eigen::Index row = 0; row < k; ++row) {
                r0[row] -= s[row] * x0;
                r1[row] -= s[row] * x1;
            }
        }
    }
    const double sumResidual[2] = {sums[0] - x.col(0).sum(), sums[1] - x.col(1).sum()};
    Solve(residual);
    for (Eigen::Index c = 0; c < 2; ++c) {
        const double y = (sumResidual[c] - residual.col(c).sum()) / FSumU;
        x.col(c) += residual.col(c) + y * FU;
        gamma[c] += y - FRho * sumResidual[c];
    }
    FAlpha = x.col(0);
    FBeta = x.col(1);
    FGammaA = gamma[0];
    FGammaB = gamma[1];

    // With the asset without variance held, the least-variance portfolio of the face is that
    // asset alone, exactly: rounding must not leave traces of the others, for each trace would
    // be a turning point of its own on the way to lambda = 0.
    const auto riskless = std::find_if(FFree.begin(), FFree.end(), [&](int32_t a) { return FCov(a, a) == 0.0; });
    if (riskless != FFree.end()) {
        FAlpha.setZero();
        FAlpha[riskless - FFree.begin()] = 1.0;
        FGammaA = 0.0;
    }
}

// S(:, F) alpha and S(:, F) beta over all assets, four columns of S at a time: this sweep over
// n x k numbers is the largest cost of a step.
void TCriticalLine::Products()
{
    FSAlpha.setZero(FN);
    FSBeta.setZero(FN);
    double* __restrict sa = FSAlpha.data();
    double* __restrict sb = FSBeta.data();
    const std::size_t k = FFree.size();
    std::size_t p = 0;
    for (; p + 4 <= k; p += 4) {
        const double* __restrict c0 = FCov.col(FFree[p]).data();
        const double* __restrict c1 = FCov.col(FFree[p + 1]).data();
        const double* __restrict c2 = FCov.col(FFree[p + 2]).data();
        const double* __restrict c3 = FCov.col(FFree[p + 3]).data();
        const double a0 = FAlpha[Eigen::Index(p)], a1 = FAlpha[Eigen::Index(p + 1)];
        const double a2 = FAlpha[Eigen::Index(p + 2)], a3 = FAlpha[Eigen::Index(p + 3)];
        const double b0 = FBeta[Eigen::Index(p)], b1 = FBeta[Eigen::Index(p + 1)];
        const double b2 = FBeta[Eigen::Index(p + 2)], b3 = FBeta[Eigen::Index(p + 3)];
        for (int32_t i = 0; i < FN; ++i) {
            sa[i] += (a0 * c0[i] + a1 * c1[i]) + (a2 * c2[i] + a3 * c3[i]);
            sb[i] += (b0 * c0[i] + b1 * c1[i]) + (b2 * c2[i] + b3 * c3[i]);
        }
    }
    for (; p < k; ++p) {
        const double* __restrict c = FCov.col(FFree[p]).data();
        const double a = FAlpha[Eigen::Index(p)];
        const double b = FBeta[Eigen::Index(p)];
        for (int32_t i = 0; i < FN; ++i) {
            sa[i] += a * c[i];
            sb[i] += b * c[i];
        }
    }
}

std::vector<TCriticalPoint> TCriticalLine::Walk(const std::vector<int32_t>& start)
{
    for (int32_t asset : start)
        Join(asset);

    std::vector<TCriticalPoint> points;
    Eigen::VectorXd previousSw;  // S w of the last point
    auto emit = [&](double lambda, int32_t zeroPosition) {
        const Eigen::Index k = Eigen::Index(FFree.size());
        Eigen::VectorXd w = FAlpha + lambda * FBeta;
        if (zeroPosition >= 0)
            w[zeroPosition] = 0.0;
        w = w.cwiseMax(0.0);
        const double sum = w.sum();
        w /= sum;
        Eigen::VectorXd sw = (FSAlpha + lambda * FSBeta) / sum;

        TCriticalPoint point;
        point.Lambda = lambda;
        point.Weights = Eigen::VectorXd::Zero(FN);
        double variance = 0.0;
        for (Eigen::Index p = 0; p < k; ++p) {
            const int32_t asset = FFree[std::size_t(p)];
            point.Weights[asset] = w[p];
            variance += w[p] * sw[asset];
        }
        point.Variance = std::max(variance, 0.0);
        if (!points.empty()) {
            const Eigen::VectorXd d = point.Weights - points.back().Weights;
            point.SegmentSlope = d.dot(previousSw);
            point.SegmentCurvature = std::max(d.dot(sw - previousSw), 0.0);
        }
        previousSw = std::move(sw);
        points.push_back(std::move(point));
    };

    double lambdaNow = std::numeric_limits<double>::infinity();
    int32_t justJoined = -1;
    int32_t justLeft = -1;
    // Every turning point changes the held set by one asset and a set never comes back on the way
    // down, so a walk far longer than this has met a cycle of rounding errors.
    const int64_t maxSteps = 50 * int64_t(FN) + 100;
    for (int64_t step = 0;; ++step) {
        if (step > maxSteps)
            throw ECriticalLine(
                "The exact frontier cannot be computed: the critical line algorithm did not "
                "reach the minimum-variance portfolio.");
        SolveFace();
        Products();

        // The next turning point: the largest lambda below the current one at which a held
        // weight falls to 0 or an outside asset's eta falls to 0. An event that rounding puts
        // above the current lambda is due now. The asset that has just changed sides is not
        // considered again at once: its weight or its eta is 0 only by construction.
        double next = 0.0;
        int32_t leavePosition = -1;
        int32_t joinAsset = -1;
        const int32_t k = int32_t(FFree.size());
        for (int32_t p = 0; p < k; ++p) {
            if (FFree[std::size_t(p)] == justJoined || !(FBeta[p] > 0.0))
                continue;
            const double lambda = std::min(-FAlpha[p] / FBeta[p], lambdaNow);
            if (lambda > next) {
                next = lambda;
                leavePosition = p;
                joinAsset = -1;
            }
        }
        for (int32_t j = 0; j < FN; ++j) {
            if (FIsFree[std::size_t(j)] || j == justLeft)
                continue;
            const double slope = FSBeta[j] - FMeans[j] - FGammaB;
            if (!(slope > 0.0))
                continue;
            const double lambda = std::min(-(FSAlpha[j] - FGammaA) / slope, lambdaNow);
            if (lambda > next) {
                next = lambda;
                joinAsset = j;
                leavePosition = -1;
            }
        }

        const bool last = leavePosition < 0 && joinAsset < 0;
        // Several events at the same lambda are one turning point.
        if (last || next < lambdaNow)
            emit(next, leavePosition);
        if (last)
            break;
        if (leavePosition >= 0) {
            justLeft = FFree[std::size_t(leavePosition)];
            justJoined = -1;
            Leave(leavePosition);
        } else {
            justJoined = joinAsset;
            justLeft = -1;
            Join(joinAsset);
        }
        lambdaNow = next;
    }
    return points;
}

}  // namespace pelmora
