// The free set's kernels: each version this processor can run gives the same bits, in its own
// solves and products and in whole frontiers, with and without limits.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "LimitsTestSupport.h"
#include "optimization/exact/core/FrontierKernel.h"

using namespace pelmora;
using pelmora::test::TProblem;

namespace pelmora {
// The eight-lane body built with the baseline flags (frontier_kernel_wide.cpp).
void FrontierForwardWideForTests(const double* l, std::ptrdiff_t ld, std::ptrdiff_t k, double* x);
void FrontierBackwardWideForTests(const double* l, std::ptrdiff_t ld, std::ptrdiff_t k, double* x);
void FrontierForwardTwoWideForTests(const double* l, std::ptrdiff_t ld, std::ptrdiff_t k, double* x, double* y);
void FrontierBackwardTwoWideForTests(const double* l, std::ptrdiff_t ld, std::ptrdiff_t k, double* x, double* y);
void FrontierTimesWideForTests(const double* a, std::ptrdiff_t ld, std::ptrdiff_t rows, std::ptrdiff_t k,
                               const double* x, double* out);
void FrontierTimesTwoWideForTests(const double* a, std::ptrdiff_t ld, std::ptrdiff_t rows, std::ptrdiff_t k,
                                  const double* x0, const double* x1, double* out0, double* out1);
std::ptrdiff_t FrontierCholeskyWideForTests(double* a, std::ptrdiff_t ld, std::ptrdiff_t n, std::ptrdiff_t columns,
                                            const double* limit, double* scratch);
void FrontierRotateWideForTests(const double* from, double* to, double* x, std::ptrdiff_t count, double sine,
                                double cosine);
void FrontierRotatePlaneWideForTests(const double* from, double* to, double* x, std::ptrdiff_t count, double c,
                                     double s);
void FrontierSubtractProductsWideForTests(double* c, std::ptrdiff_t ldc, std::ptrdiff_t m, const double* a,
                                          std::ptrdiff_t lda, std::ptrdiff_t depth, const double* plus,
                                          double* scratch);
}  // namespace pelmora

namespace {

constexpr TFrontierKernel WideForTests = {"wide",
                                          TProcessorFeature::Sse2,
                                          FrontierForwardWideForTests,
                                          FrontierBackwardWideForTests,
                                          FrontierForwardTwoWideForTests,
                                          FrontierBackwardTwoWideForTests,
                                          FrontierTimesWideForTests,
                                          FrontierTimesTwoWideForTests,
                                          FrontierCholeskyWideForTests,
                                          FrontierRotateWideForTests,
                                          FrontierRotatePlaneWideForTests,
                                          FrontierSubtractProductsWideForTests};

// Back to the usual choice when a test ends, whatever it forced.
struct TKernelScope {
    explicit TKernelScope(const TFrontierKernel* kernel) { UseFrontierKernel(kernel); }
    ~TKernelScope() { UseFrontierKernel(nullptr); }
};

// Every version this processor runs, and the widest body wherever it runs.
std::vector<const TFrontierKernel*> EveryKernel()
{
    std::vector<const TFrontierKernel*> kernels = RunnableFrontierKernels();
    kernels.push_back(&WideForTests);
    return kernels;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Every double of a frontier, in order.
std::vector<double> Numbers(const TExactFrontier& f)
{
    std::vector<double> all;
    for (const TExactTurningPoint& t : f.TurningPoints) {
        all.insert(all.end(), t.Weights.begin(), t.Weights.end());
        all.push_back(t.Lambda);
        all.push_back(t.StdDev);
    }
    for (const TExactSegment& s : f.Segments) {
        all.push_back(s.VarianceSlope);
        all.push_back(s.VarianceCurvature);
    }
    return all;
}

}  // namespace

TEST(FrontierKernel, EveryVersionSolvesAndMultipliesAlike)
{
    const std::vector<const TFrontierKernel*> kernels = EveryKernel();
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    // Sizes around the blocks of four and the eight partial sums, in a matrix with room to spare.
    for (std::ptrdiff_t k : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 61}) {
        SCOPED_TRACE("size " + std::to_string(k));
        const std::ptrdiff_t ld = k + 3;
        const std::size_t count = std::size_t(k);
        std::vector<double> l(std::size_t(ld) * count, 0.0), a(std::size_t(ld) * count), x(count), y(count);
        for (std::ptrdiff_t c = 0; c < k; ++c) {
            l[std::size_t(c * ld + c)] = 1.0 + 0.5 * uniform(random);
            for (std::ptrdiff_t r = c + 1; r < k; ++r)
                l[std::size_t(c * ld + r)] = 0.3 * uniform(random);
        }
        for (double& v : a)
            v = uniform(random);
        for (std::ptrdiff_t i = 0; i < k; ++i) {
            x[std::size_t(i)] = uniform(random);
            y[std::size_t(i)] = uniform(random);
        }

        std::vector<std::vector<double>> results;
        for (const TFrontierKernel* kernel : kernels) {
            const std::size_t rows = std::size_t(ld);
            std::vector<double> forward = x, backward = x, once(rows), two0(rows), two1(rows);
            kernel->Forward(l.data(), ld, k, forward.data());
            kernel->Backward(l.data(), ld, k, backward.data());
            kernel->Times(a.data(), ld, ld, k, x.data(), once.data());
            kernel->TimesTwo(a.data(), ld, ld, k, x.data(), y.data(), two0.data(), two1.data());
            // The solves solve: L forward = x and L' backward = x.
            for (std::ptrdiff_t i = 0; i < k; ++i) {
                double lf = 0.0, ltb = 0.0;
                for (std::ptrdiff_t j = 0; j <= i; ++j)
                    lf += l[std::size_t(j * ld + i)] * forward[std::size_t(j)];
                for (std::ptrdiff_t j = i; j < k; ++j)
                    ltb += l[std::size_t(i * ld + j)] * backward[std::size_t(j)];
                EXPECT_NEAR(lf, x[std::size_t(i)], 1e-12) << kernel->Name;
                EXPECT_NEAR(ltb, x[std::size_t(i)], 1e-12) << kernel->Name;
            }
            // The solves and the product with two vectors are those with each.
            std::vector<double> forward0 = x, forward1 = y, backward0 = x, backward1 = y;
            kernel->ForwardTwo(l.data(), ld, k, forward0.data(), forward1.data());
            kernel->BackwardTwo(l.data(), ld, k, backward0.data(), backward1.data());
            EXPECT_TRUE(SameBits(forward, forward0)) << kernel->Name;
            EXPECT_TRUE(SameBits(backward, backward0)) << kernel->Name;
            std::vector<double> forwardY = y, backwardY = y;
            kernel->Forward(l.data(), ld, k, forwardY.data());
            kernel->Backward(l.data(), ld, k, backwardY.data());
            EXPECT_TRUE(SameBits(forwardY, forward1)) << kernel->Name;
            EXPECT_TRUE(SameBits(backwardY, backward1)) << kernel->Name;
            EXPECT_TRUE(SameBits(once, two0)) << kernel->Name;
            // A plane rotation as a leaving asset's factor takes one: from and x come back from its
            // results.
            std::vector<double> to(count), rotated = y;
            const double cosine = 1.25, sine = 0.75;
            kernel->Rotate(x.data(), to.data(), rotated.data(), k, sine, cosine);
            for (std::ptrdiff_t i = 0; i < k; ++i) {
                const std::size_t u = std::size_t(i);
                EXPECT_NEAR(to[u] * cosine - sine * y[u], x[u], 1e-14) << kernel->Name;
                EXPECT_NEAR((rotated[u] + sine * to[u]) / cosine, y[u], 1e-14) << kernel->Name;
            }
            // The plane rotation without divisions, by an angle of cosine 0.6 and sine 0.8: its
            // inverse gives from and x back.
            std::vector<double> toPlane(count), plane = y;
            kernel->RotatePlane(x.data(), toPlane.data(), plane.data(), k, 0.6, 0.8);
            for (std::ptrdiff_t i = 0; i < k; ++i) {
                const std::size_t u = std::size_t(i);
                EXPECT_NEAR(0.6 * toPlane[u] - 0.8 * plane[u], x[u], 1e-15) << kernel->Name;
                EXPECT_NEAR(0.8 * toPlane[u] + 0.6 * plane[u], y[u], 1e-15) << kernel->Name;
            }
            std::vector<double> all = forward;
            for (const auto* part : {&backward, &once, &two0, &two1, &to, &rotated, &toPlane, &plane})
                all.insert(all.end(), part->begin(), part->end());
            results.push_back(std::move(all));
        }
        for (std::size_t v = 1; v < results.size(); ++v)
            EXPECT_TRUE(SameBits(results[0], results[v])) << kernels[v]->Name << " differs from " << kernels[0]->Name;
    }
}

TEST(FrontierKernel, EveryVersionFactorsAlike)
{
    const std::vector<const TFrontierKernel*> kernels = EveryKernel();
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    // Sizes around the tiles of rows (4, 8, 16), the groups of four columns and the blocks of 32.
    for (std::ptrdiff_t n : {1, 3, 4, 7, 16, 31, 32, 33, 37, 64, 70, 131}) {
        SCOPED_TRACE("size " + std::to_string(n));
        const std::size_t count = std::size_t(n);
        const std::ptrdiff_t ld = n + 5;
        // A covariance matrix of 2 n observations of n returns with a common part.
        std::vector<double> returns(2 * count * count);
        for (double& r : returns)
            r = uniform(random);
        std::vector<double> s(std::size_t(ld) * count, 7.0), limit(count, 0.0);
        for (std::size_t i = 0; i < count; ++i)
            for (std::size_t j = 0; j < count; ++j) {
                double sum = 0.0;
                for (std::size_t t = 0; t < 2 * count; ++t)
                    sum += returns[t * count + i] * returns[t * count + j];
                s[j * std::size_t(ld) + i] = sum / double(2 * count) + 0.5;
            }
        std::vector<std::vector<double>> factors;
        for (const TFrontierKernel* kernel : kernels) {
            std::vector<double> l = s, scratch(std::size_t(FrontierCholeskyScratch(n)), -1.0);
            ASSERT_EQ(kernel->Cholesky(l.data(), ld, n, n, limit.data(), scratch.data()), n) << kernel->Name;
            // L L' = S on the lower triangle, to rounding.
            for (std::ptrdiff_t i = 0; i < n; ++i)
                for (std::ptrdiff_t j = 0; j <= i; ++j) {
                    double sum = 0.0;
                    for (std::ptrdiff_t p = 0; p <= j; ++p)
                        sum += l[std::size_t(p * ld + i)] * l[std::size_t(p * ld + j)];
                    ASSERT_NEAR(sum, s[std::size_t(j * ld + i)], 1e-12) << kernel->Name << " at " << i << ", " << j;
                }
            std::vector<double> lower;
            for (std::ptrdiff_t j = 0; j < n; ++j)
                lower.insert(lower.end(), l.begin() + j * ld + j, l.begin() + j * ld + n);
            // The first columns alone, for all rows, are the full factor's.
            const std::ptrdiff_t half = (n + 1) / 2;
            std::vector<double> part = s;
            ASSERT_EQ(kernel->Cholesky(part.data(), ld, n, half, limit.data(), scratch.data()), half) << kernel->Name;
            for (std::ptrdiff_t j = 0; j < half; ++j)
                EXPECT_EQ(
                    std::memcmp(part.data() + j * ld + j, l.data() + j * ld + j, std::size_t(n - j) * sizeof(double)),
                    0)
                    << kernel->Name << " column " << j;
            factors.push_back(std::move(lower));
        }
        for (std::size_t v = 1; v < factors.size(); ++v)
            EXPECT_TRUE(SameBits(factors[0], factors[v])) << kernels[v]->Name << " differs from " << kernels[0]->Name;

        // An asset that is a combination of two before it (its pivot is rounding only), and then a
        // variance lowered below what its covariances allow: the first such column is named.
        if (n >= 6) {
            const std::ptrdiff_t at = n - 2;
            std::vector<double> singular = s;
            for (std::ptrdiff_t i = 0; i < n; ++i) {
                const double v = 0.5 * s[std::size_t(i * ld + 1)] - 2.0 * s[std::size_t(i * ld + 4)];
                singular[std::size_t(at * ld + i)] = singular[std::size_t(i * ld + at)] = v;
            }
            singular[std::size_t(at * ld + at)] =
                0.25 * s[std::size_t(ld + 1)] - 2.0 * s[std::size_t(4 * ld + 1)] + 4.0 * s[std::size_t(4 * ld + 4)];
            std::vector<double> shrunk = s;
            shrunk[std::size_t(5 * ld + 5)] = 0.01;
            for (const TFrontierKernel* kernel : kernels) {
                std::vector<double> l = singular, limits(count), scratch(std::size_t(FrontierCholeskyScratch(n)));
                for (std::ptrdiff_t j = 0; j < n; ++j)
                    limits[std::size_t(j)] = 1e-10 * s[std::size_t(j * ld + j)];
                EXPECT_EQ(kernel->Cholesky(l.data(), ld, n, n, limits.data(), scratch.data()), at) << kernel->Name;
                l = shrunk;
                EXPECT_EQ(kernel->Cholesky(l.data(), ld, n, n, limits.data(), scratch.data()), 5) << kernel->Name;
            }
        }
    }
}

TEST(FrontierKernel, EveryVersionSubtractsProductsAlike)
{
    const std::vector<const TFrontierKernel*> kernels = EveryKernel();
    std::mt19937_64 random(13);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    // Sizes around the tiles of rows and the groups of four columns; depths of none (only the
    // rank-one term), one, a few and a whole panel; with and without the rank-one term.
    for (std::ptrdiff_t m : {1, 3, 4, 7, 8, 9, 16, 17, 33, 70})
        for (std::ptrdiff_t depth : {0, 1, 5, 32})
            for (const bool withPlus : {false, true}) {
                if (depth == 0 && !withPlus)
                    continue;
                SCOPED_TRACE("size " + std::to_string(m) + ", depth " + std::to_string(depth) +
                             (withPlus ? ", plus" : ""));
                const std::ptrdiff_t ldc = m + 3, lda = m + 5;
                std::vector<double> c(std::size_t(ldc * m)), a(std::size_t(lda * depth)),
                    plus(static_cast<std::size_t>(m));
                for (double& v : c)
                    v = uniform(random);
                for (double& v : a)
                    v = uniform(random);
                for (double& v : plus)
                    v = uniform(random);
                std::vector<std::vector<double>> results;
                for (const TFrontierKernel* kernel : kernels) {
                    std::vector<double> out = c, scratch(std::size_t(FrontierProductsScratch(m, depth)) + 1, -1.0);
                    kernel->SubtractProducts(out.data(), ldc, m, a.data(), lda, depth, withPlus ? plus.data() : nullptr,
                                             scratch.data());
                    std::vector<double> lower;
                    for (std::ptrdiff_t j = 0; j < m; ++j)
                        for (std::ptrdiff_t i = j; i < m; ++i) {
                            double sum = 0.0;
                            for (std::ptrdiff_t p = 0; p < depth; ++p)
                                sum += a[std::size_t(p * lda + i)] * a[std::size_t(p * lda + j)];
                            const std::size_t at = std::size_t(j * ldc + i);
                            // The rank-one term is added after the products are taken off, as a
                            // separate pass would add it: exactly.
                            const double subtracted =
                                out[at] - (withPlus ? plus[std::size_t(i)] * plus[std::size_t(j)] : 0.0);
                            EXPECT_NEAR(subtracted, c[at] - sum, 1e-13) << kernel->Name << " at " << i << ", " << j;
                            lower.push_back(out[at]);
                        }
                    // Nothing outside the m x m block is touched.
                    for (std::ptrdiff_t j = 0; j < m; ++j)
                        for (std::ptrdiff_t i = m; i < ldc; ++i)
                            EXPECT_EQ(out[std::size_t(j * ldc + i)], c[std::size_t(j * ldc + i)]) << kernel->Name;
                    if (withPlus) {
                        // One pass with the term gives the bits of the products first and the term after.
                        std::vector<double> twice = c;
                        kernel->SubtractProducts(twice.data(), ldc, m, a.data(), lda, depth, nullptr, scratch.data());
                        for (std::ptrdiff_t j = 0; j < m; ++j)
                            for (std::ptrdiff_t i = j; i < m; ++i) {
                                const std::size_t at = std::size_t(j * ldc + i);
                                EXPECT_EQ(out[at], twice[at] + plus[std::size_t(i)] * plus[std::size_t(j)])
                                    << kernel->Name << " at " << i << ", " << j;
                            }
                    }
                    results.push_back(std::move(lower));
                }
                for (std::size_t v = 1; v < results.size(); ++v)
                    EXPECT_TRUE(SameBits(results[0], results[v]))
                        << kernels[v]->Name << " differs from " << kernels[0]->Name;
            }
}

constexpr std::size_t WideAssets = 300;

TEST(FrontierKernel, EveryVersionWalksTheSameFrontier)
{
    const TProblem p = pelmora::test::RandomProblem(150, 42);
    TWeightLimits limits = UnlimitedWeights(150);
    limits.Groups.push_back({"First third", 0.1, 0.3});
    for (std::size_t i = 0; i < 150; ++i) {
        limits.Max[i] = 0.04;
        limits.Group[i] = i < 50 ? 0 : -1;
    }
    // Without limits, a problem that holds many assets at once, with assets that leave on the way.
    const TProblem wide = pelmora::test::IndependentProblem(WideAssets, 5, 2e-5);
    const std::pair<const TProblem*, TWeightLimits> cases[] = {
        {&p, UnlimitedWeights(150)}, {&p, limits}, {&wide, UnlimitedWeights(WideAssets)}};
    for (const auto& [problem, within] : cases) {
        const std::vector<const TFrontierKernel*> kernels = EveryKernel();
        std::vector<std::vector<double>> results;
        for (const TFrontierKernel* kernel : kernels) {
            TKernelScope scope(kernel);
            const TExactFrontier f = pelmora::test::SolveWithin(*problem, within);
            ASSERT_TRUE(f.Ok()) << f.Error;
            EXPECT_GT(f.TurningPoints.size(), 20u);
            results.push_back(Numbers(f));
            if (problem == &wide) {
                // Assets leave while more are held than switch the set to the factor with every
                // asset's row (64) and fill a panel of its columns (32).
                std::size_t leaving = 0, heldBefore = 0;
                for (const TExactTurningPoint& t : f.TurningPoints) {
                    std::size_t held = 0;
                    for (double w : t.Weights)
                        held += w > 0.0;
                    leaving += heldBefore > 96 && held < heldBefore;
                    heldBefore = held;
                }
                EXPECT_GT(leaving, 5u);
            }
        }
        for (std::size_t v = 1; v < results.size(); ++v)
            EXPECT_TRUE(SameBits(results[0], results[v])) << kernels[v]->Name;
    }
}
