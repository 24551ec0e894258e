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

const char* const SingularFaceMessage =
    "The exact frontier cannot be computed: the covariances of the assets it holds are singular to "
    "working precision.";

// out (rows x 2) := A (rows x k, column-major with the given stride) x (k x 2), in one pass over A,
// four of its columns at a time. (A general product would first copy A into blocks, which for
// two columns costs more than the product itself.)
void TimesTwoColumns(const double* a, Eigen::Index stride, Eigen::Index rows, Eigen::Index k, const Eigen::MatrixXd& x,
                     Eigen::MatrixXd& out)
{
    out.setZero(rows, 2);
    double* __restrict o0 = out.col(0).data();
    double* __restrict o1 = out.col(1).data();
    Eigen::Index c = 0;
    for (; c + 4 <= k; c += 4) {
        const double* __restrict c0 = a + c * stride;
        const double* __restrict c1 = c0 + stride;
        const double* __restrict c2 = c1 + stride;
        const double* __restrict c3 = c2 + stride;
        const double a0 = x(c, 0), a1 = x(c + 1, 0), a2 = x(c + 2, 0), a3 = x(c + 3, 0);
        const double b0 = x(c, 1), b1 = x(c + 1, 1), b2 = x(c + 2, 1), b3 = x(c + 3, 1);
        for (Eigen::Index i = 0; i < rows; ++i) {
            o0[i] += (a0 * c0[i] + a1 * c1[i]) + (a2 * c2[i] + a3 * c3[i]);
            o1[i] += (b0 * c0[i] + b1 * c1[i]) + (b2 * c2[i] + b3 * c3[i]);
        }
    }
    for (; c < k; ++c) {
        const double* __restrict column = a + c * stride;
        const double a0 = x(c, 0), b0 = x(c, 1);
        for (Eigen::Index i = 0; i < rows; ++i) {
            o0[i] += a0 * column[i];
            o1[i] += b0 * column[i];
        }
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
    TimesTwoColumns(FOrdered.data(), FN, k, k, FScratch, FScratchOut);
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
    TimesTwoColumns(FOrdered.data() + k, FN, rest, k, FScratch, FScratchOut);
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
    Swap(FPos[std::size_t(asset)], int32_t(k));
    FFree.push_back(asset);

    // The new last row of the factor: L l = column, then the pivot what is left of the diagonal.
    FL.topLeftCorner(k, k).triangularView<Eigen::Lower>().solveInPlace(column);
    const double diagonal = FCov(asset, asset) + FRho;
    const double pivot = diagonal - column.squaredNorm();
    if (pivot > SingularPivot * diagonal && ++FUpdates < std::max<int32_t>(UpdatesBeforeRefactor, int32_t(k))) {
        FL.row(k).head(k) = column.transpose();
        FL(k, k) = std::sqrt(pivot);
    } else {
        Refactor();
    }
}

void TFreeSet::Leave(int32_t position)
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

    const int32_t asset = FFree[std::size_t(p)];
    Swap(FPos[std::size_t(asset)], int32_t(k - 1));
    FFree.erase(FFree.begin() + p);
    if (++FUpdates >= std::max<int32_t>(UpdatesBeforeRefactor, int32_t(k - 1)))
        Refactor();
}

}  // namespace pelmora
