#include "network/Downloader.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/Log.h"
#include "core/PurgeHooks.h"
#include "network/CurlSupport.h"
#include "core/MainThreadQueue.h"

namespace ge::extension {

// One file being transferred: its records and what the write and progress
// functions need on the worker thread.
struct Downloader::Transfer {
    Downloader* downloader = nullptr;
    FileDescriptor* fDesc = nullptr;
    ProgressData* data = nullptr;
    std::unique_ptr<FileDescriptor> ownedDesc;  // a batch's records
    std::unique_ptr<ProgressData> ownedData;
    uint64_t written = 0;
    uint64_t limit = 0;
    bool batch = false;
    std::string key;
    DownloadUnit unit;
    CURLcode result = CURLE_OK;
    long status = 0;         // the HTTP status the transfer ended with
    bool continued = false;  // asked for the bytes after those of its partial file
    bool done = false;
    int writeError = 0;  // errno of a failed write, flush or close of the partial file

    // Its partial file holds all the server sent: it gets its final name.
    bool arrivedWhole() const { return done && result == CURLE_OK && !writeError; }
    // The server would not continue the partial file: it ignored the range
    // (libcurl wrote nothing) or answered 416, as for a partial file that
    // already holds the whole file or more.
    bool continuationRefused() const {
        return done && continued && (result == CURLE_RANGE_ERROR || status == 416);
    }
};

namespace {

const char* const kTempSuffix = ".temp";

size_t discardBytes(char*, size_t size, size_t count, void*) {
    return size * count;
}

// Why a transfer failed, for the error's message: curl's words and the
// HTTP status the server answered, if any ("Unable to download file: [curl
// error] HTTP response code said error (HTTP 404)").
std::string transferFailure(CURLcode result, long status) {
    std::string message = "Unable to download file: [curl error] ";
    message += result == CURLE_OK ? "the transfer did not end" : curl_easy_strerror(result);
    if (status >= 400) message += " (HTTP " + std::to_string(status) + ")";
    return message;
}

// Closes a partial file; false (errno set) when buffered bytes could not be
// written, as on a full disk.
bool closePartialFile(FILE* file) {
    const bool flushed = std::fflush(file) == 0;
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!flushed) errno = error;
    return flushed && closed;
}

std::string diskErrorMessage(const std::string& path, int error) {
    return "Can not write file " + path + ": errno " + std::to_string(error) + " (" + std::strerror(error) + ")";
}

// The partial file's operations, on full paths, without the engine's file
// utilities: a worker may outlive them.
bool partialFileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

long partialFileSize(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<long>(size);
}

}  // namespace

// The multi handles of a downloader's running groups.
struct Downloader::Groups {
    std::mutex mutex;
    std::vector<CURLM*> multis;
};

// One worker thread. All but `thread` are guarded by the lock of `workers()`.
struct Downloader::Worker {
    std::thread thread;
    std::weak_ptr<Downloader> downloader;
    bool stopped = false;              // by the engine's end: its reports would never run
    std::shared_ptr<Downloader> held;  // the worker's reference once its work ended
    bool done = false;
};

// Every worker not yet joined.
struct Downloader::Workers {
    std::mutex mutex;
    std::list<std::shared_ptr<Worker>> running;
};

// Made once and never destroyed: a worker may still run when the process exits.
Downloader::Workers& Downloader::workers() {
    static Workers* workers = new Workers();
    return *workers;
}

// Writes the body to the partial file, up to the size bound.
size_t Downloader::writeToFile(char* bytes, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Downloader::Transfer*>(user);
    size_t length = size * count;
    FILE* fp = transfer->fDesc->fp;
    if (transfer->downloader->isCancelled()) return 0;
    if (transfer->written + length > transfer->limit) return 0;  // past the size bound
    errno = 0;
    size_t wrote = fwrite(bytes, 1, length, fp);
    if (wrote != length && !transfer->writeError) transfer->writeError = errno ? errno : EIO;
    transfer->written += wrote;
    return wrote;  // short: libcurl ends the transfer
}

// Called by libcurl on the transfer's thread; a cancelled transfer ends here.
int Downloader::transferProgress(void* user, int64_t total, int64_t now, int64_t, int64_t) {
    auto* transfer = static_cast<Downloader::Transfer*>(user);
    if (transfer->downloader->isCancelled()) return 1;
    Downloader::ProgressData* data = transfer->data;
    if (data->totalToDownload == 0) data->totalToDownload = static_cast<double>(total);
    if (static_cast<double>(now) != data->downloaded) {
        data->downloaded = static_cast<double>(now);
        transfer->downloader->notifyProgress(static_cast<double>(total), static_cast<double>(now), data->url,
                                             data->customId);
    }
    return 0;
}

int Downloader::probeProgress(void* downloader, int64_t, int64_t, int64_t, int64_t) {
    return static_cast<Downloader*>(downloader)->isCancelled() ? 1 : 0;
}

Downloader::Downloader()
    : _groups(std::make_unique<Groups>()), _mainThread(MainThreadQueue::current()) {
    network::ensureCurlInitialised();
}

Downloader::~Downloader() = default;

void Downloader::setConnectionTimeout(int timeout) {
    if (timeout >= 0) _connectionTimeout = timeout;
}

void Downloader::cancel() {
    _cancelled.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(_groups->mutex);
    for (CURLM* multi : _groups->multis) curl_multi_wakeup(multi);
}

// --- workers ---------------------------------------------------------------------------

void Downloader::startWorker(std::shared_ptr<Downloader> self, std::function<Report(Downloader&)> work) {
    addDirectorPurgeHook(&Downloader::stopAllWorkers);
    joinWorkers(false);
    auto worker = std::make_shared<Worker>();
    worker->downloader = self;
    Workers& registry = workers();
    std::lock_guard<std::mutex> lock(registry.mutex);
    worker->thread = std::thread([worker, self = std::move(self), work = std::move(work)]() mutable {
        Downloader* downloader = self.get();
        Report last = work(*downloader);
        // The reference stays in the record, let go on the main thread when
        // the last report has run there, or by stopAllWorkers. Under the
        // lock: stopAllWorkers marks the worker either before this check
        // or after the last report was posted while the engine ran.
        std::lock_guard<std::mutex> done(workers().mutex);
        if (!worker->stopped) downloader->post(std::move(last), true);
        worker->held = std::move(self);
        worker->done = true;
    });
    registry.running.push_back(std::move(worker));
}

void Downloader::joinWorkers(bool all) {
    std::list<std::shared_ptr<Worker>> leaving;
    {
        Workers& registry = workers();
        std::lock_guard<std::mutex> lock(registry.mutex);
        for (auto it = registry.running.begin(); it != registry.running.end();) {
            if (all && !(*it)->done) {
                (*it)->stopped = true;
                if (std::shared_ptr<Downloader> downloader = (*it)->downloader.lock()) downloader->cancel();
            }
            if (all || (*it)->done) {
                leaving.push_back(std::move(*it));
                it = registry.running.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Without the lock: a worker takes it to end.
    for (const auto& worker : leaving) worker->thread.join();
    // The records end here, with the workers' references.
}

void Downloader::stopAllWorkers() { joinWorkers(true); }

// --- reports ---------------------------------------------------------------------------

void Downloader::post(Report report, bool last) {
    if (!_mainThread || (!last && isCancelled())) return;
    _mainThread->post([weak = weak_from_this(), last, report = std::move(report)] {
        if (std::shared_ptr<Downloader> self = weak.lock()) {
            // A cancel on the main thread holds back what was already posted.
            if (report && !self->isCancelled()) report(*self);
        }
        // The worker ended with this report: its reference ends here.
        if (last) joinWorkers(false);
    });
}

Downloader::Report Downloader::errorReport(ErrorCode code, const std::string& message, const std::string& customId,
                                           int curle, int curlm) {
    Error error;
    error.code = code;
    error.message = message;
    error.customId = customId;
    error.curleCode = curle;
    error.curlmCode = curlm;
    return [error](Downloader& self) {
        ErrorCallback callback = self._onError;
        if (callback) callback(error);
    };
}

Downloader::Report Downloader::successReport(const std::string& srcUrl, const std::string& storagePath,
                                             const std::string& customId) {
    return [srcUrl, storagePath, customId](Downloader& self) {
        SuccessCallback callback = self._onSuccess;
        if (callback) callback(srcUrl, storagePath, customId);
    };
}

void Downloader::notifyProgress(double total, double downloaded, const std::string& url, const std::string& customId) {
    post([total, downloaded, url, customId](Downloader& self) {
        ProgressCallback callback = self._onProgress;
        if (callback) callback(total, downloaded, url, customId);
    });
}

// --- transfers -------------------------------------------------------------------------

bool Downloader::prepareDownload(const std::string& srcUrl, const std::string& storagePath,
                                 const std::string& customId, bool batch, bool resume, FileDescriptor* fDesc,
                                 ProgressData* pData, Error* error) {
    pData->downloader = weak_from_this();
    pData->customId = customId;
    pData->url = srcUrl;
    pData->downloaded = 0;
    pData->totalToDownload = 0;
    fDesc->fp = nullptr;
    fDesc->curl = nullptr;
    error->customId = customId;
    error->curleCode = 0;
    error->curlmCode = 0;
    error->url.clear();

    size_t separator = storagePath.find_last_of("/\\");
    if (separator == std::string::npos) {
        error->code = ErrorCode::BAD_STORAGE_PATH;
        error->message = "Invalid url or filename not exist error: " + srcUrl;
        return false;
    }
    pData->path = storagePath.substr(0, separator + 1);
    pData->name = storagePath.substr(separator + 1);
    if (!batch) {
        fDesc->wholeFile = std::make_shared<ge::AtomicFileWriter>(storagePath, 0666);
        fDesc->fp = fDesc->wholeFile->stream();
        if (!fDesc->fp) {
            error->code = ErrorCode::FILE_CREATE_ERROR;
            error->message = "Can not create file " + storagePath + ": errno " + std::to_string(errno);
            fDesc->wholeFile.reset();
            return false;
        }
        return true;
    }
    std::string tempPath = storagePath + kTempSuffix;
    bool append = resume && partialFileExists(tempPath);
    fDesc->fp = fopen(tempPath.c_str(), append ? "ab" : "wb");
    if (!fDesc->fp) {
        error->code = ErrorCode::FILE_CREATE_ERROR;
        error->message = "Can not create file " + tempPath + ": errno " + std::to_string(errno);
        return false;
    }
    return true;
}

bool Downloader::configureTransfer(Transfer& transfer, bool batch, uint64_t maxBytes) {
    CURL* curl = transfer.fDesc->curl;
    transfer.downloader = this;
    transfer.limit = maxBytes != 0 ? maxBytes : network::maxDownloadBytes();
    transfer.batch = batch;
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, transfer.data->url.c_str()) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Downloader::writeToFile) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, transferProgress) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
              network::configureSafeTransfer(curl);
    if (_connectionTimeout != 0) curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(_connectionTimeout));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 5L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.limit));
    if (batch) {
        network::followDownloadRedirects(curl, transfer.data->url, 2L);
    }
    return ok;
}

bool Downloader::finishFile(const ProgressData& data, std::string* error) {
    const std::string tempPath = data.path + data.name + kTempSuffix;
    if (std::rename(tempPath.c_str(), (data.path + data.name).c_str()) == 0) return true;
    *error = "Can not rename file " + tempPath + ": errno " + std::to_string(errno);
    return false;
}

void Downloader::downloadAsync(const std::string& srcUrl, const std::string& storagePath,
                               const std::string& customId, uint64_t maxBytes) {
    std::shared_ptr<Downloader> self = weak_from_this().lock();
    FileDescriptor fDesc;
    ProgressData data;
    Error error;
    if (!self) {
        ge::log("Downloader: not owned by a shared pointer; nothing is downloaded");
        return;
    }
    if (!prepareDownload(srcUrl, storagePath, customId, false, false, &fDesc, &data, &error)) {
        // A copy: the owner may let the downloader's callbacks go in it.
        ErrorCallback callback = _onError;
        if (callback) callback(error);
        return;
    }
    startWorker(std::move(self), [srcUrl, customId, fDesc, data, maxBytes](Downloader& downloader) {
        return downloader.download(srcUrl, customId, fDesc, data, maxBytes);
    });
}

Downloader::Report Downloader::download(const std::string& srcUrl, const std::string& customId,
                                        const FileDescriptor& fDesc, const ProgressData& data,
                                        uint64_t maxBytes) {
    FileDescriptor descriptor = fDesc;
    ProgressData progress = data;
    const std::string target = progress.path + progress.name;
    // Every way out but the commit drops the file unnamed: nothing partial stays.
    std::shared_ptr<ge::AtomicFileWriter> file = std::move(descriptor.wholeFile);
    descriptor.curl = curl_easy_init();
    if (!descriptor.curl) {
        return errorReport(ErrorCode::EASY_INTERFACE_ERROR, "Can not init curl with curl_easy_init", customId);
    }
    Transfer transfer;
    transfer.fDesc = &descriptor;
    transfer.data = &progress;
    CURLcode result =
        configureTransfer(transfer, false, maxBytes) ? curl_easy_perform(descriptor.curl) : CURLE_FAILED_INIT;
    long status = 0;
    curl_easy_getinfo(descriptor.curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(descriptor.curl);
    if (isCancelled()) return nullptr;
    if (transfer.writeError) {
        // A full disk is no download failure: it is reported as what it is.
        return errorReport(ErrorCode::FILE_CREATE_ERROR, diskErrorMessage(target, transfer.writeError), customId);
    }
    if (result != CURLE_OK) {
        return errorReport(ErrorCode::EASY_INTERFACE_ERROR, transferFailure(result, status), customId, result);
    }
    if (!file->commit()) {
        return errorReport(ErrorCode::FILE_CREATE_ERROR, diskErrorMessage(target, errno), customId);
    }
    return successReport(srcUrl, target, customId);
}

void Downloader::batchDownloadAsync(const DownloadUnits& units, const std::string& batchId) {
    std::shared_ptr<Downloader> self = weak_from_this().lock();
    if (!self) {
        ge::log("Downloader: not owned by a shared pointer; nothing is downloaded");
        return;
    }
    startWorker(std::move(self),
                [units, batchId](Downloader& downloader) { return downloader.runBatch(units, batchId); });
}

// Whether the server continues a transfer at an offset: a request for the
// bytes from 0 on must be answered 206.
bool Downloader::probeResuming(const std::string& url) {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    bool resumable = false;
    if (curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK && network::configureSafeTransfer(curl)) {
        curl_easy_setopt(curl, CURLOPT_RANGE, "0-");
        curl_easy_setopt(curl, CURLOPT_HEADER, 1L);
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardBytes);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Downloader::probeProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        network::followDownloadRedirects(curl, url, 2L);
        if (_connectionTimeout != 0) {
            curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(_connectionTimeout));
        }
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
        long code = 0;
        if (curl_easy_perform(curl) == CURLE_OK && curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK) {
            resumable = code == 206;
        }
    }
    curl_easy_cleanup(curl);
    return resumable;
}

void Downloader::batchDownloadSync(const DownloadUnits& units, const std::string& batchId) {
    post(runBatch(units, batchId));
}

Downloader::Report Downloader::runBatch(const DownloadUnits& units, const std::string& batchId) {
    if (!units.empty()) {
        const bool resuming = probeResuming(units.begin()->second.srcUrl);
        DownloadUnits group;
        DownloadUnits restart;
        auto runGroup = [&] {
            if (!isCancelled()) restart.merge(groupBatchDownload(group, resuming));
            group.clear();
        };
        for (const auto& [key, unit] : units) {
            group.emplace(key, unit);
            if (group.size() == static_cast<size_t>(kGroupSize)) runGroup();
        }
        if (!group.empty()) runGroup();
        // Files whose continuation the server refused, from their start
        // (they ask for no continuation now, so none comes back).
        for (const auto& [key, unit] : restart) {
            group.emplace(key, unit);
            if (group.size() == static_cast<size_t>(kGroupSize)) runGroup();
        }
        if (!group.empty()) runGroup();
    }
    return successReport("", "", batchId);
}

Downloader::DownloadUnits Downloader::groupBatchDownload(const DownloadUnits& units, bool resuming) {
    DownloadUnits restart;
    CURLM* multi = curl_multi_init();
    if (!multi) {
        post(errorReport(ErrorCode::MULTI_INTERFACE_ERROR, "Unable to continue the download process: [curl error] " +
                                                               std::string(curl_multi_strerror(CURLM_OUT_OF_MEMORY)),
                         "", 0, CURLM_OUT_OF_MEMORY));
        return restart;
    }
    std::vector<std::unique_ptr<Transfer>> transfers;
    for (const auto& [key, unit] : units) {
        auto transfer = std::make_unique<Transfer>();
        transfer->ownedDesc = std::make_unique<FileDescriptor>();
        transfer->ownedData = std::make_unique<ProgressData>();
        transfer->fDesc = transfer->ownedDesc.get();
        transfer->data = transfer->ownedData.get();
        FileDescriptor* fDesc = transfer->fDesc;
        Error error;
        const bool resume = resuming && unit.resumeDownload;
        if (!prepareDownload(unit.srcUrl, unit.storagePath, unit.customId, true, resume, fDesc, transfer->data, &error)) {
            post(errorReport(error.code, error.message, error.customId));
            continue;
        }
        transfer->key = key;
        transfer->unit = unit;
        fDesc->curl = curl_easy_init();
        bool ok = fDesc->curl && configureTransfer(*transfer, true);
        if (ok && resume) {
            long size = partialFileSize(unit.storagePath + kTempSuffix);
            if (size > 0) {
                curl_easy_setopt(fDesc->curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(size));
                transfer->continued = true;
            }
        }
        CURLMcode added = ok ? curl_multi_add_handle(multi, fDesc->curl) : CURLM_BAD_EASY_HANDLE;
        if (added != CURLM_OK) {
            fclose(fDesc->fp);
            if (fDesc->curl) curl_easy_cleanup(fDesc->curl);
            post(errorReport(ErrorCode::MULTI_INTERFACE_ERROR,
                             "Unable to add curl handler for " + unit.customId + ": [curl error] " +
                                 curl_multi_strerror(added),
                             unit.customId, 0, added));
            continue;
        }
        curl_easy_setopt(fDesc->curl, CURLOPT_PRIVATE, transfer.get());
        transfers.push_back(std::move(transfer));
    }
    {
        // From here `cancel` wakes the loop below.
        std::lock_guard<std::mutex> lock(_groups->mutex);
        _groups->multis.push_back(multi);
    }

    int running = 0;
    CURLMcode code = curl_multi_perform(multi, &running);
    if (code != CURLM_OK) {
        post(errorReport(ErrorCode::MULTI_INTERFACE_ERROR,
                         std::string("Unable to continue the download process: [curl error] ") +
                             curl_multi_strerror(code),
                         "", 0, code));
        running = 0;
    }
    auto collect = [multi] {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
            if (transfer) {
                transfer->done = true;
                transfer->result = msg->data.result;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &transfer->status);
                // What arrived reaches the disk now, not when the group
                // ends: a process killed meanwhile leaves the file whole.
                if (std::fflush(transfer->fDesc->fp) != 0 && !transfer->writeError) transfer->writeError = errno;
            }
        }
    };
    collect();
    while (running > 0 && !isCancelled()) {
        long timeout = -1;
        curl_multi_timeout(multi, &timeout);
        int waitMs = timeout < 0 || timeout >= 2000 ? 1000 : static_cast<int>(timeout);
        if (curl_multi_poll(multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) break;
        code = curl_multi_perform(multi, &running);
        if (code != CURLM_OK) {
            post(errorReport(ErrorCode::MULTI_INTERFACE_ERROR,
                             std::string("Unable to continue the download process: [curl error] ") +
                                 curl_multi_strerror(code),
                             "", 0, code));
        }
        collect();
    }
    {
        std::lock_guard<std::mutex> lock(_groups->mutex);
        auto& multis = _groups->multis;
        multis.erase(std::remove(multis.begin(), multis.end(), multi), multis.end());
    }

    for (const auto& transfer : transfers) {
        if (!closePartialFile(transfer->fDesc->fp) && !transfer->writeError) transfer->writeError = errno;
        transfer->fDesc->fp = nullptr;
        curl_multi_remove_handle(multi, transfer->fDesc->curl);
        curl_easy_cleanup(transfer->fDesc->curl);
    }
    curl_multi_cleanup(multi);
    // A cancelled group reports nothing more, but a file that arrived whole
    // gets its name as in a group that ended: left as a partial file, it
    // would be continued from its full size, which servers refuse. The
    // others keep their partial files, for a later continuation.
    if (isCancelled()) {
        for (const auto& transfer : transfers) {
            std::string ignored;
            if (transfer->arrivedWhole()) finishFile(*transfer->data, &ignored);
        }
        return restart;
    }

    // A file is complete when its transfer ended well (an empty file too);
    // anything else keeps its partial file for a later continuation.
    for (const auto& transfer : transfers) {
        const ProgressData& data = *transfer->data;
        if (transfer->continuationRefused()) {
            // Fetched again from its start (the partial file is emptied), once:
            // the unit asks for no continuation now.
            DownloadUnit again = transfer->unit;
            again.resumeDownload = false;
            restart.emplace(transfer->key, again);
            continue;
        }
        if (transfer->writeError) {
            // The partial file keeps what reached the disk, for a continuation.
            post(errorReport(ErrorCode::FILE_CREATE_ERROR,
                             diskErrorMessage(data.path + data.name + kTempSuffix, transfer->writeError),
                             data.customId));
            continue;
        }
        if (!transfer->done || transfer->result != CURLE_OK) {
            post(errorReport(ErrorCode::INCOMPLETE_FILE, transferFailure(transfer->result, transfer->status),
                             data.customId, transfer->result));
            continue;
        }
        std::string renameError;
        if (finishFile(data, &renameError)) {
            post(successReport(data.url, data.path + data.name, data.customId));
        } else {
            post(errorReport(ErrorCode::FILE_CREATE_ERROR, renameError, data.customId));
        }
    }
    return restart;
}

}  // namespace ge::extension
