#pragma once
// The loops that take the time of the critical line walk's free set (FreeSet.cpp): solves with
// its Cholesky factor and products with the covariances of the assets outside it; and the
// Cholesky factorisation by which the checks of the statistics (ExactFrontierChecks.cpp) show
// that the whole covariance matrix is positive definite.
//
// One version per instruction set, each in a file of its own built for that set
// (FrontierKernelSse2.cpp, FrontierKernelAvx2.cpp, FrontierKernelAvx512.cpp), chosen at run time
// as the simulation kernels are (model/ProcessorFeatures.h gives the rule;
// PELMORA_FRONTIER_KERNEL names one). Every version adds the same terms in the same order, so all
// give the same bits: vectors run across independent results (the rows of a product, the rows
// a column of the factor updates), and a dot product, whose terms meet in one sum, always adds
// them into eight partial sums (term m into sum m mod 8) that are then added pairwise,
// ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)), whatever the register width. The
// factorisation's sums run across the rows of a column, each adding its terms in order.
//
// Matrices are column-major with the column stride `ld`.
#include <cstddef>
#include <vector>

#include "model/ProcessorFeatures.h"

namespace pelmora {

struct TFrontierKernel {
    const char* Name;
    TProcessorFeature Feature;
    // x := L^-1 x for the lower triangular k x k matrix L.
    void (*Forward)(const double* l, std::ptrdiff_t ld, std::ptrdiff_t k, double* x);
    // x := L^-T x for the lower triangular k x k matrix L.
    void (*Backward)(const double* l, std::ptrdiff_t ld, std::ptrdiff_t k, double* x);
    // The same for x and y in one pass over L, each with the bits of its own solve.
    void (*ForwardTwo)(const double* l, std::ptrdiff_t ld, std::ptrdiff_t k, double* x, double* y);
    void (*BackwardTwo)(const double* l, std::ptrdiff_t ld, std::ptrdiff_t k, double* x, double* y);
    // out := A x for A rows x k, and out0 := A x0, out1 := A x1 in one pass over A. Each row adds
    // the columns four at a time, (a0 x0 + a1 x1) + (a2 x2 + a3 x3), then the last ones singly.
    void (*Times)(const double* a, std::ptrdiff_t ld, std::ptrdiff_t rows, std::ptrdiff_t k, const double* x,
                  double* out);
    void (*TimesTwo)(const double* a, std::ptrdiff_t ld, std::ptrdiff_t rows, std::ptrdiff_t k, const double* x0,
                     const double* x1, double* out0, double* out1);
    // The first `columns` columns of the lower Cholesky factor of the symmetric n x n matrix
    // whose lower triangle a holds (all n rows of them), in place of that triangle (the rest of
    // a is scratch). Element (i, j) first loses, one sum added in order of p, the products
    // L(i, p) L(j, p) of the columns p of the blocks of 32 before j's; then, one at a time in
    // order, those of the columns of its own block before j; its pivot then must be above
    // limit[j], and the column is divided by the pivot's square root. Stops at the first column
    // whose pivot is not above its limit and returns it (the factor is then complete to the left
    // of it only); `columns` when every pivot is. scratch holds FrontierCholeskyScratch(n)
    // doubles.
    std::ptrdiff_t (*Cholesky)(double* a, std::ptrdiff_t ld, std::ptrdiff_t n, std::ptrdiff_t columns,
                               const double* limit, double* scratch);
    // One plane rotation of a column of the factor against x, row by row: v = (from[i] + sine
    // x[i]) / cosine, x[i] := cosine x[i] - sine v, to[i] := v.
    void (*Rotate)(const double* from, double* to, double* x, std::ptrdiff_t count, double sine, double cosine);
    // The same rotation with cosine c and sine s of its angle, without divisions: to[i] :=
    // c from[i] + s x[i], x[i] := c x[i] - s from[i].
    void (*RotatePlane)(const double* from, double* to, double* x, std::ptrdiff_t count, double c, double s);
    // c(i, j) -= sum over p < depth of a(i, p) a(j, p) on the lower triangle (i >= j) of the
    // m x m matrix c, the sum added in order of p before it is taken off; then, unless plus is
    // nullptr, c(i, j) += plus[i] plus[j] (depth may be 0). Some elements above the diagonal are
    // overwritten with scratch. scratch holds FrontierProductsScratch(m, depth) doubles.
    void (*SubtractProducts)(double* c, std::ptrdiff_t ldc, std::ptrdiff_t m, const double* a, std::ptrdiff_t lda,
                             std::ptrdiff_t depth, const double* plus, double* scratch);
};

// The factorisation's blocks of columns, and the scratch it needs: the rows of a block in the
// columns before it, four columns to a group, and those of a tile of up to 16 rows.
constexpr std::ptrdiff_t FrontierCholeskyBlock = 32;
constexpr std::ptrdiff_t FrontierCholeskyScratch(std::ptrdiff_t n) { return (FrontierCholeskyBlock + 16) * n; }
// SubtractProducts packs a's rows four by four, and those of a tile of up to 16 rows.
constexpr std::ptrdiff_t FrontierProductsScratch(std::ptrdiff_t m, std::ptrdiff_t depth)
{
    return ((m + 3) / 4 * 4 + 16) * depth;
}

// The version in use: the one PELMORA_FRONTIER_KERNEL names when the processor can run it,
// otherwise the widest it can.
const TFrontierKernel& FrontierKernel();

// For tests that compare the versions: every version this processor can run, narrowest first,
// and a choice of the one in use from then on (nullptr: back to the usual choice).
std::vector<const TFrontierKernel*> RunnableFrontierKernels();
void UseFrontierKernel(const TFrontierKernel* kernel);

#define PELMORA_FRONTIER_KERNEL_FUNCTIONS(suffix)                                                                   \
    void FrontierForward##suffix(const double* l, std::ptrdiff_t ld, std::ptrdiff_t k, double* x);                  \
    void FrontierBackward##suffix(const double* l, std::ptrdiff_t ld, std::ptrdiff_t k, double* x);                 \
    void FrontierForwardTwo##suffix(const double* l, std::ptrdiff_t ld, std::ptrdiff_t k, double* x, double* y);    \
    void FrontierBackwardTwo##suffix(const double* l, std::ptrdiff_t ld, std::ptrdiff_t k, double* x, double* y);   \
    void FrontierTimes##suffix(const double* a, std::ptrdiff_t ld, std::ptrdiff_t rows, std::ptrdiff_t k,           \
                               const double* x, double* out);                                                       \
    void FrontierTimesTwo##suffix(const double* a, std::ptrdiff_t ld, std::ptrdiff_t rows, std::ptrdiff_t k,        \
                                  const double* x0, const double* x1, double* out0, double* out1);                  \
    std::ptrdiff_t FrontierCholesky##suffix(double* a, std::ptrdiff_t ld, std::ptrdiff_t n, std::ptrdiff_t columns, \
                                            const double* limit, double* scratch);                                  \
    void FrontierRotate##suffix(const double* from, double* to, double* x, std::ptrdiff_t count, double sine,       \
                                double cosine);                                                                     \
    void FrontierRotatePlane##suffix(const double* from, double* to, double* x, std::ptrdiff_t count, double c,     \
                                     double s);                                                                     \
    void FrontierSubtractProducts##suffix(double* c, std::ptrdiff_t ldc, std::ptrdiff_t m, const double* a,         \
                                          std::ptrdiff_t lda, std::ptrdiff_t depth, const double* plus,             \
                                          double* scratch);
PELMORA_FRONTIER_KERNEL_FUNCTIONS(Sse2)
PELMORA_FRONTIER_KERNEL_FUNCTIONS(Avx2)
PELMORA_FRONTIER_KERNEL_FUNCTIONS(Avx512)
#undef PELMORA_FRONTIER_KERNEL_FUNCTIONS

}  // namespace pelmora
