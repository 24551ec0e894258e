#pragma once
// A workbook whose worksheets are prepared tables, and an import run over it that checks what
// a refused, failed or cancelled import must leave alone.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ImportTestSupport.h"
#include "import/core/ImportFromReader.h"

namespace pelmora::test {

// A workbook whose worksheets are prepared tables.
class TFakeReader : public TWorkbookReader {
public:
    std::vector<std::string> Names;
    std::map<std::string, TWorksheetTable> Tables;
    std::vector<std::string>* ReadLog = nullptr;

    std::vector<std::string> WorksheetNames() override { return Names; }
    TWorksheetTable ReadWorksheet(const std::string& name) override
    {
        if (ReadLog)
            ReadLog->push_back(name);
        const auto it = Tables.find(name);
        if (it == Tables.end())
            throw EWorkbookError("The workbook has no worksheet named " + name + ".");
        return it->second;
    }
};

// A table of numbers: column 0 the dates 40000, 40001, ..., further columns from `prices`
// (one vector per asset).
inline TWorksheetTable PriceTable(const std::vector<std::string>& names, const std::vector<std::vector<double>>& prices)
{
    TWorksheetTable table;
    table.ColumnNames = names;
    const int32_t rows = prices.empty() ? 0 : int32_t(prices.front().size());
    table.Resize(rows);
    for (int32_t i = 1; i <= rows; ++i) {
        table.SetNumber(i, 0, 40000.0 + i - 1, TCellKind::Date);
        for (std::size_t j = 0; j < prices.size(); ++j)
            table.SetNumber(i, int32_t(j + 1), prices[j][std::size_t(i - 1)]);
    }
    return table;
}

inline TWorksheetTable TenRowsAB()
{
    std::vector<double> a, b;
    for (int i = 0; i < 10; ++i) {
        a.push_back(100.0 + i * i);
        b.push_back(50.0 - 2.0 * i + (i % 3));
    }
    return PriceTable({"Date", "A", "B"}, {a, b});
}

struct TImportRun {
    TRecordingHost Host;
    TAssetGroup Group;
    std::vector<std::string> Reads;
    int Opens = 0;

    TImportResult Run(std::function<void(TFakeReader&)> prepare, const TFormatSettings& fs = TFormatSettings::English())
    {
        return ImportPricesWith(
            Host, Group,
            [&](const std::string&) {
                ++Opens;
                auto reader = std::make_unique<TFakeReader>();
                reader->ReadLog = &Reads;
                prepare(*reader);
                return std::unique_ptr<TWorkbookReader>(std::move(reader));
            },
            fs);
    }
};

// Loads the ten-row A/B table as the data a later import must not destroy.
inline void LoadPrevious(TImportRun& run)
{
    run.Host.File = "/data/previous.xlsx";
    ASSERT_EQ(run.Run([](TFakeReader& r) {
        r.Names = {"Old"};
        r.Tables["Old"] = TenRowsAB();
    }),
              TImportResult::Imported);
    run.Host.Messages.clear();
    run.Host.StatusTexts.clear();
    run.Host.Reports.clear();
    run.Host.ProgressEnds = 0;
    run.Group.SharpeOptimum = 1.25;
}

inline void ExpectPreviousData(const TImportRun& run)
{
    ASSERT_EQ(run.Group.FCount, 2);
    ASSERT_EQ(run.Group.Items.size(), 2u);
    EXPECT_EQ(run.Group.Item(0).FName, "A");
    EXPECT_EQ(run.Group.Item(1).FName, "B");
    EXPECT_EQ(run.Group.FDates.FRowCount, 10);
    EXPECT_EQ(run.Group.Item(1).FPrices.FData[9][0], 50.0 - 18.0);
    EXPECT_EQ(run.Group.FCorrelations.FRowCount, 2);
    EXPECT_EQ(run.Group.FCorrelations.FData[0][0], 1.0);
    EXPECT_EQ(run.Group.FReadFromFile, "/data/previous.xlsx");
    EXPECT_EQ(run.Group.SharpeOptimumWeights.size(), 2u);
    EXPECT_EQ(run.Group.SharpeOptimum, 1.25);
    EXPECT_TRUE(run.Host.StatusTexts.empty());
}

}  // namespace pelmora::test
