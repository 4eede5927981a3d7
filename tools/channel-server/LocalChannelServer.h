#pragma once
// A local server that plays the channel SDK's server for tests: it listens
// on 127.0.0.1 (a free port), over plain HTTP or HTTPS with a certificate
// and key the test names. It reads scrambled bodies leniently (line breaks
// allowed), form posts and queries, keeps a log of every request, and
// answers each path from its queue of replies: a value sent as a one-line
// scrambled body, a value sent as JSON, raw bytes, a 500 with a body, a
// redirect, a slow reply, or a connection closed without a reply.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Value.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace channeltest {

struct ChannelReply {
    enum class Kind { Scrambled, Json, Raw, Reset };
    Kind kind = Kind::Scrambled;
    ge::Value value;             // Scrambled, Json
    std::string raw;             // Raw
    int status = 200;
    std::string contentType = "text/html";
    std::chrono::milliseconds delay{0};
    std::string location;        // sent as the "Location" header when set

    static ChannelReply scrambled(ge::Value value, int status = 200);
    static ChannelReply json(ge::Value value, int status = 200);
    static ChannelReply bytes(std::string raw, int status = 200);
    static ChannelReply reset();
    // A redirect (301, 302, 303, 307, 308) to the address, with an empty body.
    static ChannelReply redirect(int status, std::string location);
    ChannelReply after(std::chrono::milliseconds wait) const;
};

struct ChannelRequest {
    std::string method;
    std::string path;  // without the base path, e.g. "login/dologin"
    std::string contentType;
    std::string body;
    // The decoded parameters: of the scrambled body, or of the form / query.
    std::optional<ge::ValueMap> parameters;
    bool scrambled = false;  // the body read as a scrambled one
    std::string referer;     // the "Referer" header, when sent
    // A parameter as text ("" when it was not sent).
    std::string text(const char* key) const;
};

// Length in UTF-16 code units, as the SDK counts a name.
size_t utf16Length(const std::string& utf8);

// Answers a request of a path from what it asked (runs on the server's
// thread).
using ChannelHandler = std::function<ChannelReply(const ChannelRequest& request)>;

// A paged list answered as form-post JSON: rows on pages 1 to `pages`,
// `rowsPerPage` each, none past the last page; the page is read from the
// `pageKey` parameter (1 when missing or not a number).
struct PagedList {
    int pages = 1;
    int rowsPerPage = 10;
    std::string pageKey = "page";
    // Row `index` (0-based over every page); by default {"id": index,
    // "title": "row <index>"}.
    std::function<ge::Value(int index)> row;
    // The reply for a page's rows; by default
    // {"a": 1, "b": "", "c": {"list": rows, "total_page": pages}}.
    std::function<ge::Value(const ge::ValueVector& rows, int page, int pages)> reply;
};
ChannelHandler pagedReplies(PagedList list);

class LocalChannelServer {
public:
    // Plain HTTP, or HTTPS when a certificate and key are given.
    LocalChannelServer(const std::string& certificateFile = "", const std::string& keyFile = "");
    ~LocalChannelServer();
    LocalChannelServer(const LocalChannelServer&) = delete;
    LocalChannelServer& operator=(const LocalChannelServer&) = delete;

    bool listening() const { return _port > 0; }
    int port() const { return _port; }
    // "http://127.0.0.1:<port>/sdkapiv3/" (or https).
    std::string baseURL() const;

    // Queues replies for a path; the last one stays for later requests.
    void reply(const std::string& path, ChannelReply reply);
    void replySequence(const std::string& path, std::vector<ChannelReply> replies);
    // Answers every request of the path through the handler (before any
    // queued reply).
    void answer(const std::string& path, ChannelHandler handler);
    std::vector<ChannelRequest> received() const;
    std::vector<ChannelRequest> received(const std::string& path) const;
    bool waitForRequests(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
    void clear();

    // Requests of the path that do not carry this login token ("token") are
    // refused before anything else answers them, as the server refuses an
    // account's request without its session: {"a": 0, "b": "请重新登录"}.
    void requireToken(const std::string& path, const std::string& token);

    // Answers a path from a handler (on the server's thread) while no reply
    // is queued for it: the stateful modes install themselves this way, and
    // a test's queued reply still overrides them.
    void answerWith(const std::string& path, ChannelHandler handler);
    // The same for every path that begins with `prefix` (e.g. "h5pay/").
    void answerPrefixWith(const std::string& prefix, ChannelHandler handler);

private:
    void handle(const httplib::Request& req, httplib::Response& res);

    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    bool _tls = false;
    mutable std::mutex _mutex;
    mutable std::condition_variable _arrived;
    std::map<std::string, std::deque<ChannelReply>> _replies;
    std::map<std::string, ChannelHandler> _handlers;
    std::map<std::string, std::string> _requiredTokens;
    std::map<std::string, ChannelHandler> _modeHandlers;
    std::map<std::string, ChannelHandler> _modePrefixHandlers;
    std::vector<ChannelRequest> _received;
};

}  // namespace channeltest
