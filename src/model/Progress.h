#pragma once
// Long work on the user's behalf (reading a worksheet, computing its statistics) tells how far it
// has come and learns whether the user wants it stopped. The work calls a TProgressTicker at
// every unit (a cell, a record, a pair of assets); the ticker passes on only every few thousand
// units, so the check costs next to nothing.
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace pelmora {

enum class TProgressStage : uint8_t {
    ReadingRows,  // done: rows of the worksheet read; total: all rows, 0 while not known
    Statistics,   // done, total: pairs of assets whose covariance is computed
};

class TProgress {
public:
    virtual ~TProgress() = default;
    // How far the work has come. False asks it to stop: it then raises EOperationCancelled.
    virtual bool Report(TProgressStage stage, int64_t done, int64_t total) = 0;
};

// The work stopped because its progress asked it to.
class EOperationCancelled : public std::runtime_error {
public:
    EOperationCancelled() : std::runtime_error("The operation was cancelled.") {}
};

class TProgressTicker {
public:
    // Reports to `progress` (none: the ticker does nothing) once every `interval` units.
    TProgressTicker(TProgress* progress, TProgressStage stage, int64_t total = 0, int64_t interval = 4096)
        : FProgress(progress), FStage(stage), FTotal(total), FInterval(interval),
          FNext(progress ? interval : std::numeric_limits<int64_t>::max())
    {}

    // `units` more units of work are done; `done` is the figure the user sees.
    void Step(int64_t done, int64_t units = 1)
    {
        FUnits += units;
        if (FUnits >= FNext)
            Report(done);
    }
    // Reports now, whatever the count.
    void Report(int64_t done)
    {
        if (!FProgress)
            return;
        FNext = FUnits + FInterval;
        if (!FProgress->Report(FStage, done, FTotal))
            throw EOperationCancelled();
    }

private:
    TProgress* FProgress;
    TProgressStage FStage;
    int64_t FTotal;
    int64_t FInterval;
    int64_t FNext;
    int64_t FUnits = 0;
};

}  // namespace pelmora
