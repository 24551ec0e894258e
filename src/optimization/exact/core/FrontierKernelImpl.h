// The body of a free-set kernel (FrontierKernel.h), written once for any register width. Each
// kernel file defines PELMORA_FRONTIER_LANES (doubles per register) and PELMORA_FRONTIER_SUFFIX
// (the suffix of the functions it provides) and includes this file once. Apart from those
// functions everything here has internal linkage, so that no code built for one processor can
// stand in for another file's.
#include <cstddef>

#include "optimization/exact/core/FrontierKernel.h"

#ifndef PELMORA_FRONTIER_LANES
#error "define PELMORA_FRONTIER_LANES before including FrontierKernelImpl.h"
#endif

#define PELMORA_VECTOR_LANES PELMORA_FRONTIER_LANES
#include "model/VectorLanes.h"

#define PELMORA_FRONTIER_JOIN2(a, b) a##b
#define PELMORA_FRONTIER_JOIN(a, b) PELMORA_FRONTIER_JOIN2(a, b)
#define PELMORA_FRONTIER_NAME(name) PELMORA_FRONTIER_JOIN(name, PELMORA_FRONTIER_SUFFIX)

namespace pelmora {
namespace {

using Index = std::ptrdiff_t;

constexpr int PartialSums = 8;
constexpr int Registers = PartialSums / Lanes;

// sum over m of a[m] b[m], m = 0 ... count - 1, in the order FrontierKernel.h gives.
inline double Dot(const double* a, const double* b, Index count)
{
    VD acc[Registers];
    for (int r = 0; r < Registers; ++r)
        acc[r] = Splat(0.0);
    Index m = 0;
    for (; m + PartialSums <= count; m += PartialSums)
        for (int r = 0; r < Registers; ++r)
            acc[r] = acc[r] + Load(a + m + r * Lanes) * Load(b + m + r * Lanes);
    double s[PartialSums];
    for (int r = 0; r < Registers; ++r)
        Store(s + r * Lanes, acc[r]);
    for (int t = 0; m < count; ++m, ++t)
        s[t] = s[t] + a[m] * b[m];
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

// d[t] = sum over m of a_t[m] b[m] for four vectors a_t, each added as Dot adds it; the four run
// side by side, so that their sums do not wait on one another.
inline void DotFour(const double* a0, const double* a1, const double* a2, const double* a3, const double* b,
                    Index count, double* d)
{
    const double* a[4] = {a0, a1, a2, a3};
    VD acc[4][Registers];
    for (auto& sums : acc)
        for (VD& v : sums)
            v = Splat(0.0);
    Index m = 0;
    for (; m + PartialSums <= count; m += PartialSums)
        for (int r = 0; r < Registers; ++r) {
            const VD x = Load(b + m + r * Lanes);
            acc[0][r] = acc[0][r] + Load(a0 + m + r * Lanes) * x;
            acc[1][r] = acc[1][r] + Load(a1 + m + r * Lanes) * x;
            acc[2][r] = acc[2][r] + Load(a2 + m + r * Lanes) * x;
            acc[3][r] = acc[3][r] + Load(a3 + m + r * Lanes) * x;
        }
    for (int t = 0; t < 4; ++t) {
        double s[PartialSums];
        for (int r = 0; r < Registers; ++r)
            Store(s + r * Lanes, acc[t][r]);
        for (Index i = m, u = 0; i < count; ++i, ++u)
            s[u] = s[u] + a[t][i] * b[i];
        d[t] = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
    }
}

// y[i] -= (a0[i] v0 + a1[i] v1) + (a2[i] v2 + a3[i] v3) for i = 0 ... count - 1.
inline void SubtractFour(const double* a0, const double* a1, const double* a2, const double* a3, double v0, double v1,
                         double v2, double v3, double* y, Index count)
{
    const VD s0 = Splat(v0), s1 = Splat(v1), s2 = Splat(v2), s3 = Splat(v3);
    Index i = 0;
    for (; i + Lanes <= count; i += Lanes)
        Store(y + i, Load(y + i) - ((Load(a0 + i) * s0 + Load(a1 + i) * s1) + (Load(a2 + i) * s2 + Load(a3 + i) * s3)));
    for (; i < count; ++i)
        y[i] = y[i] - ((a0[i] * v0 + a1[i] * v1) + (a2[i] * v2 + a3[i] * v3));
}

// y[i] -= a[i] v.
inline void SubtractOne(const double* a, double v, double* y, Index count)
{
    const VD s = Splat(v);
    Index i = 0;
    for (; i + Lanes <= count; i += Lanes)
        Store(y + i, Load(y + i) - Load(a + i) * s);
    for (; i < count; ++i)
        y[i] = y[i] - a[i] * v;
}

// out[i] += (a0[i] x0 + a1[i] x1) + (a2[i] x2 + a3[i] x3).
inline void AddFour(const double* a0, const double* a1, const double* a2, const double* a3, const double* x,
                    double* out, Index count)
{
    const VD s0 = Splat(x[0]), s1 = Splat(x[1]), s2 = Splat(x[2]), s3 = Splat(x[3]);
    Index i = 0;
    for (; i + Lanes <= count; i += Lanes)
        Store(out + i,
              Load(out + i) + ((Load(a0 + i) * s0 + Load(a1 + i) * s1) + (Load(a2 + i) * s2 + Load(a3 + i) * s3)));
    for (; i < count; ++i)
        out[i] = out[i] + ((a0[i] * x[0] + a1[i] * x[1]) + (a2[i] * x[2] + a3[i] * x[3]));
}

// y[i] /= v.
inline void DivideAll(double v, double* y, Index count)
{
    const VD s = Splat(v);
    Index i = 0;
    for (; i + Lanes <= count; i += Lanes)
        Store(y + i, Load(y + i) / s);
    for (; i < count; ++i)
        y[i] = y[i] / v;
}

inline Index Smaller(Index a, Index b) { return a < b ? a : b; }

// The factorisation's columns in blocks of this many (FrontierCholeskyScratch); a tile of its products is two registers
// of rows by four columns.
constexpr Index CholeskyBlock = FrontierCholeskyBlock;
constexpr Index TileRows = 2 * Lanes;
// SubtractProducts' groups of four columns taken together (their packed rows, 16 KB at a depth of
// 32).
constexpr Index ProductBlockGroups = 16;

// c(i, q) -= sum over p < depth of a(i, p) b[4 p + q] for the rows i < TileRows and the columns
// q < cols of a tile, each sum added in order of p before it is taken off; then, with `plus`,
// c(i, q) += plus[i] plusColumns[q].
inline void SubtractTile(const double* a, Index lda, Index depth, const double* b, double* c, Index ldc, Index cols,
                         const double* plus = nullptr, const double* plusColumns = nullptr)
{
    VD s[2][4];
    for (auto& half : s)
        for (VD& v : half)
            v = Splat(0.0);
    for (Index p = 0; p < depth; ++p) {
        const double* column = a + p * lda;
        const VD a0 = Load(column), a1 = Load(column + Lanes);
        const double* row = b + 4 * p;
        const VD b0 = Splat(row[0]), b1 = Splat(row[1]), b2 = Splat(row[2]), b3 = Splat(row[3]);
        s[0][0] = s[0][0] + a0 * b0;
        s[1][0] = s[1][0] + a1 * b0;
        s[0][1] = s[0][1] + a0 * b1;
        s[1][1] = s[1][1] + a1 * b1;
        s[0][2] = s[0][2] + a0 * b2;
        s[1][2] = s[1][2] + a1 * b2;
        s[0][3] = s[0][3] + a0 * b3;
        s[1][3] = s[1][3] + a1 * b3;
    }
    if (plus) {
        const VD p0 = Load(plus), p1 = Load(plus + Lanes);
        for (Index q = 0; q < cols; ++q) {
            double* out = c + q * ldc;
            const VD column = Splat(plusColumns[q]);
            Store(out, (Load(out) - s[0][q]) + p0 * column);
            Store(out + Lanes, (Load(out + Lanes) - s[1][q]) + p1 * column);
        }
        return;
    }
    for (Index q = 0; q < cols; ++q) {
        double* out = c + q * ldc;
        Store(out, Load(out) - s[0][q]);
        Store(out + Lanes, Load(out + Lanes) - s[1][q]);
    }
}

// The same for one row.
inline void SubtractRow(const double* a, Index lda, Index depth, const double* b, double* c, Index ldc, Index cols,
                        const double* plus = nullptr, const double* plusColumns = nullptr)
{
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    for (Index p = 0; p < depth; ++p)
        for (int q = 0; q < 4; ++q)
            s[q] = s[q] + a[p * lda] * b[4 * p + q];
    for (Index q = 0; q < cols; ++q)
        c[q * ldc] = plus ? (c[q * ldc] - s[q]) + plus[0] * plusColumns[q] : c[q * ldc] - s[q];
}

// Four columns at a time: their 4 x 4 triangle in order, then one pass over the rows below; with
// several right-hand sides, each in turn on the same four columns while they are in the cache.
template <int Count>
inline void ForwardSolve(const double* l, Index ld, Index k, double* const* xs)
{
    auto L = [&](Index r, Index c) { return l[c * ld + r]; };
    Index j = 0;
    for (; j + 4 <= k; j += 4) {
        const Index below = j + 4;
        for (int v = 0; v < Count; ++v) {
            double* x = xs[v];
            const double x0 = x[j] / L(j, j);
            const double x1 = (x[j + 1] - L(j + 1, j) * x0) / L(j + 1, j + 1);
            const double x2 = (x[j + 2] - (L(j + 2, j) * x0 + L(j + 2, j + 1) * x1)) / L(j + 2, j + 2);
            const double x3 =
                (x[j + 3] - ((L(j + 3, j) * x0 + L(j + 3, j + 1) * x1) + L(j + 3, j + 2) * x2)) / L(j + 3, j + 3);
            x[j] = x0;
            x[j + 1] = x1;
            x[j + 2] = x2;
            x[j + 3] = x3;
            SubtractFour(l + j * ld + below, l + (j + 1) * ld + below, l + (j + 2) * ld + below,
                         l + (j + 3) * ld + below, x0, x1, x2, x3, x + below, k - below);
        }
    }
    for (; j < k; ++j)
        for (int v = 0; v < Count; ++v) {
            double* x = xs[v];
            x[j] = x[j] / L(j, j);
            SubtractOne(l + j * ld + j + 1, x[j], x + j + 1, k - j - 1);
        }
}

// From the last row up, four at a time: the dot products with the rows already solved, then
// their 4 x 4 triangle in order; the first k mod 4 rows last, one by one. Several right-hand
// sides as in ForwardSolve.
template <int Count>
inline void BackwardSolve(const double* l, Index ld, Index k, double* const* xs)
{
    auto L = [&](Index r, Index c) { return l[c * ld + r]; };
    Index b = k - 4;
    for (; b >= 0; b -= 4) {
        const Index done = b + 4;
        for (int v = 0; v < Count; ++v) {
            double* x = xs[v];
            double d[4];
            DotFour(l + b * ld + done, l + (b + 1) * ld + done, l + (b + 2) * ld + done, l + (b + 3) * ld + done,
                    x + done, k - done, d);
            const double x3 = (x[b + 3] - d[3]) / L(b + 3, b + 3);
            const double x2 = (x[b + 2] - (d[2] + L(b + 3, b + 2) * x3)) / L(b + 2, b + 2);
            const double x1 = (x[b + 1] - ((d[1] + L(b + 2, b + 1) * x2) + L(b + 3, b + 1) * x3)) / L(b + 1, b + 1);
            const double x0 = (x[b] - (((d[0] + L(b + 1, b) * x1) + L(b + 2, b) * x2) + L(b + 3, b) * x3)) / L(b, b);
            x[b] = x0;
            x[b + 1] = x1;
            x[b + 2] = x2;
            x[b + 3] = x3;
        }
    }
    for (Index j = b + 3; j >= 0; --j)
        for (int v = 0; v < Count; ++v) {
            double* x = xs[v];
            x[j] = (x[j] - Dot(l + j * ld + j + 1, x + j + 1, k - j - 1)) / L(j, j);
        }
}

}  // namespace

void PELMORA_FRONTIER_NAME(FrontierForward)(const double* l, Index ld, Index k, double* x)
{
    ForwardSolve<1>(l, ld, k, &x);
}

void PELMORA_FRONTIER_NAME(FrontierBackward)(const double* l, Index ld, Index k, double* x)
{
    BackwardSolve<1>(l, ld, k, &x);
}

void PELMORA_FRONTIER_NAME(FrontierForwardTwo)(const double* l, Index ld, Index k, double* x, double* y)
{
    double* const xs[2] = {x, y};
    ForwardSolve<2>(l, ld, k, xs);
}

void PELMORA_FRONTIER_NAME(FrontierBackwardTwo)(const double* l, Index ld, Index k, double* x, double* y)
{
    double* const xs[2] = {x, y};
    BackwardSolve<2>(l, ld, k, xs);
}

void PELMORA_FRONTIER_NAME(FrontierTimes)(const double* a, Index ld, Index rows, Index k, const double* x, double* out)
{
    for (Index i = 0; i < rows; ++i)
        out[i] = 0.0;
    Index c = 0;
    for (; c + 4 <= k; c += 4)
        AddFour(a + c * ld, a + (c + 1) * ld, a + (c + 2) * ld, a + (c + 3) * ld, x + c, out, rows);
    for (; c < k; ++c)
        SubtractOne(a + c * ld, -x[c], out, rows);
}

void PELMORA_FRONTIER_NAME(FrontierTimesTwo)(const double* a, Index ld, Index rows, Index k, const double* x0,
                                             const double* x1, double* out0, double* out1)
{
    for (Index i = 0; i < rows; ++i)
        out0[i] = out1[i] = 0.0;
    Index c = 0;
    for (; c + 4 <= k; c += 4) {
        const double* c0 = a + c * ld;
        const double* c1 = c0 + ld;
        const double* c2 = c1 + ld;
        const double* c3 = c2 + ld;
        const VD p0 = Splat(x0[c]), p1 = Splat(x0[c + 1]), p2 = Splat(x0[c + 2]), p3 = Splat(x0[c + 3]);
        const VD q0 = Splat(x1[c]), q1 = Splat(x1[c + 1]), q2 = Splat(x1[c + 2]), q3 = Splat(x1[c + 3]);
        Index i = 0;
        for (; i + Lanes <= rows; i += Lanes) {
            const VD a0 = Load(c0 + i), a1 = Load(c1 + i), a2 = Load(c2 + i), a3 = Load(c3 + i);
            Store(out0 + i, Load(out0 + i) + ((a0 * p0 + a1 * p1) + (a2 * p2 + a3 * p3)));
            Store(out1 + i, Load(out1 + i) + ((a0 * q0 + a1 * q1) + (a2 * q2 + a3 * q3)));
        }
        for (; i < rows; ++i) {
            out0[i] = out0[i] + ((c0[i] * x0[c] + c1[i] * x0[c + 1]) + (c2[i] * x0[c + 2] + c3[i] * x0[c + 3]));
            out1[i] = out1[i] + ((c0[i] * x1[c] + c1[i] * x1[c + 1]) + (c2[i] * x1[c + 2] + c3[i] * x1[c + 3]));
        }
    }
    for (; c < k; ++c) {
        SubtractOne(a + c * ld, -x0[c], out0, rows);
        SubtractOne(a + c * ld, -x1[c], out1, rows);
    }
}

void PELMORA_FRONTIER_NAME(FrontierRotate)(const double* from, double* to, double* x, Index count, double sine,
                                           double cosine)
{
    const VD s = Splat(sine), c = Splat(cosine);
    Index i = 0;
    for (; i + Lanes <= count; i += Lanes) {
        const VD xi = Load(x + i);
        const VD v = (Load(from + i) + s * xi) / c;
        Store(x + i, c * xi - s * v);
        Store(to + i, v);
    }
    for (; i < count; ++i) {
        const double v = (from[i] + sine * x[i]) / cosine;
        x[i] = cosine * x[i] - sine * v;
        to[i] = v;
    }
}

void PELMORA_FRONTIER_NAME(FrontierRotatePlane)(const double* from, double* to, double* x, Index count, double c,
                                                double s)
{
    const VD vc = Splat(c), vs = Splat(s);
    Index i = 0;
    for (; i + Lanes <= count; i += Lanes) {
        const VD xi = Load(x + i), fi = Load(from + i);
        Store(to + i, vc * fi + vs * xi);
        Store(x + i, vc * xi - vs * fi);
    }
    for (; i < count; ++i) {
        const double xi = x[i], fi = from[i];
        to[i] = c * fi + s * xi;
        x[i] = c * xi - s * fi;
    }
}

// Row tiles against groups of four columns, a's rows packed as the factorisation packs them;
// only the groups that reach the tile's lower triangle.
void PELMORA_FRONTIER_NAME(FrontierSubtractProducts)(double* c, Index ldc, Index m, const double* a, Index lda,
                                                     Index depth, const double* plus, double* scratch)
{
    const Index groups = (m + 3) / 4;
    double* packed = scratch;  // packed[(g depth + p) 4 + q] = a(4 g + q, p), 0 beyond m
    for (Index g = 0; g < groups; ++g)
        for (Index p = 0; p < depth; ++p)
            for (Index q = 0; q < 4; ++q)
                packed[(g * depth + p) * 4 + q] = 4 * g + q < m ? a[p * lda + 4 * g + q] : 0.0;
    double* strip = packed + groups * depth * 4;
    // A block of groups at a time, so that their packed rows stay in the nearest cache while every
    // tile of rows below passes by.
    for (Index g0 = 0; g0 < groups; g0 += ProductBlockGroups) {
        const Index g1 = Smaller(groups, g0 + ProductBlockGroups);
        Index i = 4 * g0 / TileRows * TileRows;
        for (; i + TileRows <= m; i += TileRows) {
            for (Index p = 0; p < depth; ++p) {
                Store(strip + p * TileRows, Load(a + p * lda + i));
                Store(strip + p * TileRows + Lanes, Load(a + p * lda + i + Lanes));
            }
            for (Index g = g0; g < g1 && 4 * g < i + TileRows; ++g)
                SubtractTile(strip, TileRows, depth, packed + g * depth * 4, c + 4 * g * ldc + i, ldc,
                             Smaller(4, m - 4 * g), plus ? plus + i : nullptr, plus ? plus + 4 * g : nullptr);
        }
        for (; i < m; ++i)
            for (Index g = g0; g < g1 && 4 * g <= i; ++g)
                SubtractRow(a + i, lda, depth, packed + g * depth * 4, c + 4 * g * ldc + i, ldc, Smaller(4, m - 4 * g),
                            plus ? plus + i : nullptr, plus ? plus + 4 * g : nullptr);
    }
}

// Left-looking by blocks of columns: a block first loses the products of every column before it
// (tiles of rows against four of its columns at a time, the block's rows of the earlier columns
// packed four by four), then is factored column by column.
Index PELMORA_FRONTIER_NAME(FrontierCholesky)(double* a, Index ld, Index n, Index columns, const double* limit,
                                              double* packed)
{
    for (Index j0 = 0; j0 < columns; j0 += CholeskyBlock) {
        const Index width = Smaller(CholeskyBlock, columns - j0);
        const Index groups = (width + 3) / 4;
        if (j0 > 0) {
            // packed[(g j0 + p) 4 + q] = L(j0 + 4 g + q, p), 0 beyond the block.
            for (Index g = 0; g < groups; ++g)
                for (Index p = 0; p < j0; ++p)
                    for (Index q = 0; q < 4; ++q)
                        packed[(g * j0 + p) * 4 + q] = 4 * g + q < width ? a[p * ld + j0 + 4 * g + q] : 0.0;
            // Every row from the block's first: above the diagonal the results are scratch. The
            // rows of a tile in the earlier columns are copied together first.
            double* strip = packed + groups * j0 * 4;
            Index i = j0;
            for (; i + TileRows <= n; i += TileRows) {
                for (Index p = 0; p < j0; ++p) {
                    Store(strip + p * TileRows, Load(a + p * ld + i));
                    Store(strip + p * TileRows + Lanes, Load(a + p * ld + i + Lanes));
                }
                for (Index g = 0; g < groups; ++g)
                    SubtractTile(strip, TileRows, j0, packed + g * j0 * 4, a + (j0 + 4 * g) * ld + i, ld,
                                 Smaller(4, width - 4 * g));
            }
            for (; i < n; ++i)
                for (Index g = 0; g < groups; ++g)
                    SubtractRow(a + i, ld, j0, packed + g * j0 * 4, a + (j0 + 4 * g) * ld + i, ld,
                                Smaller(4, width - 4 * g));
        }
        for (Index j = j0; j < j0 + width; ++j) {
            double* column = a + j * ld;
            for (Index q = j0; q < j; ++q)
                SubtractOne(a + q * ld + j, a[q * ld + j], column + j, n - j);
            const double pivot = column[j];
            if (!(pivot > limit[j]))
                return j;
            const double root = __builtin_sqrt(pivot);
            column[j] = root;
            DivideAll(root, column + j + 1, n - j - 1);
        }
    }
    return columns;
}

}  // namespace pelmora
