#pragma once
// The one numeric container of the program: a dense, resizable, row-major matrix of doubles.
// A missing value is a NaN, and every statistic skips NaN elements.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pelmora {
// The missing-value marker: the quiet NaN with the bit pattern 0xFFF8000000000000.
double MissingValue();

class TRealMatrix {
public:
    // Row access: FData[row][column], both 0-based. The elements are one contiguous block;
    // a row is a pointer into it.
    class TRows {
    public:
        double* operator[](int32_t row) const { return FBase + std::ptrdiff_t(row) * FStride; }

    private:
        friend class TRealMatrix;
        double* FBase = nullptr;
        int32_t FStride = 0;
    };

    TRealMatrix() = default;
    TRealMatrix(const TRealMatrix&) = delete;
    TRealMatrix& operator=(const TRealMatrix&) = delete;

    // Read-only: change the size with SetSize, Clear, CopyFromMatrix or InverseOfMatrix.
    int32_t FRowCount = 0;
    int32_t FColumnCount = 0;
    TRows FData;

    void Clear();
    // Resizes; values inside both sizes stay, new positions are 0.0; negative sizes do nothing.
    void SetSize(int32_t ARowCount, int32_t AColCount);
    // Clear, then SetSize to a matrix of zeros whose memory is committed a block of elements at
    // a time, `step` called after each block (it may throw to stop): the memory of a large matrix
    // is only taken from the system as it is first written, which can take seconds.
    void SetZeroSizeInSteps(int32_t ARowCount, int32_t AColCount, const std::function<void()>& step);
    void FillWithValue(double AValue);

    double ColumnMean(int32_t AColumn) const;
    double ColumnStdDevSample(int32_t AColumn) const;
    double ColumnMin(int32_t AColumn) const;
    double ColumnMax(int32_t AColumn) const;
    void ColumnSumPositivesNegatives(int32_t AColumn, double& PosSum, double& NegSum) const;
    double MaximumValue() const;

    // This matrix := inverse of AnotherMatrix by Gauss-Jordan elimination without row
    // exchanges. 0 on success, -1 on failure (non-square source, zero or NaN pivot, or an
    // arithmetic fault); never throws. AnotherMatrix must be another object.
    int32_t InverseOfMatrix(const TRealMatrix& AnotherMatrix);
    void CopyFromMatrix(const TRealMatrix& AnotherMatrix);
    // Exchanges the contents of two matrices without copying elements.
    void Swap(TRealMatrix& AnotherMatrix);

    // The elements as they are now (row-major, FColumnCount a row), for a reader that keeps them
    // after the matrix has moved on, without a copy: SetSize, Clear, FillWithValue and
    // InverseOfMatrix give the matrix a block of its own first, and Swap and Clear leave the
    // shared block to its readers. Writing through FData does not: share only a matrix that is
    // no longer written element by element (the statistics of a loaded group).
    std::shared_ptr<const std::vector<double>> SharedElements() const { return FStorage; }

private:
    void Bind();
    // The block to write into: the matrix's own, copied first when a reader shares it.
    std::vector<double>& OwnStorage();
    std::shared_ptr<std::vector<double>> FStorage = std::make_shared<std::vector<double>>();
};

}  // namespace pelmora
