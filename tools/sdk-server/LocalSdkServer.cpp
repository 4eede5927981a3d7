#include "LocalSdkServer.h"

#include <httplib.h>

#include "foundation/Crypto.h"
#include "foundation/Json.h"

namespace sdktest {

namespace {
constexpr const char* kNoSessionToken = "no session token";

// Why a request of another method than POST was refused: "a GET, answered
// 405: ...". A GET (or HEAD) is answered only for a path given a plain reply.
std::string wrongMethod(const std::string& method) {
    std::string why = "a " + method + ", answered 405: the SDK's requests are POSTs";
    if (method == "GET" || method == "HEAD") why += " (a GET is answered only for a path given a plain reply)";
    return why;
}

// Set on the thread that handles a request once a handler recorded it:
// the library runs a request's handler and then its logger on one thread,
// so the logger knows which requests no handler saw.
thread_local bool t_recorded = false;
}  // namespace
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent escapes decoded; false on a broken one.
bool percentDecode(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out->push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out->push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return true;
}

// A whole number of seconds, digits only.
bool parseSeconds(const std::string& text, long long* value) {
    if (text.empty() || text.size() > 18) return false;
    long long parsed = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        parsed = parsed * 10 + (c - '0');
    }
    *value = parsed;
    return true;
}

std::string md5Hex(const std::string& text) { return platform::crypto::hexLower(platform::crypto::md5(text)); }

}  // namespace

ReceivedRequest LocalSdkServer::decode(const std::string& rawTarget, const std::string& saltWord) {
    ReceivedRequest request;
    request.rawTarget = rawTarget;
    size_t query = rawTarget.find('?');
    if (query == std::string::npos) {
        request.problem = "no query";
        return request;
    }
    request.path = rawTarget.substr(0, query + 1);
    std::string rest = rawTarget.substr(query + 1);
    const std::string paramKey = "param=";
    const std::string timeKey = "&timestamp=";
    size_t timeAt = rest.rfind(timeKey);
    if (rest.compare(0, paramKey.size(), paramKey) != 0 || timeAt == std::string::npos) {
        request.problem = "no param or timestamp";
        return request;
    }
    if (rest.find('+') != std::string::npos) {
        request.problem = "a raw '+' in the query";
        return request;
    }
    if (timeAt < paramKey.size() ||
        !percentDecode(rest.substr(paramKey.size(), timeAt - paramKey.size()), &request.envelope) ||
        !parseSeconds(rest.substr(timeAt + timeKey.size()), &request.timestamp)) {
        request.problem = "a broken param or timestamp";
        return request;
    }
    auto inner = platform::crypto::base64Decode(request.envelope);
    if (!inner || inner->size() < 32) {
        request.problem = "the envelope is not base64";
        return request;
    }
    std::string digest = inner->substr(inner->size() - 32);
    std::string b1 = inner->substr(0, inner->size() - 32);
    bool digestOk = false;
    for (long long t : {request.timestamp, request.timestamp - 1}) {
        digestOk = digestOk || digest == md5Hex(saltWord + std::to_string(t));
    }
    if (!digestOk) {
        request.problem = "the digest does not match the time";
        return request;
    }
    auto json = platform::crypto::base64Decode(b1);
    auto parsed = json ? platform::json::read(*json) : std::nullopt;
    if (!parsed || parsed->getType() != ge::Value::Type::MAP) {
        request.problem = "the parameters are not a JSON object";
        return request;
    }
    request.json = *json;
    request.parameters = parsed->asValueMap();
    return request;
}

void LocalSdkServer::answerWith(const CannedReply& canned, httplib::Response& res) {
    if (canned.delay.count() > 0) std::this_thread::sleep_for(canned.delay);
    res.status = canned.status;
    if (canned.truncate) {
        std::string body = canned.body;
        res.set_header("Content-Length", std::to_string(body.size() * 2));
        res.set_content_provider(body.size() * 2, canned.contentType,
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 0) sink.write(body.data(), body.size());
                                     return offset == 0;  // false ends the connection early
                                 });
        return;
    }
    res.set_content(canned.body, canned.contentType);
}

LocalSdkServer::LocalSdkServer(std::string saltWord, int port)
    : _saltWord(std::move(saltWord)), _server(std::make_unique<httplib::Server>()) {
    _server->Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
        if (req.path == kVerifyReceiptPath) {
            answerVerifyReceipt(req, res);
            return;
        }
        ReceivedRequest request = decode(req.target, _saltWord);
        if (request.path.empty()) request.path = req.path;
        if (request.problem.empty() && !req.body.empty()) request.problem = "a body";
        if (request.problem.empty() && req.get_header_value("Content-Length") != "0") request.problem = "Content-Length";
        if (request.problem.empty() && req.get_header_value("Content-Type") != "application/json") {
            request.problem = "Content-Type";
        }
        CannedReply canned;
        bool known = false;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            for (const auto& [prefix, token] : _requiredTokens) {
                const auto given = request.parameters.find("token");
                const bool carried = given != request.parameters.end() &&
                                     given->second.getType() == ge::Value::Type::STRING &&
                                     given->second.asString() == token;
                if (request.problem.empty() && request.path.compare(0, prefix.size(), prefix) == 0 && !carried) {
                    request.problem = kNoSessionToken;
                }
            }
            known = nextReply(request.path, &canned);
            request.replied = request.problem.empty() && known;
            record(request);
        }
        if (!request.problem.empty() || !known) {
            res.status = request.problem.empty() ? 404 : request.problem == kNoSessionToken ? 401 : 400;
            res.set_content(R"({"status":0,"problem":")" + request.problem + "\"}", "application/json");
            return;
        }
        waitWhileHeld(request.path);
        answerWith(canned, res);
    });
    // Plain GETs (pictures, pages): the reply set for the path, without an
    // envelope. Any other GET, and a request of any other method, is refused
    // as the wrong method (405, "Allow: POST"), recorded with why: the SDK's
    // requests are POSTs.
    _server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        ReceivedRequest request;
        request.rawTarget = req.target;
        request.path = req.path;
        CannedReply canned;
        bool known = false;
        const std::string path = request.path;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            known = nextReply(path, &canned);
            if (!known) request.problem = wrongMethod(req.method);
            request.replied = known;
            record(std::move(request));
        }
        waitWhileHeld(path);
        if (!known) {
            res.status = 405;
            res.set_header("Allow", "POST");
            res.set_content(wrongMethod(req.method) + "\n", "text/plain");
            return;
        }
        answerWith(canned, res);
    });
    const auto refuseMethod = [this](const httplib::Request& req, httplib::Response& res) {
        ReceivedRequest request;
        request.rawTarget = req.target;
        request.path = req.path;
        request.problem = wrongMethod(req.method);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            record(request);
        }
        res.status = 405;
        res.set_header("Allow", "POST");
        res.set_content(request.problem + "\n", "text/plain");
    };
    _server->Put(".*", refuseMethod);
    _server->Patch(".*", refuseMethod);
    _server->Delete(".*", refuseMethod);
    _server->Options(".*", refuseMethod);
    // A request no handler saw (one the library cannot read: a request line
    // or headers it cannot parse, an unknown method, a path too long, a body
    // that does not come) is answered by the library; its logger, which runs
    // after every request, records it.
    // The library reads a body for a PUT, PATCH or DELETE even when the
    // request names no length and is not chunked, which in HTTP/1.1 means it
    // has none: it would wait for bytes that never come until its read
    // time-out and answer 400. Such a request is refused as its method at
    // once, before any read; one that names a body is read, then refused.
    _server->set_pre_routing_handler([refuseMethod](const httplib::Request& req, httplib::Response& res) {
        t_recorded = false;
        const bool bodyMethod = req.method == "PUT" || req.method == "PATCH" || req.method == "DELETE";
        if (bodyMethod && !req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
            refuseMethod(req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    _server->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (!t_recorded) recordUnread(req, res);
        t_recorded = false;
    });
    // The library's default also shares the port (SO_REUSEPORT): a second
    // server on a named port would take part of the first one's requests
    // instead of failing.
    _server->set_socket_options([](int socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (port == 0) {
        _port = _server->bind_to_any_port("127.0.0.1");
    } else {
        _port = _server->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (_port <= 0) return;
    _thread = std::thread([this] { _server->listen_after_bind(); });
    while (!_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LocalSdkServer::~LocalSdkServer() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _ending = true;
    }
    _released.notify_all();
    _server->stop();
    if (_thread.joinable()) _thread.join();
}

std::string LocalSdkServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(_port); }

void LocalSdkServer::requireToken(const std::string& pathPrefix, const std::string& token) {
    std::lock_guard<std::mutex> lock(_mutex);
    _requiredTokens[pathPrefix] = token;
}

void LocalSdkServer::reply(const std::string& path, CannedReply canned) {
    std::lock_guard<std::mutex> lock(_mutex);
    _replies[path] = {std::move(canned)};
}

void LocalSdkServer::replySequence(const std::string& path, std::vector<CannedReply> replies) {
    std::lock_guard<std::mutex> lock(_mutex);
    _replies[path] = std::move(replies);
}

bool LocalSdkServer::nextReply(const std::string& path, CannedReply* canned) {
    auto found = _replies.find(path);
    if (found == _replies.end() || found->second.empty()) return false;
    *canned = found->second.front();
    if (found->second.size() > 1) found->second.erase(found->second.begin());
    return true;
}

void LocalSdkServer::answerVerifyReceipt(const httplib::Request& req, httplib::Response& res) {
    ReceivedRequest request;
    request.path = kVerifyReceiptPath;
    request.rawTarget = req.target;
    request.json = req.body;
    auto parsed = platform::json::read(req.body);
    if (parsed && parsed->getType() == ge::Value::Type::MAP) request.parameters = parsed->asValueMap();
    else request.problem = "the body is not a JSON object";
    CannedReply canned;
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        known = nextReply(kVerifyReceiptPath, &canned);
        request.replied = known;
        record(std::move(request));
    }
    waitWhileHeld(kVerifyReceiptPath);
    if (!known) {
        res.status = 404;
        return;
    }
    if (canned.delay.count() > 0) std::this_thread::sleep_for(canned.delay);
    res.status = canned.status;
    res.set_content(canned.body, canned.contentType);
}

void LocalSdkServer::hold(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _held.insert(path);
}

void LocalSdkServer::release(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _held.erase(path);
    }
    _released.notify_all();
}

void LocalSdkServer::waitWhileHeld(const std::string& path) {
    std::unique_lock<std::mutex> lock(_mutex);
    _released.wait_for(lock, std::chrono::seconds(10), [&] { return _ending || _held.count(path) == 0; });
}

void LocalSdkServer::recordUnread(const httplib::Request& req, const httplib::Response& res) {
    ReceivedRequest request;
    request.rawTarget = req.target;
    request.path = req.path;
    request.problem = "a request it cannot read, answered " + std::to_string(res.status);
    std::lock_guard<std::mutex> lock(_mutex);
    record(std::move(request));
}

void LocalSdkServer::record(ReceivedRequest request) {
    t_recorded = true;
    if (_log) {
        _log(request);
    } else {
        _received.push_back(std::move(request));
    }
}

void LocalSdkServer::setRequestLog(std::function<void(const ReceivedRequest&)> log) {
    std::lock_guard<std::mutex> lock(_mutex);
    _log = std::move(log);
}

std::vector<ReceivedRequest> LocalSdkServer::received() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _received;
}

bool LocalSdkServer::waitForRequests(size_t count) const {
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_received.size() >= count) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace sdktest
