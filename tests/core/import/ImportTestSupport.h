#pragma once
// A host that answers the import's questions from a script and records what it was shown.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "import/core/ImportProcedure.h"

namespace pelmora::test {

struct TProgressReport {
    TProgressStage Stage;
    int64_t Done;
    int64_t Total;
};

struct TShownMessage {
    std::string Text;
    std::string Caption;
    TMessageIcon Icon;
};

class TRecordingHost : public TImportHost {
public:
    std::optional<uint64_t> Limit;  // the memory limit; the computer's when empty
    std::vector<TProgressReport> Reports;
    // The stage at whose first report the user cancels; none when empty.
    std::optional<TProgressStage> CancelAt;
    int ProgressEnds = 0;
    std::optional<std::string> File;                       // what the open dialog returns
    std::string WorksheetAnswer;                           // what the worksheet dialog returns
    std::vector<std::vector<std::string>> WorksheetLists;  // every list the dialog was shown
    std::vector<TShownMessage> Messages;
    std::vector<std::string> StatusTexts;
    bool CommonPeriod = false;  // "Use only the common period"

    std::optional<std::string> ChooseFile() override { return File; }
    std::string ChooseWorksheet(const std::vector<std::string>& names) override
    {
        WorksheetLists.push_back(names);
        return WorksheetAnswer;
    }
    void ShowMessage(const std::string& text, const std::string& caption, TMessageIcon icon) override
    {
        Messages.push_back({text, caption, icon});
    }
    void SetStatusText(const std::string& text) override { StatusTexts.push_back(text); }
    uint64_t MemoryLimit() override { return Limit ? *Limit : TImportHost::MemoryLimit(); }
    bool ReportProgress(TProgressStage stage, int64_t done, int64_t total) override
    {
        Reports.push_back({stage, done, total});
        return stage != CancelAt;
    }
    void EndProgress() override { ++ProgressEnds; }
    bool CommonPeriodOnly() override { return CommonPeriod; }
};

// The host showed exactly one message box, this one.
inline void ExpectOneMessage(const TRecordingHost& host, const std::string& text, const std::string& caption,
                             TMessageIcon icon)
{
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_EQ(host.Messages[0].Text, text);
    EXPECT_EQ(host.Messages[0].Caption, caption);
    EXPECT_EQ(host.Messages[0].Icon, icon);
}

}  // namespace pelmora::test
