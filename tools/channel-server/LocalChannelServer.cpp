/*
 * Runs an HTTP or HTTPS server on the loopback address that records the requests it gets and
 * answers them with replies a test has prepared. The constructor binds a free port and starts a
 * listening thread; handle then turns each request under the base path into a ChannelRequest,
 * picks a reply and writes it out. A missing required token comes first, then a handler set by
 * answer, then queued replies, then the mode handlers, and finally a 404. Test threads and server
 * threads share the queues, handlers and record under one mutex, which is released while a handler
 * runs or a delay is slept.
 */
#include "LocalChannelServer.h"

#include <httplib.h>

#include <cstdlib>

#include "channel/net/DecodeGzipBase64.h"
#include "foundation/Json.h"

namespace channeltest {
namespace {

constexpr const char* kBasePath = "/sdkapiv3/";

ge::ValueMap formParameters(const httplib::Params& params) {
    ge::ValueMap map;
    // A repeated key keeps only the last value visited, since the map holds one value per key.
    for (const auto& [key, value] : params) map[key] = ge::Value(value);
    return map;
}

}  // namespace

ChannelReply ChannelReply::scrambled(ge::Value value, int status) {
    // Sets no kind or content type here, so it depends on the defaults of ChannelReply.
    ChannelReply reply;
    reply.value = std::move(value);
    reply.status = status;
    return reply;
}

ChannelReply ChannelReply::json(ge::Value value, int status) {
    ChannelReply reply;
    reply.kind = Kind::Json;
    reply.value = std::move(value);
    reply.status = status;
    reply.contentType = "application/json";
    return reply;
}

ChannelReply ChannelReply::bytes(std::string raw, int status) {
    ChannelReply reply;
    reply.kind = Kind::Raw;
    reply.raw = std::move(raw);
    reply.status = status;
    return reply;
}

ChannelReply ChannelReply::reset() {
    ChannelReply reply;
    reply.kind = Kind::Reset;
    return reply;
}

ChannelReply ChannelReply::redirect(int status, std::string location) {
    // An empty raw body; handle sends the Location header only when location is not empty.
    ChannelReply reply = bytes("", status);
    reply.location = std::move(location);
    return reply;
}

ChannelReply ChannelReply::after(std::chrono::milliseconds wait) const {
    // Works on a copy, so one prepared reply can be used both with and without a delay. The wait
    // itself happens in handle.
    ChannelReply copy = *this;
    copy.delay = wait;
    return copy;
}

LocalChannelServer::LocalChannelServer(const std::string& certificateFile, const std::string& keyFile) {
    // An empty certificate path selects plain HTTP; _tls then decides the scheme in baseURL.
    if (!certificateFile.empty()) {
        _server = std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str());
        _tls = true;
    } else {
        _server = std::make_unique<httplib::Server>();
    }
    // An unusable server, such as one whose certificate cannot be loaded, starts no thread, and
    // the destructor then has nothing to join.
    if (!_server->is_valid()) return;
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    _server->Post(R"(/sdkapiv3/(.*))", handler);
    _server->Get(R"(/sdkapiv3/(.*))", handler);
    // One request per connection, so a client cannot hold a connection open for further ones.
    _server->set_keep_alive_max_count(1);
    // The system chooses a free port, so several servers can run side by side; baseURL reports the
    // one taken.
    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0) {
        _port = 0;
        return;
    }
    // Routes and port are settled before the thread starts, and the wait below returns only once
    // the server runs, so a caller may send a request straight after construction.
    _thread = std::thread([this] { _server->listen_after_bind(); });
    while (!_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LocalChannelServer::~LocalChannelServer() {
    // stop ends the listening loop, and only then can join return. The handlers use this object,
    // so the thread has to finish before the members are destroyed.
    if (_server) _server->stop();
    if (_thread.joinable()) _thread.join();
}

std::string LocalChannelServer::baseURL() const {
    return std::string(_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + kBasePath;
}

// A queue of one: handle never removes the last queued reply, so this one is repeated until it is
// replaced or cleared.
void LocalChannelServer::reply(const std::string& path, ChannelReply reply) { replySequence(path, {std::move(reply)}); }

void LocalChannelServer::replySequence(const std::string& path, std::vector<ChannelReply> replies) {
    std::lock_guard<std::mutex> hold(_mutex);
    std::deque<ChannelReply>& queue = _replies[path];
    // Replaces what was queued rather than adding to it. An empty list leaves nothing queued, and
    // the path falls through to the mode handlers or the 404.
    queue.clear();
    for (ChannelReply& reply : replies) queue.push_back(std::move(reply));
}

std::vector<ChannelRequest> LocalChannelServer::received() const {
    std::lock_guard<std::mutex> hold(_mutex);
    return _received;
}

std::vector<ChannelRequest> LocalChannelServer::received(const std::string& path) const {
    std::vector<ChannelRequest> matching;
    // received() takes the lock and returns a copy, so this overload must not lock as well, and
    // moving elements out of that copy leaves the record intact.
    for (ChannelRequest& request : received()) {
        if (request.path == path) matching.push_back(std::move(request));
    }
    return matching;
}

bool LocalChannelServer::waitForRequests(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> hold(_mutex);
    // Counts requests on all paths since the last clear and returns false when the limit passes
    // first. A request is recorded before its reply goes out, so the client may still be waiting
    // when this returns.
    return _arrived.wait_for(hold, limit, [&] { return _received.size() >= count; });
}

void LocalChannelServer::clear() {
    std::lock_guard<std::mutex> hold(_mutex);
    _received.clear();
    _replies.clear();
    _handlers.clear();
    _modeHandlers.clear();
    _modePrefixHandlers.clear();
}

void LocalChannelServer::answer(const std::string& path, ChannelHandler handler) {
    std::lock_guard<std::mutex> hold(_mutex);
    // An empty handler turns the path's handler off, since handle tests it before use, and queued
    // replies apply again.
    _handlers[path] = std::move(handler);
}

std::string ChannelRequest::text(const char* key) const {
    // A body that could not be decoded and a missing key both read as an empty text, so callers
    // need no separate check.
    if (!parameters) return {};
    auto found = parameters->find(key);
    return found == parameters->end() ? std::string() : found->second.asString();
}

size_t utf16Length(const std::string& utf8) {
    size_t units = 0;
    for (unsigned char c : utf8) {
        // Continuation bytes (10xxxxxx) add nothing; only lead bytes count. A lead byte from 0xF0
        // up starts a four-byte character, which UTF-16 writes as a surrogate pair: "小号" is six
        // bytes and two units.
        if ((c & 0xC0) == 0x80) continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

ChannelHandler pagedReplies(PagedList list) {
    return [list](const ChannelRequest& request) {
        int page = 1;
        if (request.parameters) {
            auto found = request.parameters->find(list.pageKey);
            if (found != request.parameters->end()) {
                const std::string text = found->second.asString();
                char* end = nullptr;
                long value = std::strtol(text.c_str(), &end, 10);
                // A missing, malformed or non-positive page text, or one of a million and more,
                // leaves page at 1.
                if (!text.empty() && end && *end == '\0' && value > 0 && value < 1000000) page = int(value);
            }
        }
        ge::ValueVector rows;
        if (page <= list.pages) {
            for (int i = 0; i < list.rowsPerPage; ++i) {
                // Row numbers run on across pages: with 3 rows a page, page 2 holds rows 3 to 5. A
                // page past the last gives an empty list.
                const int index = (page - 1) * list.rowsPerPage + i;
                rows.push_back(list.row ? list.row(index)
                                        : ge::Value(ge::ValueMap{{"id", ge::Value(index)},
                                                                 {"title", ge::Value("row " + std::to_string(index))}}));
            }
        }
        if (list.reply) return ChannelReply::json(list.reply(rows, page, list.pages));
        return ChannelReply::json(ge::Value(ge::ValueMap{
            {"a", ge::Value(1)},
            {"b", ge::Value("")},
            {"c", ge::Value(ge::ValueMap{{"list", ge::Value(rows)}, {"total_page", ge::Value(list.pages)}})}}));
    };
}

void LocalChannelServer::requireToken(const std::string& path, const std::string& token) {
    std::lock_guard<std::mutex> hold(_mutex);
    _requiredTokens[path] = token;
}

void LocalChannelServer::answerWith(const std::string& path, ChannelHandler handler) {
    // Mode handlers rank below queued replies, so a test can override a single path of a running
    // mode by queueing a reply for it.
    std::lock_guard<std::mutex> hold(_mutex);
    _modeHandlers[path] = std::move(handler);
}

void LocalChannelServer::answerPrefixWith(const std::string& prefix, ChannelHandler handler) {
    std::lock_guard<std::mutex> hold(_mutex);
    _modePrefixHandlers[prefix] = std::move(handler);
}

void LocalChannelServer::handle(const httplib::Request& req, httplib::Response& res) {
    ChannelRequest request;
    request.method = req.method;
    // The path relative to the base: "/sdkapiv3/Card1/receive" becomes "Card1/receive", the form
    // that handlers and queues are keyed by.
    request.path = req.matches.size() > 1 ? req.matches[1].str() : "";
    request.contentType = req.get_header_value("Content-Type");
    request.referer = req.get_header_value("Referer");
    request.body = req.body;
    // Only the start of the content type is compared, so a charset suffix is accepted. A GET takes
    // its parameters from the query.
    if (request.contentType.rfind("application/x-www-form-urlencoded", 0) == 0 || req.method == "GET") {
        request.parameters = formParameters(req.params);
    } else if (std::optional<ge::Value> decoded = DecodeGzipBase64::decodeRequestLeniently(req.body)) {
        // Set only when the body decodes, and kept even if the value is not a map; parameters then
        // stay empty.
        request.scrambled = true;
        if (decoded->getType() == ge::Value::Type::MAP) request.parameters = decoded->asValueMap();
    }

    ChannelReply reply = ChannelReply::json(ge::Value(ge::ValueMap{}), 404);
    ChannelHandler handler;
    ChannelHandler mode;  // a stateful mode's, when nothing is queued
    {
        std::lock_guard<std::mutex> hold(_mutex);
        // The handler is copied so it can run after the lock is released. It may then call methods
        // of this server without deadlock, and a clear in the meantime does not destroy it.
        if (auto found = _handlers.find(request.path); found != _handlers.end()) handler = found->second;
        if (auto required = _requiredTokens.find(request.path);
            required != _requiredTokens.end() && request.text("token") != required->second) {
            const ge::Value refusal(ge::ValueMap{{"a", ge::Value(0)}, {"b", ge::Value("请重新登录")}});
            ChannelReply refused = request.scrambled ? ChannelReply::scrambled(refusal) : ChannelReply::json(refusal);
            // Replaces any handler found above. As handler is now set, the queue below is not
            // consumed by a refused request.
            handler = [refused](const ChannelRequest&) { return refused; };
        }
    }
    if (handler) reply = handler(request);
    {
        std::lock_guard<std::mutex> hold(_mutex);
        auto queue = _replies.find(request.path);
        if (!handler && queue != _replies.end() && !queue->second.empty()) {
            reply = queue->second.front();
            // The last reply stays in the queue: with A and B queued, requests get A, B, B and so
            // on.
            if (queue->second.size() > 1) queue->second.pop_front();
        } else if (!handler) {
            if (auto found = _modeHandlers.find(request.path); found != _modeHandlers.end()) {
                mode = found->second;
            } else {
                for (const auto& [prefix, prefixHandler] : _modePrefixHandlers) {
                    // The loop does not stop at a match, so when several prefixes fit, the last
                    // one visited is used. An exact path has already won before this.
                    if (request.path.compare(0, prefix.size(), prefix) == 0) mode = prefixHandler;
                }
            }
        }
        _received.push_back(request);
    }
    // Runs outside the lock for the same reason as handler above.
    if (mode) reply = mode(request);
    _arrived.notify_all();
    if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);

    res.status = reply.status;
    if (!reply.location.empty()) res.set_header("Location", reply.location);
    switch (reply.kind) {
        case ChannelReply::Kind::Reset:
            // Ends the connection without a reply: the client sees a
            // transport error.
            res.set_content_provider(
                1, "text/html", [](size_t, size_t, httplib::DataSink&) { return false; }, nullptr);
            return;
        case ChannelReply::Kind::Scrambled:
            // A value that cannot be encoded is sent as an empty body, still with the reply's
            // status.
            res.set_content(DecodeGzipBase64::encodeReply(reply.value).value_or(""), reply.contentType);
            return;
        case ChannelReply::Kind::Json:
            res.set_content(platform::json::write(reply.value, false).value_or(""), reply.contentType);
            return;
        case ChannelReply::Kind::Raw:
            res.set_content(reply.raw, reply.contentType);
            return;
    }
}

}  // namespace channeltest
