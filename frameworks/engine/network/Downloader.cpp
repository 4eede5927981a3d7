#include "network/Downloader.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "network/CurlSupport.h"
#include "network/MainThreadQueue.h"

namespace ge::extension {

// One file being transferred: its records and what the write and progress
// functions need on the worker thread.
struct Downloader::Transfer {
    Downloader* downloader = nullptr;
    FileDescriptor* fDesc = nullptr;
    ProgressData* data = nullptr;
    uint64_t written = 0;
    uint64_t limit = 0;
    bool batch = false;
    std::string key;
    DownloadUnit unit;
    CURLcode result = CURLE_OK;
    bool done = false;
    int writeError = 0;  // errno of a failed write or close of the partial file
};

namespace {

const char* const kTempSuffix = ".temp";

size_t discardBytes(char*, size_t size, size_t count, void*) {
    return size * count;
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

}  // namespace

// Writes the body to the partial file, up to the size bound.
size_t Downloader::writeToFile(char* bytes, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Downloader::Transfer*>(user);
    size_t length = size * count;
    FILE* fp = transfer->fDesc->fp;
    if (transfer->written + length > transfer->limit) return 0;  // past the size bound
    errno = 0;
    size_t wrote = fwrite(bytes, 1, length, fp);
    if (wrote != length && !transfer->writeError) transfer->writeError = errno ? errno : EIO;
    transfer->written += wrote;
    return wrote;  // short: libcurl ends the transfer
}

// Called by libcurl on the transfer's thread.
int Downloader::transferProgress(void* user, int64_t total, int64_t now, int64_t, int64_t) {
    auto* transfer = static_cast<Downloader::Transfer*>(user);
    Downloader::ProgressData* data = transfer->data;
    if (data->totalToDownload == 0) data->totalToDownload = static_cast<double>(total);
    if (static_cast<double>(now) != data->downloaded) {
        data->downloaded = static_cast<double>(now);
        transfer->downloader->notifyProgress(static_cast<double>(total), static_cast<double>(now), data->url,
                                             data->customId);
    }
    return 0;
}

Downloader::Downloader() : _fileUtils(FileUtils::getInstance()), _mainThread(network::MainThreadQueue::current()) {
    network::ensureCurlInitialised();
}

Downloader::~Downloader() = default;

void Downloader::setConnectionTimeout(int timeout) {
    if (timeout >= 0) _connectionTimeout = timeout;
}

void Downloader::post(std::function<void(Downloader&)> report, std::shared_ptr<Downloader> last) {
    if (!_mainThread) return;
    _mainThread->post([weak = weak_from_this(), last = std::move(last), report = std::move(report)]() mutable {
        std::shared_ptr<Downloader> self = last ? std::move(last) : weak.lock();
        if (self) report(*self);
    });
}

void Downloader::notifyError(ErrorCode code, const std::string& message, const std::string& customId, int curle,
                             int curlm, std::shared_ptr<Downloader> last) {
    Error error;
    error.code = code;
    error.message = message;
    error.customId = customId;
    error.curleCode = curle;
    error.curlmCode = curlm;
    post(
        [error](Downloader& self) {
            ErrorCallback callback = self._onError;
            if (callback) callback(error);
        },
        std::move(last));
}

void Downloader::notifyProgress(double total, double downloaded, const std::string& url, const std::string& customId) {
    post(
        [total, downloaded, url, customId](Downloader& self) {
            ProgressCallback callback = self._onProgress;
            if (callback) callback(total, downloaded, url, customId);
        },
        nullptr);
}

void Downloader::notifySuccess(const std::string& srcUrl, const std::string& storagePath, const std::string& customId,
                               std::shared_ptr<Downloader> last) {
    post(
        [srcUrl, storagePath, customId](Downloader& self) {
            SuccessCallback callback = self._onSuccess;
            if (callback) callback(srcUrl, storagePath, customId);
        },
        std::move(last));
}

bool Downloader::prepareDownload(const std::string& srcUrl, const std::string& storagePath,
                                 const std::string& customId, bool resumeDownload, FileDescriptor* fDesc,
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
    std::string tempPath = storagePath + kTempSuffix;
    bool append = _supportResuming && resumeDownload && _fileUtils->isFileExist(tempPath);
    fDesc->fp = fopen(tempPath.c_str(), append ? "ab" : "wb");
    if (!fDesc->fp) {
        error->code = ErrorCode::FILE_CREATE_ERROR;
        error->message = "Can not create file " + tempPath + ": errno " + std::to_string(errno);
        return false;
    }
    return true;
}

bool Downloader::configureTransfer(Transfer& transfer, bool batch) {
    CURL* curl = transfer.fDesc->curl;
    transfer.downloader = this;
    transfer.limit = network::maxDownloadBytes();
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
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 2L);
    }
    return ok;
}

bool Downloader::finishFile(const ProgressData& data, std::string* error) {
    std::string tempName = data.name + kTempSuffix;
    if (_fileUtils->renameFile(data.path, tempName, data.name)) return true;
    *error = "Can not rename file " + data.path + tempName + ": errno " + std::to_string(errno);
    return false;
}

void Downloader::downloadAsync(const std::string& srcUrl, const std::string& storagePath,
                               const std::string& customId) {
    std::shared_ptr<Downloader> self = weak_from_this().lock();
    FileDescriptor fDesc;
    ProgressData data;
    Error error;
    if (!self) {
        ge::log("Downloader: not owned by a shared pointer; nothing is downloaded");
        return;
    }
    if (!prepareDownload(srcUrl, storagePath, customId, false, &fDesc, &data, &error)) {
        if (_onError) _onError(error);
        return;
    }
    // The worker keeps the downloader alive until its last report.
    std::thread([self, srcUrl, customId, fDesc, data]() mutable {
        Downloader* downloader = self.get();
        downloader->download(srcUrl, customId, fDesc, data, std::move(self));
    }).detach();
}

void Downloader::download(const std::string& srcUrl, const std::string& customId, const FileDescriptor& fDesc,
                          const ProgressData& data, std::shared_ptr<Downloader> hold) {
    FileDescriptor descriptor = fDesc;
    ProgressData progress = data;
    std::string tempPath = progress.path + progress.name + kTempSuffix;
    descriptor.curl = curl_easy_init();
    if (!descriptor.curl) {
        fclose(descriptor.fp);
        _fileUtils->removeFile(tempPath);
        notifyError(ErrorCode::EASY_INTERFACE_ERROR, "Can not init curl with curl_easy_init", customId, 0, 0,
                    std::move(hold));
        return;
    }
    Transfer transfer;
    transfer.fDesc = &descriptor;
    transfer.data = &progress;
    CURLcode result = configureTransfer(transfer, false) ? curl_easy_perform(descriptor.curl) : CURLE_FAILED_INIT;
    if (!closePartialFile(descriptor.fp) && !transfer.writeError) transfer.writeError = errno;
    curl_easy_cleanup(descriptor.curl);
    if (transfer.writeError) {
        // A full disk is no download failure: it is reported as what it is.
        _fileUtils->removeFile(tempPath);
        notifyError(ErrorCode::FILE_CREATE_ERROR, diskErrorMessage(tempPath, transfer.writeError), customId, 0, 0,
                    std::move(hold));
        return;
    }
    if (result != CURLE_OK) {
        _fileUtils->removeFile(tempPath);
        notifyError(ErrorCode::EASY_INTERFACE_ERROR,
                    std::string("Unable to download file: [curl error]") + curl_easy_strerror(result), customId,
                    result, 0, std::move(hold));
        return;
    }
    std::string renameError;
    if (finishFile(progress, &renameError)) {
        notifySuccess(srcUrl, progress.path + progress.name, customId, std::move(hold));
    } else {
        notifyError(ErrorCode::FILE_CREATE_ERROR, renameError, customId, 0, 0, std::move(hold));
    }
}

void Downloader::batchDownloadAsync(const DownloadUnits& units, const std::string& batchId) {
    std::shared_ptr<Downloader> self = weak_from_this().lock();
    if (!self) {
        ge::log("Downloader: not owned by a shared pointer; nothing is downloaded");
        return;
    }
    std::thread([self, units, batchId]() mutable {
        Downloader* downloader = self.get();
        downloader->runBatch(units, batchId, std::move(self));
    }).detach();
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
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 2L);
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
    // Keeps the downloader alive for the whole batch.
    runBatch(units, batchId, weak_from_this().lock());
}

void Downloader::runBatch(const DownloadUnits& units, const std::string& batchId, std::shared_ptr<Downloader> hold) {
    if (!units.empty()) {
        _supportResuming = probeResuming(units.begin()->second.srcUrl);
        DownloadUnits group;
        DownloadUnits restart;
        auto runGroup = [&] {
            restart.merge(groupBatchDownload(group));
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
    _supportResuming = false;
    notifySuccess("", "", batchId, std::move(hold));
}

Downloader::DownloadUnits Downloader::groupBatchDownload(const DownloadUnits& units) {
    DownloadUnits restart;
    CURLM* multi = curl_multi_init();
    if (!multi) {
        notifyError(ErrorCode::MULTI_INTERFACE_ERROR, "Unable to continue the download process: [curl error]" +
                                                          std::string(curl_multi_strerror(CURLM_OUT_OF_MEMORY)),
                    "", 0, CURLM_OUT_OF_MEMORY);
        return restart;
    }
    std::vector<std::unique_ptr<Transfer>> transfers;
    for (const auto& [key, unit] : units) {
        auto* fDesc = new FileDescriptor();
        auto* data = new ProgressData();
        Error error;
        if (!prepareDownload(unit.srcUrl, unit.storagePath, unit.customId, unit.resumeDownload, fDesc, data, &error)) {
            notifyError(error.code, error.message, error.customId);
            delete fDesc;
            delete data;
            continue;
        }
        auto transfer = std::make_unique<Transfer>();
        transfer->key = key;
        transfer->unit = unit;
        transfer->fDesc = fDesc;
        transfer->data = data;
        fDesc->curl = curl_easy_init();
        bool ok = fDesc->curl && configureTransfer(*transfer, true);
        if (ok && _supportResuming && unit.resumeDownload) {
            long size = _fileUtils->getFileSize(unit.storagePath + kTempSuffix);
            if (size > 0) {
                curl_easy_setopt(fDesc->curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(size));
            }
        }
        CURLMcode added = ok ? curl_multi_add_handle(multi, fDesc->curl) : CURLM_BAD_EASY_HANDLE;
        if (added != CURLM_OK) {
            fclose(fDesc->fp);
            if (fDesc->curl) curl_easy_cleanup(fDesc->curl);
            notifyError(ErrorCode::MULTI_INTERFACE_ERROR,
                        "Unable to add curl handler for " + unit.customId + ": [curl error]" + curl_multi_strerror(added),
                        unit.customId, 0, added);
            delete fDesc;
            delete data;
            continue;
        }
        curl_easy_setopt(fDesc->curl, CURLOPT_PRIVATE, transfer.get());
        _fileDescriptors.push_back(fDesc);
        _progressDatas.push_back(data);
        transfers.push_back(std::move(transfer));
    }

    int running = 0;
    CURLMcode code = curl_multi_perform(multi, &running);
    if (code != CURLM_OK) {
        notifyError(ErrorCode::MULTI_INTERFACE_ERROR,
                    std::string("Unable to continue the download process: [curl error]") + curl_multi_strerror(code),
                    "", 0, code);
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
            }
        }
    };
    collect();
    while (running > 0) {
        long timeout = -1;
        curl_multi_timeout(multi, &timeout);
        int waitMs = timeout < 0 || timeout >= 2000 ? 1000 : static_cast<int>(timeout);
        if (curl_multi_poll(multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) break;
        code = curl_multi_perform(multi, &running);
        if (code != CURLM_OK) {
            notifyError(ErrorCode::MULTI_INTERFACE_ERROR,
                        std::string("Unable to continue the download process: [curl error]") +
                            curl_multi_strerror(code),
                        "", 0, code);
        }
        collect();
    }

    for (const auto& transfer : transfers) {
        if (!closePartialFile(transfer->fDesc->fp) && !transfer->writeError) transfer->writeError = errno;
        transfer->fDesc->fp = nullptr;
    }
    for (FileDescriptor* fDesc : _fileDescriptors) {
        curl_multi_remove_handle(multi, fDesc->curl);
        curl_easy_cleanup(fDesc->curl);
    }
    curl_multi_cleanup(multi);

    // A file is complete when its transfer ended well (an empty file too);
    // anything else keeps its partial file for a later continuation.
    for (const auto& transfer : transfers) {
        const ProgressData& data = *transfer->data;
        if (transfer->done && transfer->result == CURLE_RANGE_ERROR && transfer->unit.resumeDownload) {
            // The server would not continue the partial file: libcurl wrote
            // nothing, and the file is fetched again from its start.
            DownloadUnit again = transfer->unit;
            again.resumeDownload = false;
            restart.emplace(transfer->key, again);
            continue;
        }
        if (transfer->writeError) {
            // The partial file keeps what reached the disk, for a continuation.
            notifyError(ErrorCode::FILE_CREATE_ERROR,
                        diskErrorMessage(data.path + data.name + kTempSuffix, transfer->writeError), data.customId);
            continue;
        }
        if (!transfer->done || transfer->result != CURLE_OK) {
            notifyError(ErrorCode::INCOMPLETE_FILE, "Unable to download file", data.customId, transfer->result);
            continue;
        }
        std::string renameError;
        if (finishFile(data, &renameError)) {
            notifySuccess(data.url, data.path + data.name, data.customId);
        } else {
            notifyError(ErrorCode::FILE_CREATE_ERROR, renameError, data.customId);
        }
    }
    for (FileDescriptor* fDesc : _fileDescriptors) delete fDesc;
    for (ProgressData* data : _progressDatas) delete data;
    _fileDescriptors.clear();
    _progressDatas.clear();
    return restart;
}

}  // namespace ge::extension
