#pragma once
// The platform's HTTP session client over libcurl: one transfer per data
// task on a worker thread, its completion run on the main queue. TLS peers
// are verified; replies are capped in size and transfers in time, so a
// huge or slow reply ends in an error instead of a hang. Every address a
// transfer connects to, the first and each redirect's, passes the transport
// rule (web::transportRefusal) first; libcurl itself follows no redirect.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Value.h"

namespace platform {

struct URLRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeoutInterval = 60.0;  // seconds, for the whole transfer
    // A PEM file of the certificate authorities to trust instead of the
    // system's (a private deployment, or a test's own authority); empty for
    // the system's. Peers are verified either way.
    std::string certificateAuthorities{};
    // Whether the session follows redirects (301, 302, 303, 307, 308) itself;
    // when false, such a reply is delivered with its target in
    // `HTTPURLResponse::redirectURL` (a web view makes each one a navigation
    // of its own).
    bool followsRedirects = true;
    // Whether a redirect of the request from https to plain http (or to an
    // address that does not parse) is refused rather than followed: the
    // engine's scripted requests, whose headers may carry any credential.
    // A redirect to another origin drops the caller's header lines
    // whatever this says.
    bool guardsCallerHeaders = false;
};

struct HTTPURLResponse {
    long statusCode = 0;
    std::string contentType;  // the media type, without parameters, lower case
    std::string url{};        // the address that gave the reply, after the redirects followed
    // A redirect's target resolved against `url`, when the request did not
    // follow it; empty otherwise.
    std::string redirectURL{};
};

// Whether the status is a redirect that names its target (Location).
bool isRedirectStatus(long status);

// The request a redirect of `request` with `status` to `target` leads to:
// 303, and 301 or 302 of a POST, become a GET without a body (and without
// its Content-Type); the others keep the method and body, which go only to
// the same origin (scheme, host and port). The caller's header lines stay
// with the origin: a redirect to another one carries none of them (a request
// that guards its caller's headers is also never redirected from https to
// plain http); a Referer is told again under its own rule.
// Nullopt, with the reason in
// `refusal`, when the redirect may not be followed that way. The address
// itself is not judged here: the session puts every address it connects to
// through the transport rule, a web view through its policy and that rule.
std::optional<URLRequest> redirectedRequest(const URLRequest& request, long status, const std::string& target,
                                            std::string* refusal);

class URLSession {
public:
    // `error` is empty when the transfer completed (whatever its status).
    using Completion = std::function<void(const std::string& data, const HTTPURLResponse& response,
                                          const std::string& error)>;

    // The largest reply body accepted; a longer one ends the transfer with
    // an error.
    static constexpr size_t kMaxReplyBytes = 8u << 20;
    // The most redirects one transfer follows.
    static constexpr int kMaxRedirects = 10;

    // Starts the transfer and returns at once; `completion` runs on the
    // main queue (MainQueue) once it is done.
    static void dataTask(URLRequest request, Completion completion);

    // Transfers still running on workers.
    static size_t running();
    // Aborts every running transfer, waits for the workers and drops their
    // completions (tests; process exit does the same).
    static void cancelAllAndWait();
};

// What the session's JSON reply reading makes of a completed task: the
// reply is accepted when the transfer succeeded with a status of 200-299,
// a content type of application/json, text/json, text/javascript or
// text/html and a body that is JSON. `object` holds the parsed body when it
// is JSON and of an accepted type, whatever the status.
struct JSONReply {
    bool accepted = false;
    std::optional<ge::Value> object;
    std::string error;  // why it was not accepted
};
JSONReply readJSONReply(const std::string& data, const HTTPURLResponse& response, const std::string& error);

}  // namespace platform
