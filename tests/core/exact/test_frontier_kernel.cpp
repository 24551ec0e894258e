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
void FrontierTimesWideForTests(const double* a, std::ptrdiff_t ld, std::ptrdiff_t rows, std::ptrdiff_t k,
                               const double* x, double* out);
void FrontierTimesTwoWideForTests(const double* a, std::ptrdiff_t ld, std::ptrdiff_t rows, std::ptrdiff_t k,
                                  const double* x0, const double* x1, double* out0, double* out1);
}  // namespace pelmora

namespace {

constexpr TFrontierKernel WideForTests = {"wide",
                                          TProcessorFeature::Sse2,
                                          FrontierForwardWideForTests,
                                          FrontierBackwardWideForTests,
                                          FrontierTimesWideForTests,
                                          FrontierTimesTwoWideForTests};

// Back to the usual choice when a test ends, whatever it forced.
struct TKernelScope {
    explicit TKernelScope(const TFrontierKernel* kernel) { UseFrontierKernel(kernel); }
    ~TKernelScope() { UseFrontierKernel(nullptr); }
};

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
    // Every version this processor runs, and the widest body wherever it runs.
    std::vector<const TFrontierKernel*> kernels = RunnableFrontierKernels();
    ASSERT_FALSE(kernels.empty());
    kernels.push_back(&WideForTests);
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
            // The product with two vectors is the product with each.
            EXPECT_TRUE(SameBits(once, two0)) << kernel->Name;
            std::vector<double> all = forward;
            for (const auto* part : {&backward, &once, &two0, &two1})
                all.insert(all.end(), part->begin(), part->end());
            results.push_back(std::move(all));
        }
        for (std::size_t v = 1; v < results.size(); ++v)
            EXPECT_TRUE(SameBits(results[0], results[v])) << kernels[v]->Name << " differs from " << kernels[0]->Name;
    }
}

TEST(FrontierKernel, EveryVersionWalksTheSameFrontier)
{
    const TProblem p = pelmora::test::RandomProblem(150, 42);
    TWeightLimits limits = UnlimitedWeights(150);
    limits.Groups.push_back({"First third", 0.1, 0.3});
    for (std::size_t i = 0; i < 150; ++i) {
        limits.Max[i] = 0.04;
        limits.Group[i] = i < 50 ? 0 : -1;
    }
    for (const TWeightLimits& within : {UnlimitedWeights(150), limits}) {
        std::vector<const TFrontierKernel*> kernels = RunnableFrontierKernels();
        kernels.push_back(&WideForTests);
        std::vector<std::vector<double>> results;
        for (const TFrontierKernel* kernel : kernels) {
            TKernelScope scope(kernel);
            const TExactFrontier f = pelmora::test::SolveWithin(p, within);
            ASSERT_TRUE(f.Ok()) << f.Error;
            EXPECT_GT(f.TurningPoints.size(), 20u);
            results.push_back(Numbers(f));
        }
        for (std::size_t v = 1; v < results.size(); ++v)
            EXPECT_TRUE(SameBits(results[0], results[v])) << kernels[v]->Name;
    }
}
