/*
 * Runs a byte source on a worker thread and hands its output over in chunks. The worker takes an
 * empty chunk from FFree, fills it with one Read of the inner source and queues it on FFull. Read
 * drains the front chunk and returns it to FFree. The queues and flags are shared under FMutex,
 * with one condition variable serving both sides, and at most four chunks of 256 KiB circulate.
 */
#include "import/core/zip/ZipPrefetch.h"

#include <cstring>

namespace pelmora {

TPrefetchSource::TPrefetchSource(std::unique_ptr<TByteSource> inner) : FInner(std::move(inner))
{
    // The pool must exist before the thread starts, because the worker takes from it at once.
    FFree.resize(kChunks);
    FThread = std::thread([this] { Work(); });
}

TPrefetchSource::~TPrefetchSource()
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
    }
    FChanged.notify_all();
    // A worker waiting for a free chunk wakes on FStop; one inside the inner Read finishes that
    // read first.
    FThread.join();
}

void TPrefetchSource::Work()
{
    try {
        for (;;) {
            TChunk chunk;
            {
                std::unique_lock<std::mutex> lock(FMutex);
                FChanged.wait(lock, [this] { return FStop || !FFree.empty(); });
                if (FStop)
                    return;
                chunk = std::move(FFree.back());
                FFree.pop_back();
            }
            // Chunks start empty and keep this size after their first fill.
            chunk.Bytes.resize(kChunk);  // once per chunk
            const std::size_t got = FInner->Read(chunk.Bytes.data(), chunk.Bytes.size());
            chunk.Used = got;
            {
                std::lock_guard<std::mutex> lock(FMutex);
                if (got == 0)
                    FEnd = true;
                else
                    FFull.push_back(std::move(chunk));
            }
            FChanged.notify_all();
            if (got == 0)
                return;
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            // Bytes queued before the error are still handed out, since Read rethrows only once
            // FFull is empty.
            FError = std::current_exception();
            FEnd = true;
        }
        FChanged.notify_all();
    }
}

std::size_t TPrefetchSource::Read(char* buffer, std::size_t size)
{
    // Both values are 0 at first, so the first call waits for a chunk.
    if (FCurrentPos == FCurrent.Used) {
        std::unique_lock<std::mutex> lock(FMutex);
        // The initial empty chunk is never put into the pool.
        if (!FCurrent.Bytes.empty()) {
            FFree.push_back(std::move(FCurrent));
            FCurrent = {};
            FChanged.notify_all();
        }
        FChanged.wait(lock, [this] { return !FFull.empty() || FEnd; });
        if (FFull.empty()) {
            if (FError)
                std::rethrow_exception(FError);
            return 0;
        }
        FCurrent = std::move(FFull.front());
        FFull.pop_front();
        FCurrentPos = 0;
    }
    // A read never crosses a chunk boundary, so a return may be shorter than size.
    const std::size_t count = std::min(size, FCurrent.Used - FCurrentPos);
    std::memcpy(buffer, FCurrent.Bytes.data() + FCurrentPos, count);
    FCurrentPos += count;
    return count;
}

}  // namespace pelmora
