/*
 * Runs HTTP transfers through libcurl, one worker thread per task, and hands each result to the
 * main queue. A task's Transfer goes from dataTask to Workers::start, then to run on its thread,
 * where perform calls performOnce once per address and asks redirectedRequest for the next hop.
 * Failures travel as text in Transfer::error up to the completion. The single Workers object keeps
 * the threads and the running count under one mutex, and its cancel flag is polled from libcurl's
 * progress callback.
 */
#include "foundation/URLSession.h"

#include <curl/curl.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/Json.h"
#include "foundation/MainQueue.h"
#include "foundation/WebAddress.h"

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

// libcurl calls this for each piece of the body. The size is checked before the append, so `data`
// never exceeds the cap of 8 << 20 = 8388608 bytes; a body of exactly that length is still
// accepted. `tooLarge` lets performOnce tell this stop from another write error.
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

// libcurl calls this repeatedly during a transfer, and a nonzero result aborts it. That is how
// cancelAllAndWait ends a worker blocked in curl_easy_perform.
int progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return Workers::shared().cancelled() ? 1 : 0;
}

// Gives the form that readJSONReply compares exactly: "Text/HTML; charset=utf-8" becomes
// "text/html". Without a ';' find returns npos and substr keeps the whole text; a null pointer
// gives an empty type. The lambdas take unsigned char because isspace and tolower are undefined
// for negative characters.
std::string lowerMediaType(const char* contentType) {
    std::string type = contentType ? contentType : "";
    type = type.substr(0, type.find(';'));
    type.erase(std::remove_if(type.begin(), type.end(), [](unsigned char c) { return std::isspace(c); }), type.end());
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type;
}

// The Location header of the last response read (a header block starts
// with its status line, so an interim "100 Continue" leaves nothing).
size_t collectHeader(char* bytes, size_t size, size_t count, void* user) {
    auto* location = static_cast<std::string*>(user);
    const size_t length = size * count;
    std::string line(bytes, length);
    if (line.rfind("HTTP/", 0) == 0) {
        location->clear();
    } else if (line.size() > 9 && strncasecmp(line.c_str(), "location:", 9) == 0) {
        // For "Location: /a\r\n" first is 10 and last is 11, which gives "/a". For "Location:\r\n"
        // first is 9, the '\r', and last is 8, the ':', so the value is empty and perform sees no
        // redirect target.
        const size_t first = line.find_first_not_of(" \t", 9);
        const size_t last = line.find_last_not_of(" \t\r\n");
        *location = first == std::string::npos || last < first ? "" : line.substr(first, last - first + 1);
    }
    return length;
}

using Clock = std::chrono::steady_clock;

// One request and its reply, following no redirect. False with
// `transfer->error` set when it failed; `location` is the reply's Location.
bool performOnce(Transfer* transfer, const URLRequest& request, Clock::time_point deadline, std::string* location) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        transfer->error = "cannot start a transfer";
        return false;
    }
    curl_slist* headers = nullptr;
    // curl_slist_append copies the text, so the temporary may go, but the handle only refers to
    // the list, which must live until curl_easy_perform has returned.
    for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed by the loop in perform, each target under the
    // transport rule.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.certificateAuthorities.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.certificateAuthorities.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A transfer aborted while its host is looked up (the process's end)
    // leaves libcurl's resolver thread to end on its own.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    // The deadline is shared by all hops: with a 60 second interval and 45 spent, this hop gets
    // 15000 ms. Once it has passed, 1 is used, since libcurl reads a timeout of 0 as no limit (or,
    // for connecting, as its own default).
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const long timeoutMs = static_cast<long>(std::max<long long>(left, 1));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying the body, so `request` must stay unchanged
        // until the transfer ends. The explicit size below lets the body hold zero bytes.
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
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, location);
    // libcurl calls the progress function only when NOPROGRESS is 0; without this line a cancel
    // would have to wait for the transfer to end by itself.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    location->clear();
    // collect appends, so the body of an earlier redirect reply would otherwise be joined to this
    // one.
    transfer->data.clear();
    transfer->response = HTTPURLResponse();
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer->response.statusCode);
        char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        transfer->response.contentType = lowerMediaType(type);
        transfer->response.url = request.url;
    } else {
        transfer->error = transfer->tooLarge ? "the reply is larger than the session accepts" : curl_easy_strerror(code);
        transfer->data.clear();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return code == CURLE_OK;
}

// The request and the redirects it leads to, each address put to the
// transport rule before anything is sent to it.
void perform(Transfer* transfer) {
    // A zero or negative interval becomes 1 ms. The upper bound is one day, which also keeps the
    // conversions to a clock duration and to a long of milliseconds within range.
    const double seconds = std::clamp(transfer->request.timeoutInterval, 0.001, 86400.0);
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    URLRequest request = transfer->request;
    for (int redirects = 0;; ++redirects) {
        if (const std::string refusal = web::transportRefusal(request.url); !refusal.empty()) {
            transfer->error = redirects == 0 ? refusal : "redirect refused: " + refusal;
            transfer->data.clear();
            transfer->response = HTTPURLResponse();
            return;
        }
        std::string location;
        if (!performOnce(transfer, request, deadline, &location)) return;
        const long status = transfer->response.statusCode;
        std::string target = location.empty() ? "" : web::resolve(location, request.url);
        // Such a reply is final and is delivered as it is, with an empty error: a 200, a 304, or a
        // 302 without a Location.
        if (!isRedirectStatus(status) || target.empty()) return;
        if (!request.followsRedirects) {
            transfer->response.redirectURL = std::move(target);
            return;
        }
        std::string refusal;
        std::optional<URLRequest> next = redirectedRequest(request, status, target, &refusal);
        // `redirects` counts the hops already followed, so ten are followed and the eleventh
        // redirect fails here. A refusal by redirectedRequest keeps its own reason, as `next` is
        // then empty.
        if (next && redirects == URLSession::kMaxRedirects) refusal = "too many redirects";
        if (!next || !refusal.empty()) {
            transfer->error = next ? refusal : "redirect refused: " + refusal;
            transfer->data.clear();
            transfer->response = HTTPURLResponse();
            return;
        }
        request = std::move(*next);
    }
}

// A missing port counts as the scheme's default, so an https address without a port and one on the
// same host with port 443 are one origin. The same host under http and https is two origins, even
// on one port number.
bool sameOrigin(const web::Address& a, const web::Address& b) {
    auto port = [](const web::Address& address) {
        return !address.port.empty() ? address.port : address.scheme == "https" ? "443" : "80";
    };
    return a.scheme == b.scheme && a.host == b.host && port(a) == port(b);
}

// The lock is held until the new thread is in `_threads`, so even a worker that ends at once
// records its id only after its entry exists. Joining under the lock does not deadlock: an id is
// listed in run's last locked section, after which the worker does not take this mutex again.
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
    // The system may reuse the id of a joined thread. An old id left here could later match a live
    // worker and make start block on its join.
    _finished.clear();
    ++_running;
    _threads.emplace_back([this, t = transfer.release()] { run(t); });
}

void Workers::run(Transfer* raw) {
    std::unique_ptr<Transfer> transfer(raw);
    perform(transfer.get());
    std::lock_guard<std::mutex> lock(_mutex);
    // The count drops before the completion runs, so running() can be 0 while completions still
    // wait on the main queue.
    --_running;
    _finished.push_back(std::this_thread::get_id());
    // cancelAllAndWait sets the flag under the same mutex, so a worker that gets here after it
    // drops its completion; one queued before it is not withdrawn by this class.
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
        // The list is taken out under the lock but joined without it, because each worker needs
        // the mutex to finish run; joining while holding it would deadlock.
        threads.swap(_threads);
        _finished.clear();
    }
    for (std::thread& thread : threads) thread.join();
    // Lowered only after the joins, when the workers taken above have ended; left set, it would
    // abort every later transfer.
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

bool isRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<URLRequest> redirectedRequest(const URLRequest& request, long status, const std::string& target,
                                            std::string* refusal) {
    // perform takes a non-empty `refusal` as a failure even when a request is returned, so no old
    // text may stay in it.
    refusal->clear();
    if (!isRedirectStatus(status) || target.empty()) {
        *refusal = "not a redirect";
        return std::nullopt;
    }
    URLRequest next = request;
    next.url = target;
    const std::optional<web::Address> from = web::parse(request.url);
    const std::optional<web::Address> to = web::parse(target);
    // An address that does not parse counts as another origin, so the caller's headers are dropped
    // when in doubt.
    const bool crossesOrigin = !from || !to || !sameOrigin(*from, *to);
    if (request.guardsCallerHeaders && (!from || !to || (from->scheme == "https" && to->scheme != "https"))) {
        *refusal = "a redirect from https to plain http";
        if (!from || !to) *refusal = "a redirect to an address that does not parse";
        return std::nullopt;
    }
    if (crossesOrigin) {
        // What the caller told one origin is not told to another: none of
        // its header lines goes along (as XMLHttpRequest does); the referrer
        // alone is told again below under its own rule.
        next.headers.erase(std::remove_if(next.headers.begin(), next.headers.end(),
                                          [](const auto& header) {
                                              return strcasecmp(header.first.c_str(), "Referer") != 0;
                                          }),
                           next.headers.end());
    }
    // A page's referrer, told again to the redirect's target under the same
    // rule: never more than the origin, nothing from https to plain http.
    for (auto header = next.headers.begin(); header != next.headers.end(); ++header) {
        if (strcasecmp(header->first.c_str(), "Referer") != 0) continue;
        std::optional<std::pair<std::string, std::string>> told = web::referrerHeader(header->second, target);
        if (told) {
            header->second = told->second;
        } else {
            next.headers.erase(header);
        }
        // The erase above leaves `header` invalid, so the loop must not go on to its increment.
        break;
    }
    // A 303 turns a PUT into a GET but leaves a HEAD alone; a 302 changes only a POST, so a PUT
    // stays a PUT; 307 and 308 change nothing.
    const bool becomesGet = status == 303 ? request.method != "HEAD" : (status == 301 || status == 302) && request.method == "POST";
    if (becomesGet) {
        next.method = "GET";
        next.body.clear();
        next.headers.erase(std::remove_if(next.headers.begin(), next.headers.end(),
                                          [](const auto& header) {
                                              return strcasecmp(header.first.c_str(), "Content-Type") == 0 ||
                                                     strcasecmp(header.first.c_str(), "Content-Length") == 0;
                                          }),
                           next.headers.end());
        return next;
    }
    if (next.body.empty() && (next.method == "GET" || next.method == "HEAD")) return next;
    // The method and body again: only where they were sent.
    if (crossesOrigin) {
        // The line says what would have gone: a bodiless DELETE is refused
        // for its method, which acts on what it names.
        *refusal = next.body.empty() ? "a redirect that would send a " + next.method + " to another origin"
                                     : "a redirect that would send the request's body to another origin";
        return std::nullopt;
    }
    return next;
}

JSONReply readJSONReply(const std::string& data, const HTTPURLResponse& response, const std::string& error) {
    JSONReply reply;
    if (!error.empty()) {
        reply.error = error;
        return reply;
    }
    // Parsed before the status is looked at, so a 404 with a JSON body gives its `object` along
    // with the error "HTTP status 404".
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
