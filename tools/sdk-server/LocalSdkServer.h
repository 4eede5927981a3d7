#pragma once
// A local server that plays the SDK server, for tests (in their own
// process) and for the demo (the program ge-sdk-server): it listens on
// 127.0.0.1 (a free port unless one is named), decodes and checks every
// request the way the SDK server does (POST, empty body, the two headers,
// the envelope and its time-salted digest) and replies from a table keyed
// by path. It also plays the store's receipt-verification service
// ("/verifyReceipt": a POST whose body is a JSON object, recorded as the
// request's parameters).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Value.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace sdktest {

struct CannedReply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body = R"({"status":1})";
    std::chrono::milliseconds delay{0};
    // Declares a longer body than is sent, then closes: a truncated reply.
    bool truncate = false;
};

struct ReceivedRequest {
    std::string path;        // "/init?"
    std::string rawTarget;   // the request target as it came
    std::string envelope;    // P, percent-decoded
    long long timestamp = 0;
    std::string json;        // J
    ge::ValueMap parameters; // J parsed
    std::string problem;     // why the request was refused; empty when it passed
    bool replied = false;    // answered with the reply set for its path (else 404, or as `problem` says)
};

class LocalSdkServer {
public:
    // `port` 0 takes a free one.
    explicit LocalSdkServer(std::string saltWord, int port = 0);
    ~LocalSdkServer();
    LocalSdkServer(const LocalSdkServer&) = delete;
    LocalSdkServer& operator=(const LocalSdkServer&) = delete;

    // False when the port could not be had: nothing listens then.
    bool listening() const { return _port > 0; }
    std::string baseURL() const;  // "http://127.0.0.1:<port>"
    // The reply to the path's requests: enveloped POSTs ("/v1/game/x?"), and
    // plain GETs of a path without a query ("/icons/a.png"). A GET of a path
    // without a reply is refused with 405 and "Allow: POST".
    void reply(const std::string& path, CannedReply canned);
    // Replies to the path's requests in turn; the last one stays.
    void replySequence(const std::string& path, std::vector<CannedReply> replies);
    std::vector<ReceivedRequest> received() const;
    // Waits until `count` requests have come (or a few seconds passed).
    bool waitForRequests(size_t count) const;
    // While a path is held its requests are recorded at once but answered
    // only on `release` (or after ten seconds, or when the server ends): a
    // test looks at a screen while its request is surely unanswered, however
    // slow the machine.
    void hold(const std::string& path);
    void release(const std::string& path);
    // Hands each request to `log` (on the server's thread) instead of
    // keeping it: a server that runs for long does not grow. Every request
    // reaches it once, also one of a method the server does not serve (405)
    // and one it cannot read (the library's own 400, 414, ...).
    void setRequestLog(std::function<void(const ReceivedRequest&)> log);

    // Enveloped requests whose path begins with `pathPrefix` and whose
    // parameters do not carry this session token ("token") are refused
    // (status 401, problem "no session token"), as the server refuses an
    // account's request without its session.
    void requireToken(const std::string& pathPrefix, const std::string& token);

    // The envelope checks, as the server runs them on a raw request target.
    static ReceivedRequest decode(const std::string& rawTarget, const std::string& saltWord);

    static constexpr const char* kVerifyReceiptPath = "/verifyReceipt";

private:
    // The next canned reply of the path (under the lock); false when none.
    bool nextReply(const std::string& path, CannedReply* canned);
    void answerVerifyReceipt(const httplib::Request& req, httplib::Response& res);
    // Sends the canned reply (after its delay; cut short when it says so).
    static void answerWith(const CannedReply& canned, httplib::Response& res);
    // Keeps the request or hands it to the log (under the lock).
    void record(ReceivedRequest request);
    // Records a request no handler saw: the library answered it itself.
    void recordUnread(const httplib::Request& req, const httplib::Response& res);
    // Returns once the path is not held (on the server's thread).
    void waitWhileHeld(const std::string& path);

    std::string _saltWord;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    mutable std::mutex _mutex;
    std::map<std::string, std::vector<CannedReply>> _replies;
    std::map<std::string, std::string> _requiredTokens;  // path prefix -> token
    std::vector<ReceivedRequest> _received;
    std::function<void(const ReceivedRequest&)> _log;
    std::set<std::string> _held;
    bool _ending = false;
    std::condition_variable _released;
};

}  // namespace sdktest
