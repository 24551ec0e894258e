#include "model/RealMatrix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <utility>

namespace pelmora {

double MissingValue() { return std::bit_cast<double>(UINT64_C(0xFFF8000000000000)); }

void TRealMatrix::Bind()
{
    FData.FBase = FStorage->data();
    FData.FStride = FColumnCount;
}

std::vector<double>& TRealMatrix::OwnStorage()
{
    if (FStorage.use_count() > 1) {
        FStorage = std::make_shared<std::vector<double>>(*FStorage);
        Bind();
    }
    return *FStorage;
}

void TRealMatrix::Clear()
{
    FStorage = std::make_shared<std::vector<double>>();
    FRowCount = 0;
    FColumnCount = 0;
    Bind();
}

void TRealMatrix::SetSize(int32_t ARowCount, int32_t AColCount)
{
    if (ARowCount < 0 || AColCount < 0)
        return;
    if (AColCount == FColumnCount && FStorage.use_count() == 1) {
        FStorage->resize(std::size_t(ARowCount) * std::size_t(AColCount), 0.0);
    } else {
        std::vector<double> resized(std::size_t(ARowCount) * std::size_t(AColCount), 0.0);
        const int32_t rows = ARowCount < FRowCount ? ARowCount : FRowCount;
        const int32_t cols = AColCount < FColumnCount ? AColCount : FColumnCount;
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < cols; ++c)
                resized[std::size_t(r) * AColCount + c] = (*FStorage)[std::size_t(r) * FColumnCount + c];
        FStorage = std::make_shared<std::vector<double>>(std::move(resized));
    }
    FRowCount = ARowCount;
    FColumnCount = AColCount;
    Bind();
}

void TRealMatrix::SetZeroSizeInSteps(int32_t ARowCount, int32_t AColCount, const std::function<void()>& step)
{
    if (ARowCount < 0 || AColCount < 0)
        return;
    Clear();
    // Reserved first, so that growing never moves what is zeroed already.
    constexpr std::size_t Block = std::size_t(1) << 20;
    const std::size_t total = std::size_t(ARowCount) * std::size_t(AColCount);
    auto storage = std::make_shared<std::vector<double>>();
    storage->reserve(total);
    while (storage->size() < total) {
        storage->resize(std::min(total, storage->size() + Block), 0.0);
        if (step)
            step();
    }
    FStorage = std::move(storage);
    FRowCount = ARowCount;
    FColumnCount = AColCount;
    Bind();
}

void TRealMatrix::FillWithValue(double AValue)
{
    for (double& x : OwnStorage())
        x = AValue;
}

double TRealMatrix::ColumnMean(int32_t AColumn) const
{
    int32_t n = FRowCount;
    double sum = 0.0;
    for (int32_t r = 0; r < FRowCount; ++r) {
        const double x = FData[r][AColumn];
        if (std::isnan(x))
            --n;
        else
            sum += x;
    }
    if (n <= 0)
        return MissingValue();
    return sum / n;
}

double TRealMatrix::ColumnStdDevSample(int32_t AColumn) const
{
    const double m = ColumnMean(AColumn);
    if (std::isnan(m))
        return MissingValue();
    int32_t n = FRowCount;
    double ss = 0.0;
    for (int32_t r = 0; r < FRowCount; ++r) {
        const double x = FData[r][AColumn];
        if (std::isnan(x)) {
            --n;
        } else {
            const double d = x - m;
            ss += d * d;
        }
    }
    if (n > 1)
        return std::sqrt(ss / (n - 1));
    return MissingValue();
}

double TRealMatrix::ColumnMin(int32_t AColumn) const
{
    double result = MissingValue();
    for (int32_t r = 0; r < FRowCount; ++r) {
        const double x = FData[r][AColumn];
        if (!std::isnan(x) && (std::isnan(result) || x < result))
            result = x;
    }
    return result;
}

double TRealMatrix::ColumnMax(int32_t AColumn) const
{
    double result = MissingValue();
    for (int32_t r = 0; r < FRowCount; ++r) {
        const double x = FData[r][AColumn];
        if (!std::isnan(x) && (std::isnan(result) || x > result))
            result = x;
    }
    return result;
}

void TRealMatrix::ColumnSumPositivesNegatives(int32_t AColumn, double& PosSum, double& NegSum) const
{
    PosSum = 0.0;
    NegSum = 0.0;
    for (int32_t r = 0; r < FRowCount; ++r) {
        const double x = FData[r][AColumn];
        if (x > 0.0)
            PosSum += x;
        else if (x < 0.0)
            NegSum += x;
    }
}

double TRealMatrix::MaximumValue() const
{
    double result = MissingValue();
    for (const double x : *FStorage)
        if (!std::isnan(x) && (std::isnan(result) || x > result))
            result = x;
    return result;
}

void TRealMatrix::CopyFromMatrix(const TRealMatrix& AnotherMatrix)
{
    if (&AnotherMatrix == this)
        return;
    FStorage = std::make_shared<std::vector<double>>(*AnotherMatrix.FStorage);
    FRowCount = AnotherMatrix.FRowCount;
    FColumnCount = AnotherMatrix.FColumnCount;
    Bind();
}

int32_t TRealMatrix::InverseOfMatrix(const TRealMatrix& AnotherMatrix)
{
    if (AnotherMatrix.FRowCount != AnotherMatrix.FColumnCount)
        return -1;
    try {
        const int32_t n = AnotherMatrix.FColumnCount;
        SetSize(n, n);
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c)
                FData[r][c] = r == c ? 1.0 : 0.0;

        TRealMatrix work;
        work.CopyFromMatrix(AnotherMatrix);
        // An infinity or NaN appearing anywhere is an arithmetic fault of the elimination.
        auto bad = [](double x) { return !std::isfinite(x); };
        for (int32_t i = 0; i < n; ++i) {
            const double p = work.FData[i][i];
            if (p == 0.0 || std::isnan(p))
                return -1;
            double* wi = work.FData[i];
            double* di = FData[i];
            for (int32_t l = 0; l < n; ++l) {
                wi[l] = wi[l] / p;
                di[l] = di[l] / p;
                if (bad(wi[l]) || bad(di[l]))
                    return -1;
            }
            for (int32_t k = 0; k < n; ++k) {
                if (k == i)
                    continue;
                double* wk = work.FData[k];
                double* dk = FData[k];
                const double f = wk[i];
                for (int32_t l = 0; l < n; ++l) {
                    wk[l] = wk[l] - f * wi[l];
                    dk[l] = dk[l] - f * di[l];
                    if (bad(wk[l]) || bad(dk[l]))
                        return -1;
                }
            }
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void TRealMatrix::Swap(TRealMatrix& AnotherMatrix)
{
    FStorage.swap(AnotherMatrix.FStorage);
    std::swap(FRowCount, AnotherMatrix.FRowCount);
    std::swap(FColumnCount, AnotherMatrix.FColumnCount);
    Bind();
    AnotherMatrix.Bind();
}

}  // namespace pelmora
