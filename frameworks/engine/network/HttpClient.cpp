#include "network/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "core/PurgeHooks.h"
#include "foundation/URLSession.h"
#include "network/CurlSupport.h"
#include "core/MainThreadQueue.h"

namespace ge::network {
namespace {

constexpr size_t kErrorBufferSize = 256;

// Body and header sinks: append what arrives, up to the size bound; a
// response past the bound stops the transfer.
struct Sink {
    std::vector<char>* bytes;
    uint64_t limit;
};

size_t appendBytes(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    size_t length = size * count;
    if (sink->bytes->size() + length > sink->limit) return 0;
    sink->bytes->insert(sink->bytes->end(), data, data + length);
    return length;
}

class EasyHandle {
public:
    EasyHandle() : _curl(curl_easy_init()) {}
    ~EasyHandle() {
        if (_curl) curl_easy_cleanup(_curl);
        if (_headers) curl_slist_free_all(_headers);
    }
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;

    CURL* get() const { return _curl; }
    template <typename T>
    bool set(CURLoption option, T value) {
        return curl_easy_setopt(_curl, option, value) == CURLE_OK;
    }
    // Replaces the header lines of the next transfer.
    bool setHeaders(const std::vector<std::string>& lines) {
        curl_slist* list = nullptr;
        for (const std::string& line : lines) {
            curl_slist* appended = curl_slist_append(list, line.c_str());
            if (!appended) {
                curl_slist_free_all(list);
                return false;
            }
            list = appended;
        }
        if (!set(CURLOPT_HTTPHEADER, list)) {
            curl_slist_free_all(list);
            return false;
        }
        if (_headers) curl_slist_free_all(_headers);
        _headers = list;
        return true;
    }

private:
    CURL* _curl;
    curl_slist* _headers = nullptr;
};

// A header line as the redirect rule sees it: the name and the value
// ("Name;", libcurl's form of a header sent empty, keeps its ';' in the name).
std::pair<std::string, std::string> splitHeaderLine(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return {line, ""};
    const size_t value = line.find_first_not_of(" \t", colon + 1);
    return {line.substr(0, colon), value == std::string::npos ? "" : line.substr(value)};
}

std::string joinHeaderLine(const std::pair<std::string, std::string>& header) {
    if (header.second.empty() && !header.first.empty() && header.first.back() == ';') return header.first;
    return header.first + ": " + header.second;
}

const char* methodName(HttpRequest::Type type) {
    switch (type) {
        case HttpRequest::Type::GET: return "GET";
        case HttpRequest::Type::POST: return "POST";
        case HttpRequest::Type::PUT: return "PUT";
        default: return "DELETE";
    }
}

using Clock = std::chrono::steady_clock;

// One request's transfer: set up on the main thread (where the settings are
// read and the request's fields copied), performed on its worker. Redirects
// of a GET or DELETE are followed here, hop by hop, each under the one
// redirect rule (platform::redirectedRequest): libcurl follows none.
class Transfer {
public:
    // False, with the response marked failed, when nothing is to be sent.
    bool prepare(HttpRequest& request, HttpResponse& response, int32_t connectTimeout, int32_t readTimeout) {
        HttpRequest::Type type = request.getRequestType();
        if (type != HttpRequest::Type::GET && type != HttpRequest::Type::POST && type != HttpRequest::Type::PUT &&
            type != HttpRequest::Type::DELETE) {
            // Nothing is sent for a request without a method, and that is a
            // failure, not a success.
            response.setResponseCode(-1);
            response.setSucceed(false);
            response.setErrorBuffer("unsupported request type");
            return false;
        }
        _body = Sink{response.getResponseData(), maxResponseBytes()};
        _header = Sink{response.getResponseHeader(), maxResponseBytes()};
        _readTimeout = std::chrono::seconds(std::max<int32_t>(readTimeout, 0));
        _ok = _curl.get() && _curl.set(CURLOPT_ERRORBUFFER, _errorBuffer) &&
              _curl.set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout)) &&
              configureSafeTransfer(_curl.get());
        if (_ok) {
            _curl.set(CURLOPT_NOSIGNAL, 1L);
            _ok = _curl.set(CURLOPT_FOLLOWLOCATION, 0L) && _curl.set(CURLOPT_WRITEFUNCTION, appendBytes) &&
                  _curl.set(CURLOPT_WRITEDATA, &_body) && _curl.set(CURLOPT_HEADERFUNCTION, appendBytes) &&
                  _curl.set(CURLOPT_HEADERDATA, &_header);
        }
        // The request is copied (it may change meanwhile).
        _request.method = methodName(type);
        _request.url = request.getUrl();
        _lines = request.getHeaders();
        for (const std::string& line : _lines) _request.headers.push_back(splitHeaderLine(line));
        if (type == HttpRequest::Type::POST || type == HttpRequest::Type::PUT) {
            const char* data = request.getRequestData();
            if (data) _request.body.assign(data, request.getRequestDataSize());
        }
        _request.guardsCallerHeaders = true;
        // POST and PUT deliver a redirect as it is.
        _follows = type == HttpRequest::Type::GET || type == HttpRequest::Type::DELETE;
        return true;
    }

    // Worker thread: performs through `multi`, whose wakeup (after
    // `cancelled` was set) ends the transfer at once; fills the response.
    void perform(HttpResponse& response, CURLM* multi, const std::atomic<bool>& cancelled) {
        int64_t status = -1;
        bool succeed = false;
        const Clock::time_point deadline = Clock::now() + _readTimeout;
        for (int redirects = 0; _ok; ++redirects) {
            if (!configureHop(deadline) || run(multi, cancelled) != CURLE_OK) break;
            long code = -1;
            if (curl_easy_getinfo(_curl.get(), CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) break;
            char* target = nullptr;
            if (_follows && platform::isRedirectStatus(code) &&
                curl_easy_getinfo(_curl.get(), CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) {
                std::string refusal;
                std::optional<platform::URLRequest> next = platform::redirectedRequest(_request, code, target, &refusal);
                if (next && redirects == platform::URLSession::kMaxRedirects) refusal = "too many redirects";
                if (!next || !refusal.empty()) {
                    std::snprintf(_errorBuffer, sizeof _errorBuffer, "redirect not followed: %s", refusal.c_str());
                    break;
                }
                _request = std::move(*next);
                _lines.clear();
                for (const auto& header : _request.headers) _lines.push_back(joinHeaderLine(header));
                _body.bytes->clear();  // only the last response's body is kept
                continue;
            }
            status = code;
            succeed = code >= 200 && code <= 299;
            break;
        }
        response.setResponseCode(status);
        response.setSucceed(succeed);
        if (!succeed) response.setErrorBuffer(_errorBuffer);
    }

private:
    // The options of one hop: its address, method, body and header lines,
    // and what is left of the read timeout.
    bool configureHop(Clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (_readTimeout.count() > 0 && left <= 0) {
            std::snprintf(_errorBuffer, sizeof _errorBuffer, "the request timed out");
            return false;
        }
        bool ok = _curl.set(CURLOPT_TIMEOUT_MS, _readTimeout.count() > 0 ? static_cast<long>(left) : 0L) &&
                  _curl.setHeaders(_lines) && _curl.set(CURLOPT_URL, _request.url.c_str()) &&
                  _curl.set(CURLOPT_CUSTOMREQUEST, static_cast<const char*>(nullptr));
        if (!ok) return false;
        // The body is sent even when empty ("") so that libcurl never falls
        // back to its read callback (standard input).
        const long size = static_cast<long>(_request.body.size());
        if (_request.method == "POST") {
            return _curl.set(CURLOPT_POST, 1L) && _curl.set(CURLOPT_POSTFIELDSIZE, size) &&
                   _curl.set(CURLOPT_COPYPOSTFIELDS, _request.body.c_str());
        }
        if (_request.method == "PUT") {
            return _curl.set(CURLOPT_CUSTOMREQUEST, "PUT") && _curl.set(CURLOPT_POSTFIELDSIZE, size) &&
                   _curl.set(CURLOPT_COPYPOSTFIELDS, _request.body.c_str());
        }
        if (!_curl.set(CURLOPT_HTTPGET, 1L)) return false;
        return _request.method == "GET" || _curl.set(CURLOPT_CUSTOMREQUEST, _request.method.c_str());
    }

    CURLcode run(CURLM* multi, const std::atomic<bool>& cancelled) {
        if (!multi || curl_multi_add_handle(multi, _curl.get()) != CURLM_OK) return CURLE_FAILED_INIT;
        CURLcode result = CURLE_ABORTED_BY_CALLBACK;
        while (!cancelled.load(std::memory_order_acquire)) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) break;
            if (running == 0) {
                int left = 0;
                while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                    if (msg->msg == CURLMSG_DONE) result = msg->data.result;
                }
                break;
            }
            if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
        }
        curl_multi_remove_handle(multi, _curl.get());
        return result;
    }

    EasyHandle _curl;
    Sink _body{};
    Sink _header{};
    platform::URLRequest _request;
    std::vector<std::string> _lines;  // the header lines of the next hop: the caller's, unchanged, on the first
    bool _follows = false;
    std::chrono::seconds _readTimeout{0};
    char _errorBuffer[kErrorBufferSize] = {};
    bool _ok = false;
};

}  // namespace

// One request's worker thread. `cancelled` and `multi` may be used from any
// thread; the rest is guarded by the lock of `workers()`.
struct HttpClient::Worker {
    Worker() : multi(curl_multi_init()) {}
    // On the main thread, once the thread was joined.
    ~Worker() {
        if (multi) curl_multi_cleanup(multi);
    }

    std::thread thread;
    CURLM* multi;
    std::atomic<bool> cancelled{false};
    bool stopped = false;  // by the engine's end: a callback posted now would never run
    bool done = false;
    // Held until the callback runs (it takes them) or the worker is joined,
    // and let go on the main thread either way.
    RefPtr<HttpRequest> request;
    RefPtr<HttpResponse> response;
    std::shared_ptr<MainThreadQueue> mainThread;

    void cancel() {
        cancelled.store(true, std::memory_order_release);
        if (multi) curl_multi_wakeup(multi);
    }
};

// Every worker not yet joined.
struct HttpClient::Workers {
    std::mutex mutex;
    std::list<std::shared_ptr<Worker>> running;
};

// Made once and never destroyed: a worker may still run when the process exits.
HttpClient::Workers& HttpClient::workers() {
    static Workers* workers = new Workers();
    return *workers;
}

HttpClient* HttpClient::getInstance() {
    static HttpClient* instance = [] {
        ensureCurlInitialised();
        return new HttpClient();
    }();
    return instance;
}

void HttpClient::sendImmediate(HttpRequest* request) {
    if (!request) return;
    std::shared_ptr<MainThreadQueue> mainThread = MainThreadQueue::current();
    if (!mainThread) return;
    addDirectorPurgeHook(&HttpClient::stopAllRequests);
    joinWorkers(false);

    auto worker = std::make_shared<Worker>();
    worker->request = request;
    worker->response = RefPtr<HttpResponse>::adopt(new HttpResponse(request));
    worker->mainThread = std::move(mainThread);
    auto transfer = std::make_unique<Transfer>();
    const bool send = transfer->prepare(*request, *worker->response, _timeoutForConnect, _timeoutForRead);
    if (!send) transfer.reset();

    Workers& registry = workers();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // The thread keeps the record alive but changes no reference count; the
    // registry lets the record go on the main thread, after the join.
    worker->thread = std::thread([worker, response = worker->response.get(), transfer = std::move(transfer)]() mutable {
        if (transfer) transfer->perform(*response, worker->multi, worker->cancelled);
        transfer.reset();
        std::lock_guard<std::mutex> done(workers().mutex);
        // Under the lock: stopAllRequests marks the worker either before this
        // check or after the callback was posted while the engine ran.
        if (!worker->stopped) {
            worker->mainThread->post([weak = std::weak_ptr<Worker>(worker)] { deliver(weak); });
        }
        worker->done = true;
    });
    registry.running.push_back(std::move(worker));
}

void HttpClient::deliver(const std::weak_ptr<Worker>& weak) {
    std::shared_ptr<Worker> worker = weak.lock();
    if (!worker) return;
    RefPtr<HttpRequest> request;
    RefPtr<HttpResponse> response;
    std::shared_ptr<MainThreadQueue> mainThread;
    {
        std::lock_guard<std::mutex> lock(workers().mutex);
        request = std::move(worker->request);
        response = std::move(worker->response);
        mainThread = std::move(worker->mainThread);
    }
    if (!request) return;
    HttpClient* client = getInstance();
    if (const ccHttpRequestCallback& callback = request->getCallback()) {
        callback(client, response.get());
    } else if (request->getTarget() && request->getSelector()) {
        (request->getTarget()->*request->getSelector())(client, response.get());
    }
}

void HttpClient::joinWorkers(bool all) {
    std::list<std::shared_ptr<Worker>> leaving;
    {
        Workers& registry = workers();
        std::lock_guard<std::mutex> lock(registry.mutex);
        for (auto it = registry.running.begin(); it != registry.running.end();) {
            Worker& worker = **it;
            if (all && !worker.done) {
                worker.stopped = true;
                worker.cancel();
            }
            // A worker that ended stays until its callback took its request.
            if (all || (worker.done && !worker.request)) {
                leaving.push_back(std::move(*it));
                it = registry.running.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Without the lock: a worker takes it to end.
    for (const auto& worker : leaving) worker->thread.join();
    // The records end here, with the requests and queues they still held.
}

void HttpClient::stopAllRequests() { joinWorkers(true); }

}  // namespace ge::network
