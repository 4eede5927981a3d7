#pragma once
// Files fetched over HTTP into local paths. Every file is written first to
// its partial file (the storage path followed by ".temp") and gets its final
// name only when it is complete. Single files run on a thread of their own;
// a batch runs on one thread in groups of at most 20 concurrent transfers and
// may continue partial files of an earlier attempt. The three callbacks
// always run on the main thread.
//
// A worker touches only what it holds: the downloader (by its shared
// reference), the main-thread queue and its own files, never the engine's
// singletons. `cancel` stops a downloader's transfers; when the Director
// ends, every worker is stopped and joined before the engine's services go.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/AtomicFile.h"

typedef void CURL;

namespace ge {
class MainThreadQueue;
}

namespace ge::extension {

class Downloader : public std::enable_shared_from_this<Downloader> {
public:
    enum class ErrorCode : int32_t {
        FILE_CREATE_ERROR = 0,
        INCOMPLETE_FILE = 1,
        MULTI_INTERFACE_ERROR = 5,
        EASY_INTERFACE_ERROR = 6,
        BAD_STORAGE_PATH = 7,
    };

    struct Error {
        ErrorCode code = ErrorCode::FILE_CREATE_ERROR;
        int curlmCode = 0;
        int curleCode = 0;
        std::string message;
        std::string customId;
        std::string url;
    };

    struct DownloadUnit {
        std::string srcUrl;
        std::string storagePath;  // full path of the file to produce
        std::string customId;
        bool resumeDownload = false;
    };
    using DownloadUnits = std::unordered_map<std::string, DownloadUnit>;

    struct ProgressData {
        std::weak_ptr<Downloader> downloader;
        std::string customId;
        std::string url;
        std::string path;  // up to and including the last separator
        std::string name;  // the rest
        double downloaded = 0;
        double totalToDownload = 0;
    };

    struct FileDescriptor {
        FILE* fp = nullptr;
        CURL* curl = nullptr;
        // A single download's file: written whole or not at all, so a
        // download stopped at any point leaves no partial file behind (a
        // batch's files are kept as "<file>.temp" to be resumed).
        std::shared_ptr<ge::AtomicFileWriter> wholeFile;
    };

    using ErrorCallback = std::function<void(const Error& error)>;
    using ProgressCallback =
        std::function<void(double total, double downloaded, const std::string& url, const std::string& customId)>;
    using SuccessCallback =
        std::function<void(const std::string& srcUrl, const std::string& storagePath, const std::string& customId)>;

    // Create it owned by a shared pointer: workers take their reference from it.
    Downloader();
    ~Downloader();

    // Seconds; 0 leaves libcurl's default; negative values are ignored.
    void setConnectionTimeout(int timeout);
    int getConnectionTimeout() const { return _connectionTimeout; }

    // Main thread. A file that cannot be prepared reports its error before
    // this returns; otherwise a worker thread transfers it. A file larger
    // than `maxBytes` (0: the "network.maxDownloadBytes" bound), announced or
    // received, fails and leaves nothing behind.
    void downloadAsync(const std::string& srcUrl, const std::string& storagePath, const std::string& customId = "",
                       uint64_t maxBytes = 0);
    // Main thread: starts a thread running batchDownloadSync.
    void batchDownloadAsync(const DownloadUnits& units, const std::string& batchId = "");
    // Runs the whole batch on the calling thread; its callbacks go to the
    // main thread, the last one the batch end ("", "", batchId).
    void batchDownloadSync(const DownloadUnits& units, const std::string& batchId = "");

    // Any thread: stops this downloader's transfers at once and nothing more
    // is reported. A batch's file that had arrived whole still gets its
    // name; the others keep their partial files, which a batch continues
    // later. An owner that goes away calls it so that no transfer of its
    // writes after it.
    void cancel();
    bool isCancelled() const { return _cancelled.load(std::memory_order_acquire); }

    // Main thread, when the Director ends: cancels every downloader's
    // transfers and waits for their workers to end, so none outlives the
    // engine. The workers' references to their downloaders end here.
    static void stopAllWorkers();

    // Public: the owner assigns them before it starts a download.
    ErrorCallback _onError;
    ProgressCallback _onProgress;
    SuccessCallback _onSuccess;

    static constexpr int kGroupSize = 20;

private:
    struct Transfer;
    struct Worker;
    struct Workers;
    struct Groups;
    // What a worker hands to the main thread when it ends: its last report.
    using Report = std::function<void(Downloader&)>;

    // libcurl's write and progress functions of a transfer.
    static size_t writeToFile(char* bytes, size_t size, size_t count, void* transfer);
    static int transferProgress(void* transfer, int64_t total, int64_t now, int64_t, int64_t);
    static int probeProgress(void* downloader, int64_t, int64_t, int64_t, int64_t);

    // Main thread: runs `work` on a worker thread that holds `self`. The
    // worker's reference ends on the main thread, once its last report has
    // run there (or when stopAllWorkers joins it), so the downloader, and
    // with it the scheduler its queue holds, ends on the main thread: a
    // worker that let it go after the owner had would end it after the
    // Director, whose scheduler would then never run the release posted to it.
    static void startWorker(std::shared_ptr<Downloader> self, std::function<Report(Downloader&)> work);
    // Main thread: joins the workers that ended, or (`all`) cancels every
    // one and joins them all.
    static void joinWorkers(bool all);
    static Workers& workers();

    bool prepareDownload(const std::string& srcUrl, const std::string& storagePath, const std::string& customId,
                         bool batch, bool resume, FileDescriptor* fDesc, ProgressData* pData, Error* error);
    Report download(const std::string& srcUrl, const std::string& customId, const FileDescriptor& fDesc,
                    const ProgressData& data, uint64_t maxBytes);
    Report runBatch(const DownloadUnits& units, const std::string& batchId);
    // Transfers one group; gives the units to fetch again from their start.
    DownloadUnits groupBatchDownload(const DownloadUnits& units, bool resuming);
    bool probeResuming(const std::string& url);
    // `maxBytes` 0: the download bound.
    bool configureTransfer(Transfer& transfer, bool batch, uint64_t maxBytes = 0);

    // Reports go to the main thread, none once cancelled; a worker's `last`
    // one always goes, and lets the worker's reference go after it ran.
    void post(Report report, bool last = false);
    static Report errorReport(ErrorCode code, const std::string& message, const std::string& customId = "",
                              int curle = 0, int curlm = 0);
    static Report successReport(const std::string& srcUrl, const std::string& storagePath,
                                const std::string& customId);
    void notifyProgress(double total, double downloaded, const std::string& url, const std::string& customId);
    // Moves a complete partial file to its final name; false with the
    // error's message when it cannot.
    static bool finishFile(const ProgressData& data, std::string* error);

    int _connectionTimeout = 5;
    std::atomic<bool> _cancelled{false};
    // The running groups' multi handles, woken by `cancel`.
    std::unique_ptr<Groups> _groups;
    // Where this worker's callbacks go (taken on the main thread).
    std::shared_ptr<MainThreadQueue> _mainThread;
};

}  // namespace ge::extension
