#include "optimization/exact/core/FreeSet.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

namespace {

// A pivot of the factor below this share of its diagonal element means that the held assets'
// covariances are singular to working precision; the walk cannot tell their weights apart.
constexpr double SingularPivot = 1e-14;

// The least number of joins and leaves between two full factorisations; beyond it the set's size.
constexpr int32_t UpdatesBeforeRefactor = 128;

// Joins and leaves between two fresh computations of the tracked solutions, and how far (as a
// share of their largest element) the updated ones may have drifted from the fresh ones before
// the factor is computed afresh as well.
constexpr int32_t RefreshEvery = 32;
constexpr double TrackedDrift = 1e-11;

const char* const SingularFaceMessage =
    "The exact frontier cannot be computed: the covariances of the assets it holds are singular to "
    "working precision.";

// out (rows x C) := A (rows x k, column-major with the given stride) x (k x C), in one pass over A,
// four of its columns at a time. (A general product would first copy A into blocks, which for
// one or two columns costs more than the product itself.)
template <int C>
void TimesColumns(const double* a, Eigen::Index stride, Eigen::Index rows, Eigen::Index k, const Eigen::MatrixXd& x,
                  Eigen::MatrixXd& out)
{
    out.setZero(rows, C);
    double* __restrict o[C];
    for (int j = 0; j < C; ++j)
        o[j] = out.col(j).data();
    Eigen::Index c = 0;
    for (; c + 4 <= k; c += 4) {
        const double* __restrict c0 = a + c * stride;
        const double* __restrict c1 = c0 + stride;
        const double* __restrict c2 = c1 + stride;
        const double* __restrict c3 = c2 + stride;
        double a0[C], a1[C], a2[C], a3[C];
        for (int j = 0; j < C; ++j) {
            a0[j] = x(c, j);
            a1[j] = x(c + 1, j);
            a2[j] = x(c + 2, j);
            a3[j] = x(c + 3, j);
        }
        for (Eigen::Index i = 0; i < rows; ++i)
            for (int j = 0; j < C; ++j)
                o[j][i] += (a0[j] * c0[i] + a1[j] * c1[i]) + (a2[j] * c2[i] + a3[j] * c3[i]);
    }
    for (; c < k; ++c) {
        const double* __restrict column = a + c * stride;
        double a0[C];
        for (int j = 0; j < C; ++j)
            a0[j] = x(c, j);
        for (Eigen::Index i = 0; i < rows; ++i)
            for (int j = 0; j < C; ++j)
                o[j][i] += a0[j] * column[i];
    }
}

}  // namespace

TFreeSet::TFreeSet(const Eigen::MatrixXd& cov, double rho)
    : FCov(cov), FRho(rho), FN(int32_t(cov.rows())), FOrdered(cov), FPos(std::size_t(FN)), FAt(std::size_t(FN))
{
    for (int32_t i = 0; i < FN; ++i)
        FPos[std::size_t(i)] = FAt[std::size_t(i)] = i;
}

void TFreeSet::Swap(int32_t a, int32_t b)
{
    if (a == b)
        return;
    FOrdered.row(a).swap(FOrdered.row(b));
    FOrdered.col(a).swap(FOrdered.col(b));
    std::swap(FAt[std::size_t(a)], FAt[std::size_t(b)]);
    FPos[std::size_t(FAt[std::size_t(a)])] = a;
    FPos[std::size_t(FAt[std::size_t(b)])] = b;
}

// Column by column, as vectors: Eigen's solve for a block of right-hand sides repacks the factor
// every time, which costs more than it saves for a few.
void TFreeSet::Solve(Eigen::Ref<Eigen::MatrixXd> x) const
{
    const Eigen::Index k = Eigen::Index(FFree.size());
    const auto L = FL.topLeftCorner(k, k);
    for (Eigen::Index c = 0; c < x.cols(); ++c) {
        auto column = x.col(c);
        L.triangularView<Eigen::Lower>().solveInPlace(column);
        L.transpose().triangularView<Eigen::Upper>().solveInPlace(column);
    }
}

void TFreeSet::TimesHeld(const Eigen::MatrixXd& x, Eigen::MatrixXd& out) const
{
    const Eigen::Index k = Eigen::Index(FFree.size());
    FScratch.resize(k, x.cols());
    for (Eigen::Index p = 0; p < k; ++p)
        FScratch.row(FPos[std::size_t(FFree[std::size_t(p)])]) = x.row(p);
    TimesColumns<2>(FOrdered.data(), FN, k, k, FScratch, FScratchOut);
    out.resize(k, x.cols());
    for (Eigen::Index p = 0; p < k; ++p)
        out.row(p) = FScratchOut.row(FPos[std::size_t(FFree[std::size_t(p)])]);
}

void TFreeSet::TimesOutside(const Eigen::MatrixXd& x, Eigen::MatrixXd& out) const
{
    const Eigen::Index k = Eigen::Index(FFree.size());
    const Eigen::Index rest = FN - k;
    FScratch.resize(k, x.cols());
    for (Eigen::Index p = 0; p < k; ++p)
        FScratch.row(FPos[std::size_t(FFree[std::size_t(p)])]) = x.row(p);
    TimesColumns<2>(FOrdered.data() + k, FN, rest, k, FScratch, FScratchOut);
    for (Eigen::Index r = 0; r < rest; ++r)
        out.row(FAt[std::size_t(k + r)]) = FScratchOut.row(r);
}

void TFreeSet::Refactor()
{
    const Eigen::Index k = Eigen::Index(FFree.size());
    Eigen::MatrixXd m(k, k);
    for (Eigen::Index c = 0; c < k; ++c)
        for (Eigen::Index r = 0; r < k; ++r)
            m(r, c) = FCov(FFree[std::size_t(r)], FFree[std::size_t(c)]) + FRho;
    const Eigen::LLT<Eigen::MatrixXd> llt(m);
    if (llt.info() != Eigen::Success)
        throw ECriticalLine(SingularFaceMessage);
    FL.topLeftCorner(k, k) = llt.matrixL();
    for (Eigen::Index p = 0; p < k; ++p)
        if (!(FL(p, p) * FL(p, p) > SingularPivot * m(p, p)))
            throw ECriticalLine(SingularFaceMessage);
    FUpdates = 0;
    if (FTracking)
        RefreshTracked();
}

void TFreeSet::Track(const Eigen::MatrixXd& perAsset)
{
    FTracking = true;
    FRight = perAsset;
    FP = Eigen::MatrixXd::Zero(FN, 2);
    RefreshTracked();
}

void TFreeSet::TimesOutsideOne(const Eigen::VectorXd& x, Eigen::Index from, Eigen::VectorXd& out) const
{
    const Eigen::Index k = x.size();  // the first k held assets
    FScratch.resize(k, 1);
    for (Eigen::Index p = 0; p < k; ++p)
        FScratch(FPos[std::size_t(FFree[std::size_t(p)])], 0) = x[p];
    TimesColumns<1>(FOrdered.data() + from, FN, FN - from, k, FScratch, FScratchOut);
    out = FScratchOut.col(0);
}

void TFreeSet::RefreshTracked()
{
    const Eigen::Index k = Eigen::Index(FFree.size());
    Eigen::MatrixXd y(k, 2);
    for (Eigen::Index p = 0; p < k; ++p)
        y.row(p) = FRight.row(FFree[std::size_t(p)]);
    Solve(y);
    const bool compare = FY.rows() == k && k > 0;
    double drift = 0.0;
    if (compare) {
        const double size = y.cwiseAbs().maxCoeff();
        drift = size == 0.0 ? 0.0 : (y - FY).cwiseAbs().maxCoeff() / size;
    }
    FY = std::move(y);
    FSinceRefresh = 0;
    if (drift > TrackedDrift && FUpdates > 0) {
        Refactor();  // computes them afresh again, from the new factor
        return;
    }
    TimesOutside(FY, FP);
}

void TFreeSet::Join(int32_t asset)
{
    const Eigen::Index k = Eigen::Index(FFree.size());
    if (k == FL.rows()) {
        // Room for more held assets; the frontier rarely holds more than a fraction of them.
        const Eigen::Index room = std::min<Eigen::Index>(std::max<Eigen::Index>(2 * k, 32), FN);
        FL.conservativeResize(room, room);
    }
    Eigen::VectorXd column(k);
    for (Eigen::Index p = 0; p < k; ++p)
        column[p] = FCov(FFree[std::size_t(p)], asset) + FRho;
    const Eigen::VectorXd joining = column;
    Swap(FPos[std::size_t(asset)], int32_t(k));
    FFree.push_back(asset);

    // The new last row of the factor: L l = column, then the pivot what is left of the diagonal.
    FL.topLeftCorner(k, k).triangularView<Eigen::Lower>().solveInPlace(column);
    const double diagonal = FCov(asset, asset) + FRho;
    const double pivot = diagonal - column.squaredNorm();
    if (pivot > SingularPivot * diagonal && ++FUpdates < std::max<int32_t>(UpdatesBeforeRefactor, int32_t(k))) {
        if (FTracking) {
            // Bordering: with u = K^-1 c, the new solution is (y - u z, z), z = (b - c'y) / pivot.
            Eigen::VectorXd u = column;
            FL.topLeftCorner(k, k).transpose().triangularView<Eigen::Upper>().solveInPlace(u);
            const Eigen::RowVector2d z = (FRight.row(asset) - joining.transpose() * FY) / pivot;
            FY.conservativeResize(k + 1, 2);
            FY.topRows(k) -= u * z;
            FY.row(k) = z;
            // P(j) = S(j, F) y: minus S(j, F) u z, plus S(j, asset) z, for the assets after it.
            Eigen::VectorXd su;
            TimesOutsideOne(u, k + 1, su);
            for (Eigen::Index r = k + 1; r < FN; ++r)
                FP.row(FAt[std::size_t(r)]) += (FOrdered(r, k) - su[r - k - 1]) * z;
        }
        FL.row(k).head(k) = column.transpose();
        FL(k, k) = std::sqrt(pivot);
        if (FTracking && ++FSinceRefresh >= RefreshEvery)
            RefreshTracked();
    } else {
        Refactor();
    }
}

void TFreeSet::Leave(int32_t position)
{
    const Eigen::Index k = Eigen::Index(FFree.size());
    const Eigen::Index p = position;
    const Eigen::Index m = k - 1 - p;  // held assets after the one leaving

    if (FTracking) {
        // Taking position p out: with v = K^-1 e_p (the factor as it is now), the solution
        // becomes y - v y_p / v_p without its row p, and P(j) loses S(j, F) v y_p / v_p.
        Eigen::VectorXd v = Eigen::VectorXd::Zero(k);
        v[p] = 1.0;
        FL.block(p, p, k - p, k - p).triangularView<Eigen::Lower>().solveInPlace(v.tail(k - p));
        FL.topLeftCorner(k, k).transpose().triangularView<Eigen::Upper>().solveInPlace(v);
        const Eigen::RowVector2d ratio = FY.row(p) / v[p];
        Eigen::MatrixXd y = FY - v * ratio;
        Eigen::VectorXd sv;
        TimesOutsideOne(v, k, sv);
        for (Eigen::Index r = k; r < FN; ++r)
            FP.row(FAt[std::size_t(r)]) -= sv[r - k] * ratio;
        FY.resize(k - 1, 2);
        FY.topRows(p) = y.topRows(p);
        FY.bottomRows(k - 1 - p) = y.bottomRows(k - 1 - p);
    }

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

    const int32_t asset = FFree[std::size_t(p)];
    Swap(FPos[std::size_t(asset)], int32_t(k - 1));
    FFree.erase(FFree.begin() + p);
    if (++FUpdates >= std::max<int32_t>(UpdatesBeforeRefactor, int32_t(k - 1))) {
        Refactor();
    } else if (FTracking) {
        // The asset that left is outside now: its product, over the assets still held.
        Eigen::RowVector2d product = Eigen::RowVector2d::Zero();
        for (Eigen::Index q = 0; q < k - 1; ++q)
            product += FCov(FFree[std::size_t(q)], asset) * FY.row(q);
        FP.row(asset) = product;
        if (++FSinceRefresh >= RefreshEvery)
            RefreshTracked();
    }
}

}  // namespace pelmora
