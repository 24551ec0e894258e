#pragma once
// Unpacking a large part takes about as long as scanning it; a worker thread unpacks the next
// chunks while the caller scans the current one.
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "import/core/zip/ZipArchive.h"

namespace pelmora {

class TPrefetchSource final : public TByteSource {
public:
    // Reads `inner` ahead on a thread of its own; `inner` must not be used by anyone else
    // meanwhile. Errors of `inner` come out of Read.
    explicit TPrefetchSource(std::unique_ptr<TByteSource> inner);
    ~TPrefetchSource() override;

    std::size_t Read(char* buffer, std::size_t size) override;

private:
    void Work();

    static constexpr std::size_t kChunk = 256 * 1024;
    static constexpr int kChunks = 4;

    std::unique_ptr<TByteSource> FInner;
    std::mutex FMutex;
    std::condition_variable FChanged;
    // A chunk keeps its full size between uses, since growing a vector fills it with zeros
    // first; Used says how much of it holds bytes.
    struct TChunk {
        std::vector<char> Bytes;
        std::size_t Used = 0;
    };
    std::deque<TChunk> FFull;  // read ahead, in order
    std::vector<TChunk> FFree;
    TChunk FCurrent;  // being handed out
    std::size_t FCurrentPos = 0;
    bool FEnd = false;
    bool FStop = false;
    std::exception_ptr FError;
    std::thread FThread;
};

}  // namespace pelmora
