#pragma once
// The channel server's transports. Every request goes to the base address
// of the settings followed by a relative path. Completions run on the main
// queue. The base address must use https (its certificate is verified),
// except on the loopback host, and hold no user information
// (platform::web::transportRefusal decides).
// - NetWorkManager: the parameters as a scrambled body (DecodeGzipBase64),
//   "Content-Type: text/html", a 10-second limit; any reply that arrives,
//   whatever its status, goes to the success block decoded (nullopt when it
//   does not decode); only a transport error reaches the failure block.
// - ZOQSdpNetTool: an ordinary form post (or a query) answered with JSON;
//   every error (transport, status, content type, JSON) is logged and goes
//   to the failure block.
// - ZOQNetTool: a scrambled-body post whose reply is only gzipped JSON.
// Each request is logged (a debug line) with its address's scheme, host,
// port and path and its parameters' names; a value shows only when the
// request's builder names it in `shown` (sdk_log::ShownParameters), so the
// server's short names for passwords, codes and phone numbers ("b", "i",
// "z", "sj"...) stay out of the log without the redaction table knowing them.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Value.h"
#include "foundation/SdkLog.h"

namespace ks_net {
using Success = std::function<void(const std::optional<ge::Value>& reply)>;
using Failure = std::function<void(const std::string& error)>;
// The base address of the settings followed by `path`.
std::string urlFor(const std::string& path);
// A query's keys and values, in order.
using Query = std::vector<std::pair<std::string, std::string>>;
// The base address, `path`, "?" and the query, every key and value
// percent-encoded by the core's encoder: no value can add a parameter or
// start a fragment.
std::string urlFor(const std::string& path, const Query& query);
// Whether the request to `path` (relative to the base address) exchanges
// credentials: the log-in, the registration, the automatic log-in and the
// phone-code log-in ("login/dologin", "login/register", "Login/auto_login",
// "Login/telregister", in any case). Such a request starts a session, perhaps
// another account's, and names what it needs itself.
bool exchangesCredentials(const std::string& path);
// The parameters every transport sends. To the channel server, except the
// credential exchanges: the session's login token as "token" when the
// session has one, and no "token" when it has none, whatever the caller put
// there, so no screen can leave it out or send another. The credential
// exchanges and requests to any other address go as given.
ge::ValueMap sessionScoped(const std::string& url, const ge::ValueMap& parameters);
// Why a request to `url` may not be sent (empty when it may).
std::string refusal(const std::string& url);
}  // namespace ks_net

class NetWorkManager {
public:
    static NetWorkManager* sharedInstance();
    void PostCouponURL(const std::string& path, const ge::ValueMap& parameters, ks_net::Success success,
                       ks_net::Failure failure, const sdk_log::ShownParameters& shown = {});
    void POST(const std::string& url, const ge::ValueMap& parameters, ks_net::Success success,
              ks_net::Failure failure, const sdk_log::ShownParameters& shown = {});

    // 10 seconds unless a test shortens it.
    static void setTimeoutInterval(double seconds);
    static double timeoutInterval();
};

class ZOQSdpNetTool {
public:
    enum Method { Post = 0, Get = 1 };
    static ZOQSdpNetTool* sharedTool();
    // Method 0 posts, 1 gets; any other sends nothing and calls no block.
    void requestWithURLString(const std::string& url, const ge::ValueMap& parameters, int method,
                              ks_net::Success success, ks_net::Failure failure,
                              const sdk_log::ShownParameters& shown = {});
    void PostWithURLString(const std::string& path, const ge::ValueMap& parameters, ks_net::Success success,
                           ks_net::Failure failure, const sdk_log::ShownParameters& shown = {});
    // The form encoding of the parameters (keys in order, values escaped).
    static std::string formEncoded(const ge::ValueMap& parameters);
};

class ZOQNetTool {
public:
    static ZOQNetTool* sharedInstance();
    static void distroyInstance();
    // The blocks of the latest request; each request reports to its own.
    ks_net::Success successBlock;
    ks_net::Failure failureBlock;
    void POST(const std::string& url, const ge::ValueMap& parameters, ks_net::Success success,
              ks_net::Failure failure, const sdk_log::ShownParameters& shown = {});
};

// Putting possibly-absent values into a parameter dictionary.
namespace HTTPFields {
void setObjectForField(ge::ValueMap& parameters, const std::optional<ge::Value>& value, const std::string& key);    // nil: ""
void setObjectForFKField(ge::ValueMap& parameters, const std::optional<ge::Value>& value, const std::string& key);  // nil: null
void setObjectForTMField(ge::ValueMap& parameters, const std::optional<ge::Value>& value, const std::string& key);  // nil: 0
void setObjectForOPField(ge::ValueMap& parameters, const std::optional<ge::Value>& value, const std::string& key);  // nil: left out
}  // namespace HTTPFields
