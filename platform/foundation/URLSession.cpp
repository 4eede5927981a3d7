#include "foundation/URLSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/Json.h"
#include "foundation/MainQueue.h"

namespace platform {
namespace {

struct Transfer {
    URLRequest request;
    URLSession::Completion completion;
    std::string data;
    HTTPURLResponse response;
    std::string error;
    bool tooLarge = false;
};

// The workers in flight. Constructed after the main queue (it touches it
// first) and so destroyed before it: at exit it aborts and joins the
// workers while the queue still exists.
class Workers {
public:
    static Workers& shared() {
        static Workers workers;
        return workers;
    }

    void start(std::unique_ptr<Transfer> transfer);
    size_t running() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _running;
    }
    void cancelAllAndWait();
    bool cancelled() const { return _cancel.load(std::memory_order_relaxed); }

    ~Workers() { cancelAllAndWait(); }

private:
    Workers() {
        MainQueue::shared();
        curl_global_init(CURL_GLOBAL_DEFAULT);
    }
    void run(Transfer* transfer);

    std::mutex _mutex;
    std::list<std::thread> _threads;
    std::vector<std::thread::id> _finished;
    size_t _running = 0;
    std::atomic<bool> _cancel{false};
};

size_t collect(char* bytes, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t length = size * count;
    if (transfer->data.size() + length > URLSession::kMaxReplyBytes) {
        transfer->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    transfer->data.append(bytes, length);
    return length;
}

int progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return Workers::shared().cancelled() ? 1 : 0;
}

std::string lowerMediaType(const char* contentType) {
    std::string type = contentType ? contentType : "";
    type = type.substr(0, type.find(';'));
    type.erase(std::remove_if(type.begin(), type.end(), [](unsigned char c) { return std::isspace(c); }), type.end());
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type;
}

void perform(Transfer* transfer) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        transfer->error = "cannot start a transfer";
        return;
    }
    const URLRequest& request = transfer->request;
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.certificateAuthorities.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.certificateAuthorities.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    long timeoutMs = static_cast<long>(std::clamp(request.timeoutInterval, 0.001, 86400.0) * 1000.0);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty()) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer->response.statusCode);
        char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        transfer->response.contentType = lowerMediaType(type);
    } else {
        transfer->error = transfer->tooLarge ? "the reply is larger than the session accepts" : curl_easy_strerror(code);
        transfer->data.clear();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

void Workers::start(std::unique_ptr<Transfer> transfer) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Join the workers that have finished since the last start.
    for (auto it = _threads.begin(); it != _threads.end();) {
        if (std::find(_finished.begin(), _finished.end(), it->get_id()) != _finished.end()) {
            it->join();
            it = _threads.erase(it);
        } else {
            ++it;
        }
    }
    _finished.clear();
    ++_running;
    _threads.emplace_back([this, t = transfer.release()] { run(t); });
}

void Workers::run(Transfer* raw) {
    std::unique_ptr<Transfer> transfer(raw);
    perform(transfer.get());
    std::lock_guard<std::mutex> lock(_mutex);
    --_running;
    _finished.push_back(std::this_thread::get_id());
    if (_cancel.load()) return;
    std::shared_ptr<Transfer> done(std::move(transfer));
    MainQueue::shared().async([done] {
        if (done->completion) done->completion(done->data, done->response, done->error);
    });
}

void Workers::cancelAllAndWait() {
    std::list<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _cancel.store(true);
        threads.swap(_threads);
        _finished.clear();
    }
    for (std::thread& thread : threads) thread.join();
    _cancel.store(false);
}

}  // namespace

void URLSession::dataTask(URLRequest request, Completion completion) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    Workers::shared().start(std::move(transfer));
}

size_t URLSession::running() { return Workers::shared().running(); }

void URLSession::cancelAllAndWait() { Workers::shared().cancelAllAndWait(); }

JSONReply readJSONReply(const std::string& data, const HTTPURLResponse& response, const std::string& error) {
    JSONReply reply;
    if (!error.empty()) {
        reply.error = error;
        return reply;
    }
    reply.object = json::read(data);
    static const char* const kAccepted[] = {"application/json", "text/json", "text/javascript", "text/html"};
    bool typeAccepted = std::any_of(std::begin(kAccepted), std::end(kAccepted),
                                    [&](const char* type) { return response.contentType == type; });
    if (response.statusCode < 200 || response.statusCode > 299) {
        reply.error = "HTTP status " + std::to_string(response.statusCode);
    } else if (!typeAccepted) {
        // A body of another type is not read as JSON at all.
        reply.error = "unacceptable content type '" + response.contentType + "'";
        reply.object.reset();
    } else if (!reply.object) {
        reply.error = "the reply is not JSON";
    } else {
        reply.accepted = true;
    }
    return reply;
}

}  // namespace platform
