#include "optimization/exact/core/FreeSet.h"

#include <algorithm>
#include <cmath>

#include "optimization/exact/core/FrontierKernel.h"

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

// The factor's columns whose products leave the outside covariances together (see FreeSet.h).
constexpr Eigen::Index PanelColumns = 32;

// The held assets from which the tracking walk keeps the factor with every asset's row (see
// FreeSet.h), as long as no more than one asset has left the set for every LeavesPerJoin held:
// below it, or where assets leave often, the set keeps the held assets' columns, which cost a
// leaving asset far less.
constexpr int32_t OutsideRowsFrom = 64;
constexpr int32_t LeavesPerJoin = 8;

const char* const SingularFaceMessage =
    "The exact frontier cannot be computed: the covariances of the assets it holds are singular to "
    "working precision.";

}  // namespace

TFreeSet::TFreeSet(const Eigen::MatrixXd& cov, double rho)
    : FCov(cov), FRho(rho), FN(int32_t(cov.rows())), FPos(std::size_t(FN)), FAt(std::size_t(FN))
{
    // Room for every asset at once, left as it comes: the system gives memory to the pages the
    // walk writes, so the room costs only what the set grows into, and the factor and the
    // columns are never copied to larger places as it grows. The columns are made when the
    // first asset joins, unless the factor has the outside rows (see Track).
    PlaceWorkMatrix(FLArea, FL, FN, FN);
    for (int32_t i = 0; i < FN; ++i) {
        FPos[std::size_t(i)] = FAt[std::size_t(i)] = i;
        if (cov(i, i) == 0.0)
            FRiskless = i;
    }
}

int32_t TFreeSet::RisklessPosition() const
{
    if (FRiskless < 0 || !Holds(FRiskless))
        return -1;
    return int32_t(std::find(FFree.begin(), FFree.end(), FRiskless) - FFree.begin());
}

void TFreeSet::Swap(int32_t a, int32_t b)
{
    if (a == b)
        return;
    // Only the held assets' columns are kept; a place beyond them has no column to swap.
    const Eigen::Index held = Eigen::Index(FFree.size());
    if (FOutsideRows) {
        FL.leftCols(held).row(a).swap(FL.leftCols(held).row(b));
    } else {
        FOrdered.leftCols(held).row(a).swap(FOrdered.leftCols(held).row(b));
        if (a < held && b < held)
            FOrdered.col(a).swap(FOrdered.col(b));
    }
    std::swap(FAt[std::size_t(a)], FAt[std::size_t(b)]);
    FPos[std::size_t(FAt[std::size_t(a)])] = a;
    FPos[std::size_t(FAt[std::size_t(b)])] = b;
}

void TFreeSet::Solve(Eigen::Ref<Eigen::MatrixXd> x) const
{
    const TFrontierKernel& kernel = FrontierKernel();
    const Eigen::Index k = Eigen::Index(FFree.size());
    Eigen::Index c = 0;
    for (; c + 2 <= x.cols(); c += 2) {
        kernel.ForwardTwo(FL.data(), FL.outerStride(), k, x.col(c).data(), x.col(c + 1).data());
        kernel.BackwardTwo(FL.data(), FL.outerStride(), k, x.col(c).data(), x.col(c + 1).data());
    }
    for (; c < x.cols(); ++c) {
        kernel.Forward(FL.data(), FL.outerStride(), k, x.col(c).data());
        kernel.Backward(FL.data(), FL.outerStride(), k, x.col(c).data());
    }
}

void TFreeSet::TimesHeld(const Eigen::MatrixXd& x, Eigen::MatrixXd& out) const
{
    const Eigen::Index k = Eigen::Index(FFree.size());
    FScratch.resize(k, x.cols());
    for (Eigen::Index p = 0; p < k; ++p)
        FScratch.row(FPos[std::size_t(FFree[std::size_t(p)])]) = x.row(p);
    FScratchOut.resize(k, 2);
    FrontierKernel().TimesTwo(FOrdered.data(), FN, k, k, FScratch.col(0).data(), FScratch.col(1).data(),
                              FScratchOut.col(0).data(), FScratchOut.col(1).data());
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
    FScratchOut.resize(rest, 2);
    FrontierKernel().TimesTwo(FOrdered.data() + k, FN, rest, k, FScratch.col(0).data(), FScratch.col(1).data(),
                              FScratchOut.col(0).data(), FScratchOut.col(1).data());
    for (Eigen::Index r = 0; r < rest; ++r)
        out.row(FAt[std::size_t(k + r)]) = FScratchOut.row(r);
}

void TFreeSet::Refactor()
{
    if (FOutsideRows) {
        RefactorWithOutsideRows();
        return;
    }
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

// From the held assets' columns to the factor with every asset's row (see FreeSet.h): the held
// assets take the first places in the factor's order, and the factor and C are computed afresh.
void TFreeSet::TakeOutsideRows()
{
    for (int32_t p = 0; p < Size(); ++p) {
        const int32_t asset = FFree[std::size_t(p)], other = FAt[std::size_t(p)], place = FPos[std::size_t(asset)];
        std::swap(FAt[std::size_t(p)], FAt[std::size_t(place)]);
        FPos[std::size_t(asset)] = p;
        FPos[std::size_t(other)] = place;
    }
    PlaceWorkMatrix(FOrderedArea, FOrdered, 0, 0);
    FOutsideRows = true;
    PlaceWorkMatrix(FCArea, FC, FN, FN);
    RefactorWithOutsideRows();
}

void TFreeSet::TimesOutsideOne(const Eigen::VectorXd& x, Eigen::Index from, Eigen::VectorXd& out) const
{
    const Eigen::Index k = x.size();  // the first k held assets
    FScratch.resize(k, 1);
    for (Eigen::Index p = 0; p < k; ++p)
        FScratch(FPos[std::size_t(FFree[std::size_t(p)])], 0) = x[p];
    out.resize(FN - from);
    FrontierKernel().Times(FOrdered.data() + from, FN, FN - from, k, FScratch.data(), out.data());
}

void TFreeSet::RefreshTracked()
{
    const Eigen::Index k = Eigen::Index(FFree.size());
    Eigen::MatrixXd y(k, 2);
    for (Eigen::Index p = 0; p < k; ++p)
        y.row(p) = FRight.row(FFree[std::size_t(p)]);
    if (FOutsideRows)
        RefreshWithOutsideRows(y);
    else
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
    if (!FOutsideRows)
        TimesOutside(FY, FP);
}

// y := K^-1 y, and the tracked products afresh on the way: S(B, F) K^-1 = L_B L^-1, so they are
// the outside rows of the factor times the forward solution.
void TFreeSet::RefreshWithOutsideRows(Eigen::MatrixXd& y)
{
    const TFrontierKernel& kernel = FrontierKernel();
    const Eigen::Index k = Eigen::Index(FFree.size());
    const Eigen::Index rest = FN - k;
    kernel.ForwardTwo(FL.data(), FN, k, y.col(0).data(), y.col(1).data());
    FScratchOut.resize(rest, 2);
    kernel.TimesTwo(FL.data() + k, FN, rest, k, y.col(0).data(), y.col(1).data(), FScratchOut.col(0).data(),
                    FScratchOut.col(1).data());
    for (Eigen::Index r = 0; r < rest; ++r)
        FP.row(FAt[std::size_t(k + r)]) = FScratchOut.row(r);
    kernel.BackwardTwo(FL.data(), FN, k, y.col(0).data(), y.col(1).data());
}

void TFreeSet::Join(int32_t asset)
{
    if (FOutsideRows) {
        JoinWithOutsideRows(asset);
        return;
    }
    if (FOrdered.size() == 0)
        PlaceWorkMatrix(FOrderedArea, FOrdered, FN, FN);
    const Eigen::Index k = Eigen::Index(FFree.size());
    Eigen::VectorXd column(k);
    for (Eigen::Index p = 0; p < k; ++p)
        column[p] = FCov(FFree[std::size_t(p)], asset) + FRho;
    const Eigen::VectorXd joining = column;
    Swap(FPos[std::size_t(asset)], int32_t(k));
    FFree.push_back(asset);
    for (Eigen::Index r = 0; r < FN; ++r)
        FOrdered(r, k) = FCov(FAt[std::size_t(r)], asset);

    // The new last row of the factor: L l = column, then the pivot what is left of the diagonal.
    FrontierKernel().Forward(FL.data(), FL.outerStride(), k, column.data());
    const double diagonal = FCov(asset, asset) + FRho;
    const double pivot = diagonal - column.squaredNorm();
    if (pivot > SingularPivot * diagonal && ++FUpdates < std::max<int32_t>(UpdatesBeforeRefactor, int32_t(k))) {
        if (FTracking) {
            Eigen::VectorXd u = column;
            FrontierKernel().Backward(FL.data(), FL.outerStride(), k, u.data());
            const Eigen::RowVector2d z = BorderTracked(asset, joining.transpose() * FY, pivot, u);
            // P(j) = S(j, F) y: minus S(j, F) u z, plus S(j, asset) z, for the assets after it.
            Eigen::VectorXd su;
            TimesOutsideOne(u, k + 1, su);
            for (Eigen::Index r = k + 1; r < FN; ++r)
                FP.row(FAt[std::size_t(r)]) += (FOrdered(r, k) - su[r - k - 1]) * z;
        }
        FL.row(k).head(k) = column.transpose();
        FL(k, k) = std::sqrt(pivot);
        // The factor with every asset's row needs S_FF itself; with a shift for an asset without
        // variance the set keeps to its columns.
        if (FTracking && FRho == 0.0 && FRiskless < 0 && k + 1 >= OutsideRowsFrom && LeavesPerJoin * FLeft <= k + 1)
            TakeOutsideRows();
        else if (FTracking && ++FSinceRefresh >= RefreshEvery)
            RefreshTracked();
    } else {
        Refactor();
    }
}

void TFreeSet::Leave(int32_t position)
{
    ++FLeft;
    if (FOutsideRows) {
        LeaveWithOutsideRows(position);
        return;
    }
    const Eigen::Index k = Eigen::Index(FFree.size());
    const Eigen::Index p = position;
    const Eigen::Index m = k - 1 - p;  // held assets after the one leaving

    if (FTracking) {
        // With v = K^-1 e_p (the factor as it is now), P(j) loses S(j, F) v y_p / v_p.
        Eigen::VectorXd v = Eigen::VectorXd::Zero(k);
        v[p] = 1.0;
        const TFrontierKernel& kernel = FrontierKernel();
        kernel.Forward(FL.data() + p * FL.outerStride() + p, FL.outerStride(), k - p, v.data() + p);
        kernel.Backward(FL.data(), FL.outerStride(), k, v.data());
        const Eigen::RowVector2d ratio = UnborderTracked(p, v);
        Eigen::VectorXd sv;
        TimesOutsideOne(v, k, sv);
        for (Eigen::Index r = k; r < FN; ++r)
            FP.row(FAt[std::size_t(r)]) -= sv[r - k] * ratio;
    }

    // Without row and column p the factor has a spike below the diagonal: the rows after p keep
    // their entries in column p. Those entries x are folded into the trailing block, whose
    // product then gains x x' (a rank-one update by plane rotations). The trailing block moves up
    // and left by one place as it is rotated, column by column: column p + 1 + c is read in full
    // before column p + c, its new place, is written, and the first column p is x.
    Eigen::VectorXd x = FL.col(p).segment(p + 1, m);
    for (Eigen::Index c = 0; c < p; ++c)
        for (Eigen::Index r = p; r < k - 1; ++r)
            FL(r, c) = FL(r + 1, c);
    for (Eigen::Index c = 0; c < m; ++c) {
        const double* from = &FL(p + 1, p + 1 + c);
        double* to = &FL(p, p + c);
        const double diagonal = from[c];
        const double r = std::hypot(diagonal, x[c]);
        const double cosine = r / diagonal;
        const double sine = x[c] / diagonal;
        to[c] = r;
        FrontierKernel().Rotate(from + c + 1, to + c + 1, x.data() + c + 1, m - c - 1, sine, cosine);
    }

    const int32_t asset = FFree[std::size_t(p)];
    Swap(FPos[std::size_t(asset)], int32_t(k - 1));
    FFree.erase(FFree.begin() + p);
    AfterLeave(asset);
}

// The tracked solution as a join borders it: with u = K^-1 c for the joining asset's column c
// and z = (b - c'y) / pivot, it becomes (y - u z, z). Returns z.
Eigen::RowVector2d TFreeSet::BorderTracked(int32_t asset, const Eigen::RowVector2d& cy, double pivot,
                                           const Eigen::VectorXd& u)
{
    const Eigen::Index k = u.size();
    const Eigen::RowVector2d z = (FRight.row(asset) - cy) / pivot;
    FY.conservativeResize(k + 1, 2);
    FY.topRows(k) -= u * z;
    FY.row(k) = z;
    return z;
}

// The tracked solution without position p: with v = K^-1 e_p (the factor still holding p), it
// becomes y - v y_p / v_p without its row p. Returns y_p / v_p.
Eigen::RowVector2d TFreeSet::UnborderTracked(Eigen::Index p, const Eigen::VectorXd& v)
{
    const Eigen::RowVector2d ratio = FY.row(p) / v[p];
    FY -= v * ratio;
    RemoveTrackedRow(p);
    return ratio;
}

// The tracked solution without position p, from u = K^-1 S(F, asset) for the set without it
// (its factor already without p): y + u y_p over the positions but p. Returns y_p.
Eigen::RowVector2d TFreeSet::DropTracked(Eigen::Index p, const Eigen::VectorXd& u)
{
    const Eigen::RowVector2d yp = FY.row(p);
    RemoveTrackedRow(p);
    FY += u * yp;
    return yp;
}

void TFreeSet::RemoveTrackedRow(Eigen::Index p)
{
    const Eigen::Index rest = FY.rows() - 1 - p;
    FY.middleRows(p, rest) = FY.bottomRows(rest).eval();
    FY.conservativeResize(FY.rows() - 1, 2);
}

// After an asset has left: the factor afresh when its updates are due, else the asset's tracked
// product, over the assets still held, now that it is outside.
void TFreeSet::AfterLeave(int32_t asset)
{
    const Eigen::Index held = Eigen::Index(FFree.size());
    if (++FUpdates >= std::max<int32_t>(UpdatesBeforeRefactor, int32_t(held))) {
        Refactor();
    } else if (FTracking) {
        Eigen::RowVector2d product = Eigen::RowVector2d::Zero();
        for (Eigen::Index q = 0; q < held; ++q)
            product += FCov(FFree[std::size_t(q)], asset) * FY.row(q);
        FP.row(asset) = product;
        if (++FSinceRefresh >= RefreshEvery)
            RefreshTracked();
    }
}

// Two outside places of C, the symmetric matrix whose lower triangle it keeps: `first` is the
// first outside place, so that its column holds all its elements.
void TFreeSet::SwapOutside(int32_t first, int32_t other)
{
    const Eigen::Index a = first, b = other;
    if (a == b)
        return;
    std::swap(FC(a, a), FC(b, b));
    for (Eigen::Index i = a + 1; i < b; ++i)
        std::swap(FC(i, a), FC(b, i));
    for (Eigen::Index i = b + 1; i < FN; ++i)
        std::swap(FC(i, a), FC(i, b));
}

void TFreeSet::SubtractPanel()
{
    const Eigen::Index k = Eigen::Index(FFree.size());
    const Eigen::Index depth = k - FPanel;
    if (depth > 0 && k < FN) {
        const Eigen::Index m = FN - k;
        FProductsScratch.resize(std::size_t(FrontierProductsScratch(m, depth)));
        FrontierKernel().SubtractProducts(FC.data() + k * FN + k, FN, m, FL.data() + FPanel * FN + k, FN, depth,
                                          nullptr, FProductsScratch.data());
    }
    FPanel = int32_t(k);
}

void TFreeSet::JoinWithOutsideRows(int32_t asset)
{
    const TFrontierKernel& kernel = FrontierKernel();
    const Eigen::Index k = Eigen::Index(FFree.size());
    const int32_t place = FPos[std::size_t(asset)];
    SwapOutside(int32_t(k), place);
    Swap(place, int32_t(k));
    FFree.push_back(asset);

    // Its row of the factor, l = L^-1 S(F, asset), is already there; what the covariances of the
    // assets outside with it keep beyond the set, C(j, asset) = S(j, asset) - L_j l, is its column
    // of C less the panel's part. The first is its own: the pivot.
    const Eigen::VectorXd row = FL.row(k).head(k).transpose();
    const Eigen::Index rest = FN - k;
    FColumn.resize(rest);
    kernel.Times(FL.data() + FPanel * FN + k, FN, rest, k - FPanel, row.data() + FPanel, FColumn.data());
    for (Eigen::Index r = 0; r < rest; ++r)
        FColumn[r] = FC(k + r, k) - FColumn[r];
    const double pivot = FColumn[0];
    if (!(pivot > SingularPivot * FCov(asset, asset))) {
        Refactor();  // throws unless the factor had only drifted
        return;
    }
    const double root = std::sqrt(pivot);

    if (FTracking) {
        // With u = K^-1 c = L^-T l; S(j, F) y gains (S(j, asset) - S(j, F) u) z, the complement
        // times z.
        Eigen::RowVector2d cy = Eigen::RowVector2d::Zero();
        for (Eigen::Index p = 0; p < k; ++p)
            cy += FCov(FFree[std::size_t(p)], asset) * FY.row(p);
        Eigen::VectorXd u = row;
        kernel.Backward(FL.data(), FN, k, u.data());
        const Eigen::RowVector2d z = BorderTracked(asset, cy, pivot, u);
        for (Eigen::Index r = 1; r < rest; ++r)
            FP.row(FAt[std::size_t(k + r)]) += FColumn[r] * z;
    }
    FL(k, k) = root;
    for (Eigen::Index r = 1; r < rest; ++r)
        FL(k + r, k) = FColumn[r] / root;
    if (k + 1 - FPanel >= PanelColumns)
        SubtractPanel();
    if (FTracking && ++FSinceRefresh >= RefreshEvery)
        RefreshTracked();
}

void TFreeSet::LeaveWithOutsideRows(int32_t position)
{
    const TFrontierKernel& kernel = FrontierKernel();
    const Eigen::Index k = Eigen::Index(FFree.size());
    const Eigen::Index p = position;
    const Eigen::Index m = k - 1 - p;  // held assets after the one leaving
    // The panel's columns of the outside rows as they are before the rotations mix them with the
    // others: their products leave C below, in the same pass as the leaving asset's part.
    const Eigen::Index rest = FN - k, depth = k - FPanel;
    FPanelRows.resize(std::size_t(rest * depth));
    for (Eigen::Index d = 0; d < depth; ++d)
        std::copy_n(FL.data() + (FPanel + d) * FN + k, rest, FPanelRows.data() + d * rest);

    // The held rows after p move up one place and the leaving asset's row goes last among them,
    // to the first place outside. In the columns before p that is a move; the entries x that
    // the rows after p keep in column p (with the leaving asset's own diagonal, and the outside
    // rows' entries, in the same order as the rows) are folded into the columns after it by
    // plane rotations, which leave every row's products with the others as they are, as the
    // columns move left by one place: column p + 1 + c is read as it is rotated into column
    // p + c, its held rows one place up. What is left of x is the part of the outside rows, the
    // leaving asset's now among them, that the set no longer explains.
    for (Eigen::Index c = 0; c < p; ++c) {
        double* column = FL.data() + c * FN;
        const double leaving = column[p];
        std::copy(column + p + 1, column + k, column + p);
        column[k - 1] = leaving;
    }
    Eigen::VectorXd x(FN - p);
    x.head(m) = FL.col(p).segment(p + 1, m);
    x[m] = FL(p, p);
    x.tail(FN - k) = FL.col(p).tail(FN - k);
    for (Eigen::Index c = 0; c < m; ++c) {
        const double* from = FL.data() + (p + 1 + c) * FN;
        double* to = FL.data() + (p + c) * FN;
        const double diagonal = from[p + 1 + c];
        const double r = std::hypot(diagonal, x[c]);
        const double cosine = diagonal / r;
        const double sine = x[c] / r;
        to[p + c] = r;
        kernel.RotatePlane(from + p + 2 + c, to + p + 1 + c, x.data() + c + 1, m - c - 1, cosine, sine);
        // The leaving asset's row, 0 right of its diagonal, as RotatePlane takes a row.
        to[k - 1] = cosine * 0.0 + sine * x[m];
        x[m] = cosine * x[m] - sine * 0.0;
        kernel.RotatePlane(from + k, to + k, x.data() + m + 1, FN - k, cosine, sine);
    }

    const int32_t asset = FFree[std::size_t(p)];
    FFree.erase(FFree.begin() + p);
    for (Eigen::Index q = p; q < k - 1; ++q) {
        FAt[std::size_t(q)] = FFree[std::size_t(q)];
        FPos[std::size_t(FFree[std::size_t(q)])] = int32_t(q);
    }
    FAt[std::size_t(k - 1)] = asset;
    FPos[std::size_t(asset)] = int32_t(k - 1);

    // C of the outside places, the leaving asset's first: what is left of x, x x', added to C
    // (the leaving asset's own row of C was 0: the set explained it fully), after the panel's
    // products have left it.
    const Eigen::Index outside = FN - k + 1;
    const double* left = x.data() + m;
    for (Eigen::Index i = 0; i < outside; ++i)
        FC(k - 1 + i, k - 1) = left[i] * left[0];
    FProductsScratch.resize(std::size_t(FrontierProductsScratch(rest, depth)));
    kernel.SubtractProducts(FC.data() + k * FN + k, FN, rest, FPanelRows.data(), rest, depth, left + 1,
                            FProductsScratch.data());
    FPanel = int32_t(k - 1);

    if (FTracking) {
        // The leaving asset's row of the new factor, l, has L l = S(F, asset) over the assets
        // still held, so u = L^-T l is what the set, bordered by the asset, would solve: the old
        // solution is (y - u y_p, y_p) in the bordered order, and the new one y + u y_p. S(j, F) y
        // loses (S(j, asset) - S(j, F) u) y_p, the asset's new column of C times y_p.
        Eigen::VectorXd u = FL.row(k - 1).head(k - 1).transpose();
        kernel.Backward(FL.data(), FN, k - 1, u.data());
        const Eigen::RowVector2d yp = DropTracked(p, u);
        for (Eigen::Index i = 1; i < outside; ++i)
            FP.row(FAt[std::size_t(k - 1 + i)]) -= (left[i] * left[0]) * yp;
    }

    AfterLeave(asset);
}

// The factor's columns afresh from S, for every asset's row, in the kernels' blocked
// factorisation, and C from them; a pivot that has become rounding means the held assets'
// covariances are singular.
void TFreeSet::RefactorWithOutsideRows()
{
    const Eigen::Index k = Eigen::Index(FFree.size());
    std::vector<double> limit(static_cast<std::size_t>(k));
    std::vector<double> scratch(std::size_t(FrontierCholeskyScratch(FN)));
    for (Eigen::Index c = 0; c < k; ++c) {
        const int32_t asset = FAt[std::size_t(c)];
        for (Eigen::Index r = c; r < FN; ++r)
            FL(r, c) = FCov(FAt[std::size_t(r)], asset);
        limit[std::size_t(c)] = SingularPivot * FCov(asset, asset);
    }
    if (FrontierKernel().Cholesky(FL.data(), FN, FN, k, limit.data(), scratch.data()) != k)
        throw ECriticalLine(SingularFaceMessage);
    for (Eigen::Index c = k; c < FN; ++c) {
        const int32_t asset = FAt[std::size_t(c)];
        for (Eigen::Index r = c; r < FN; ++r)
            FC(r, c) = FCov(FAt[std::size_t(r)], asset);
    }
    FPanel = 0;
    SubtractPanel();
    FUpdates = 0;
    if (FTracking)
        RefreshTracked();
}

}  // namespace pelmora
