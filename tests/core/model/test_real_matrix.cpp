/*
 * Tests TRealMatrix through its public fields FRowCount, FColumnCount and FData and through its
 * methods. Resizing keeps the overlapping elements and zero-fills new ones, and column statistics
 * skip missing values, giving the missing value when none are left. InverseOfMatrix returns 0 on
 * success and -1 on failure. The helpers call SetSize before writing into FData, so every test
 * relies on SetSize providing the rows. The last test checks that a block handed out by
 * SharedElements keeps its values whatever the matrix does afterwards.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "model/RealMatrix.h"

using namespace pelmora;

namespace {
const double NaN = pelmora::MissingValue();

// Makes the matrix an n x 1 column holding the values from top to bottom, replacing whatever
// column it held before.
void FillColumn(TRealMatrix& m, std::initializer_list<double> values)
{
    m.SetSize(int32_t(values.size()), 1);
    int32_t r = 0;
    for (double v : values)
        m.FData[r++][0] = v;
}

// Writes the values row by row; the list must hold at least rows * cols values, as the iterator is
// never checked against its end.
void Fill(TRealMatrix& m, int32_t rows, int32_t cols, std::initializer_list<double> values)
{
    m.SetSize(rows, cols);
    auto it = values.begin();
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c)
            m.FData[r][c] = *it++;
}
}  // namespace

TEST(RealMatrix, MissingValueHasTheQuietNaNPattern)
{
    EXPECT_EQ(std::bit_cast<uint64_t>(NaN), UINT64_C(0xFFF8000000000000));
}

TEST(RealMatrix, NewMatrixIsEmptyAndSetSizeKeepsOverlapAndZeroFills)
{
    TRealMatrix m;
    EXPECT_EQ(m.FRowCount, 0);
    EXPECT_EQ(m.FColumnCount, 0);
    Fill(m, 3, 2, {1, 2, 3, 4, 5, 6});
    // Going from 3x2 to 2x3 keeps the shared 2x2 block (1, 2, 3, 4), drops the third row and adds
    // a zeroed third column.
    m.SetSize(2, 3);
    EXPECT_EQ(m.FRowCount, 2);
    EXPECT_EQ(m.FColumnCount, 3);
    EXPECT_EQ(m.FData[0][0], 1);
    EXPECT_EQ(m.FData[0][1], 2);
    EXPECT_EQ(m.FData[1][0], 3);
    EXPECT_EQ(m.FData[1][1], 4);
    EXPECT_EQ(m.FData[0][2], 0.0);
    EXPECT_EQ(m.FData[1][2], 0.0);

    // A negative count in either place leaves the size and the values untouched.
    m.SetSize(-1, 3);
    m.SetSize(2, -5);
    EXPECT_EQ(m.FRowCount, 2);
    EXPECT_EQ(m.FColumnCount, 3);
    EXPECT_EQ(m.FData[1][1], 4);

    m.SetSize(0, 4);  // no rows, but the column count is recorded
    EXPECT_EQ(m.FRowCount, 0);
    EXPECT_EQ(m.FColumnCount, 4);
    m.Clear();
    EXPECT_EQ(m.FColumnCount, 0);
}

TEST(RealMatrix, ColumnStatisticsSkipMissingValues)
{
    TRealMatrix m;
    FillColumn(m, {1, NaN, 3});
    EXPECT_DOUBLE_EQ(m.ColumnMean(0), 2.0);
    // Only 1 and 3 count, so the mean is 2 and the sample variance is ((1-2)^2 + (3-2)^2) / (2-1)
    // = 2.
    EXPECT_DOUBLE_EQ(m.ColumnStdDevSample(0), std::sqrt(2.0));

    FillColumn(m, {NaN, 5, -2, NaN});
    EXPECT_EQ(m.ColumnMin(0), -2);
    EXPECT_EQ(m.ColumnMax(0), 5);

    FillColumn(m, {2, -1, 0, NaN, -3});
    // Both start at 99 to show that the method overwrites its outputs rather than adding to them.
    // Zero counts on neither side, giving 2 and -1 + -3 = -4.
    double pos = 99, neg = 99;
    m.ColumnSumPositivesNegatives(0, pos, neg);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(neg, -4);

    FillColumn(m, {NaN, 4, NaN});
    EXPECT_EQ(m.ColumnMean(0), 4);
    EXPECT_TRUE(std::isnan(m.ColumnStdDevSample(0)));  // one value gives NaN, not 0
}

TEST(RealMatrix, StatisticsOfNothingAreMissing)
{
    TRealMatrix empty;
    empty.SetSize(0, 1);
    TRealMatrix allNaN;
    FillColumn(allNaN, {NaN, NaN});
    // An empty column and an all-missing column must give the same missing results.
    for (const TRealMatrix* m : {&empty, &allNaN}) {
        EXPECT_TRUE(std::isnan(m->ColumnMean(0)));
        EXPECT_TRUE(std::isnan(m->ColumnStdDevSample(0)));
        EXPECT_TRUE(std::isnan(m->ColumnMin(0)));
        EXPECT_TRUE(std::isnan(m->ColumnMax(0)));
        EXPECT_TRUE(std::isnan(m->MaximumValue()));
    }
}

TEST(RealMatrix, MaximumValueScansEveryElementAndFillWithValueKeepsTheSize)
{
    TRealMatrix m;
    Fill(m, 2, 3, {NaN, 1, 7, -3, NaN, 2});
    // The scan covers every row and column and passes over NaN cells, so the answer is 7.
    EXPECT_EQ(m.MaximumValue(), 7);
    m.FillWithValue(0.5);
    EXPECT_EQ(m.FRowCount, 2);
    EXPECT_EQ(m.FData[1][1], 0.5);
    EXPECT_EQ(m.MaximumValue(), 0.5);
}

TEST(RealMatrix, CopyFromMatrixIsIndependent)
{
    TRealMatrix a, b;
    Fill(a, 2, 2, {1, 2, 3, 4});
    b.CopyFromMatrix(a);
    // Changing the source afterwards shows that the destination holds its own elements.
    a.FData[0][0] = 9;
    EXPECT_EQ(b.FRowCount, 2);
    EXPECT_EQ(b.FData[0][0], 1);
    EXPECT_EQ(b.FData[1][1], 4);
}

TEST(RealMatrix, InverseOfMatrix)
{
    TRealMatrix source, inverse;
    // A diagonal matrix inverts to the reciprocals 1/2 and 1/4, which are exact, so plain equality
    // holds.
    Fill(source, 2, 2, {2, 0, 0, 4});
    EXPECT_EQ(inverse.InverseOfMatrix(source), 0);
    EXPECT_EQ(inverse.FData[0][0], 0.5);
    EXPECT_EQ(inverse.FData[0][1], 0.0);
    EXPECT_EQ(inverse.FData[1][0], 0.0);
    EXPECT_EQ(inverse.FData[1][1], 0.25);
    EXPECT_EQ(source.FData[0][0], 2);  // the source is never modified

    // For a general matrix, the test checks that source times inverse gives the identity within
    // 1e-12 instead of checking single elements.
    Fill(source, 3, 3, {4, 1, 2, 1, 3, 0, 2, 0, 5});
    ASSERT_EQ(inverse.InverseOfMatrix(source), 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += source.FData[r][k] * inverse.FData[k][c];
            EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12);
        }
}

TEST(RealMatrix, InverseOfMatrixFailures)
{
    TRealMatrix source, inverse;
    // Invertible, but the first pivot is zero and rows are never exchanged.
    Fill(source, 2, 2, {0, 1, 1, 0});
    EXPECT_EQ(inverse.InverseOfMatrix(source), -1);

    // A non-square source leaves the destination exactly as it was.
    Fill(inverse, 1, 2, {7, 8});
    Fill(source, 2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(inverse.InverseOfMatrix(source), -1);
    EXPECT_EQ(inverse.FRowCount, 1);
    EXPECT_EQ(inverse.FData[0][1], 8);

    // Singular, NaN and overflowing sources fail without throwing.
    Fill(source, 2, 2, {1, 2, 2, 4});
    // The second row is twice the first, so no inverse exists.
    EXPECT_EQ(inverse.InverseOfMatrix(source), -1);
    Fill(source, 2, 2, {1, NaN, 0, 1});
    EXPECT_EQ(inverse.InverseOfMatrix(source), -1);
    Fill(source, 2, 2, {1e-300, 1e300, 1e300, 1});
    EXPECT_EQ(inverse.InverseOfMatrix(source), -1);

    TRealMatrix empty;
    // An empty source counts as a success and yields a 0 x 0 result.
    EXPECT_EQ(inverse.InverseOfMatrix(empty), 0);
    EXPECT_EQ(inverse.FRowCount, 0);
    EXPECT_EQ(inverse.FColumnCount, 0);
}

// A reader keeps the elements it was given while the matrix moves on: clearing, resizing,
// filling, inverting or swapping never changes or frees the shared block.
TEST(RealMatrix, SharedElementsStayAsTheyWereForTheirReader)
{
    const auto fill = [](TRealMatrix& m) {
        m.SetSize(2, 2);
        m.FData[0][0] = 2.0;
        m.FData[0][1] = 1.0;
        m.FData[1][0] = 1.0;
        m.FData[1][1] = 3.0;
    };
    const std::vector<double> original{2.0, 1.0, 1.0, 3.0};
    const std::vector<std::function<void(TRealMatrix&)>> moves = {
        [](TRealMatrix& m) { m.Clear(); },
        [](TRealMatrix& m) { m.SetSize(2, 2); },
        [](TRealMatrix& m) { m.SetSize(3, 2); },
        [](TRealMatrix& m) { m.SetSize(2, 3); },
        [](TRealMatrix& m) { m.FillWithValue(7.0); },
        [](TRealMatrix& m) {
            TRealMatrix source;
            source.SetSize(2, 2);
            source.FData[0][0] = source.FData[1][1] = 4.0;
            EXPECT_EQ(m.InverseOfMatrix(source), 0);
        },
        [](TRealMatrix& m) {
            TRealMatrix other;
            other.SetSize(1, 1);
            m.Swap(other);
        },
    };
    for (std::size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(i);
        TRealMatrix m;
        fill(m);
        // The reader takes the elements row by row, matching original.
        const std::shared_ptr<const std::vector<double>> shared = m.SharedElements();
        EXPECT_EQ(*shared, original);
        moves[i](m);
        // The matrix writes into a block of its own from now on.
        if (m.FRowCount > 0 && m.FColumnCount > 0) {
            m.FData[0][0] = -1.0;
            EXPECT_NE(m.SharedElements().get(), shared.get());
        }
        EXPECT_EQ(*shared, original);
    }
    // Unshared, resizing keeps the values as before.
    TRealMatrix alone;
    fill(alone);
    // With no reader, growing to 3x2 keeps the earlier values and zero-fills the new row.
    alone.SetSize(3, 2);
    EXPECT_EQ(alone.FData[1][1], 3.0);
    EXPECT_EQ(alone.FData[2][1], 0.0);
}
