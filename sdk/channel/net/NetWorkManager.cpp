/*
 * Sends the channel server's requests and hands the outcome to the caller's success or failure
 * block. The three transports follow one path: refusal checks the address, outgoing puts in the
 * session's token and logs the request, the parameters are encoded, and URLSession carries them.
 * NetWorkManager and ZOQNetTool share scrambledPost and differ in the decoder they use for the
 * reply, while ZOQSdpNetTool sends a form or a query and reads JSON. A request stopped by its
 * address or its encoding fails through failLater, so the failure block runs later on the main
 * queue and not inside the call.
 */
#include "channel/net/NetWorkManager.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <vector>

#include "channel/core/ChannelSettings.h"
#include "channel/core/ShareVale.h"
#include "channel/net/DecodeGzipBase64.h"
#include "channel/net/KSResponses.h"
#include "core/LoggableURL.h"
#include "core/StringUtils.h"
#include "foundation/SdkLog.h"
#include "foundation/MainQueue.h"
#include "foundation/URLSession.h"
#include "foundation/WebAddress.h"

namespace ks_net {

std::string urlFor(const std::string& path) { return ChannelSettings::current().serverURL + path; }

// The separator is '?' before the first pair and '&' before the rest, so path must not hold a
// query of its own. The pairs ("a", "x&y") and ("b", "1") give "?a=x%26y&b=1"; an empty query adds
// nothing.
std::string urlFor(const std::string& path, const Query& query) {
    // RFC 3986's unreserved characters stay; everything else is escaped.
    static const std::string kUnreserved = "-._~";
    std::string address = urlFor(path);
    char separator = '?';
    for (const auto& [key, value] : query) {
        address += separator;
        address += ge::StringUtils::percentEncoded(key, kUnreserved) + "=" +
                   ge::StringUtils::percentEncoded(value, kUnreserved);
        separator = '&';
    }
    return address;
}

// Callers test the result with empty() before they build a body. An empty url is caught first and
// gets a message of its own; otherwise transportRefusal's reason follows a fixed prefix.
std::string refusal(const std::string& url) {
    if (url.empty()) return "the channel server's address is not set";
    const std::string refused = platform::web::transportRefusal(url);
    return refused.empty() ? "" : "the channel server's address is refused: " + refused;
}

// The query is cut off and the rest lowercased first, so "Login/auto_login?v=1" matches. The whole
// name must match: a new credential request has to be added here, or sessionScoped will replace or
// erase the token it carries.
bool exchangesCredentials(const std::string& path) {
    std::string name = path.substr(0, path.find('?'));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == "login/dologin" || name == "login/register" || name == "login/auto_login" ||
           name == "login/telregister";
}

ge::ValueMap sessionScoped(const std::string& url, const ge::ValueMap& parameters) {
    const std::string& server = ChannelSettings::current().serverURL;
    // The order of the tests matters. An empty server would match every url as a prefix, so it is
    // ruled out first, and substr runs only once url is known to start with server, so its offset
    // cannot pass the end.
    if (server.empty() || url.compare(0, server.size(), server) != 0 || exchangesCredentials(url.substr(server.size()))) {
        return parameters;
    }
    // The session's own token, whatever the caller put there: an earlier
    // session's cannot go with this one's requests.
    ge::ValueMap scoped = parameters;
    const std::optional<std::string>& token = ShareVale::sharedInstance()->loginToken;
    // An empty token counts as no token: the caller's own entry is erased rather than sent.
    if (token && !token->empty()) {
        scoped["token"] = ge::Value(*token);
    } else {
        scoped.erase("token");
    }
    return scoped;
}

}  // namespace ks_net

namespace {

// In seconds, read by each scrambledPost; atomic, so it can be set while another thread builds a
// request.
std::atomic<double> g_timeout{10.0};

platform::URLRequest scrambledPost(const std::string& url, const std::string& body) {
    platform::URLRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "text/html"}};
    request.body = body;
    request.timeoutInterval = NetWorkManager::timeoutInterval();
    request.certificateAuthorities = ChannelSettings::current().certificateAuthorities;
    return request;
}

// The parameters a request to `url` sends (the session's token put in by
// sessionScoped), written to the log as the request's builder allows.
ge::ValueMap outgoing(const std::string& url, const ge::ValueMap& parameters, const sdk_log::ShownParameters& shown) {
    ge::ValueMap sent = ks_net::sessionScoped(url, parameters);
    sdk_log::debug("channel request %s %s", ge::loggableURL(url).c_str(),
                   sdk_log::requestParameters(sent, shown).c_str());
    return sent;
}

// Runs `failure` on the main queue, as a transfer's completion would.
void failLater(ks_net::Failure failure, std::string error) {
    // An empty std::function would throw when called, so nothing is queued for a caller that gave
    // no block.
    if (!failure) return;
    platform::MainQueue::shared().async([failure = std::move(failure), error = std::move(error)] { failure(error); });
}

// Works byte by byte, so a UTF-8 character outside ASCII becomes one escape per byte. The unsigned
// type keeps both hex indexes within 0-15: '&' is 0x26, whose halves 2 and 6 give "%26".
std::string escaped(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Flattens a nested value into "key=value" pairs. The bracketed name grows down the recursion and
// is escaped only at a leaf, so nothing is escaped twice. Key "a" with {"y": 2, "x": [1]} gives
// a[x][]=1, then a[y]=2, the brackets written as %5B and %5D. An empty dictionary or list adds no
// pair.
void appendPairs(const std::string& key, const ge::Value& value, std::vector<std::string>* pairs) {
    switch (value.getType()) {
        case ge::Value::Type::MAP: {
            std::vector<std::string> keys;
            for (const auto& entry : value.asValueMap()) keys.push_back(entry.first);
            std::sort(keys.begin(), keys.end());
            for (const std::string& inner : keys) appendPairs(key + "[" + inner + "]", value.asValueMap().at(inner), pairs);
            return;
        }
        case ge::Value::Type::VECTOR:
            for (const ge::Value& item : value.asValueVector()) appendPairs(key + "[]", item, pairs);
            return;
        // Kept apart from the default case, where ks_reply::text would write "(null)".
        case ge::Value::Type::NONE:
            pairs->push_back(escaped(key) + "=");
            return;
        default:
            pairs->push_back(escaped(key) + "=" + escaped(ks_reply::text(value)));
            return;
    }
}

}  // namespace

NetWorkManager* NetWorkManager::sharedInstance() {
    static NetWorkManager instance;
    return &instance;
}

void NetWorkManager::setTimeoutInterval(double seconds) { g_timeout.store(seconds); }
double NetWorkManager::timeoutInterval() { return g_timeout.load(); }

void NetWorkManager::PostCouponURL(const std::string& path, const ge::ValueMap& parameters, ks_net::Success success,
                                   ks_net::Failure failure, const sdk_log::ShownParameters& shown) {
    POST(ks_net::urlFor(path), parameters, std::move(success), std::move(failure), shown);
}

void NetWorkManager::POST(const std::string& url, const ge::ValueMap& parameters, ks_net::Success success,
                          ks_net::Failure failure, const sdk_log::ShownParameters& shown) {
    // Checked before outgoing runs, so a refused request is neither logged as sent nor encoded.
    std::string refused = ks_net::refusal(url);
    if (!refused.empty()) {
        failLater(std::move(failure), refused);
        return;
    }
    std::optional<std::string> body = DecodeGzipBase64::codingJSON(ge::Value(outgoing(url, parameters, shown)));
    if (!body) {
        // No body to send: the request fails as the server would refuse it.
        failLater(std::move(failure), "the parameters could not be encoded");
        return;
    }
    platform::URLSession::dataTask(
        scrambledPost(url, *body),
        [success = std::move(success), failure = std::move(failure)](
            const std::string& data, const platform::HTTPURLResponse&, const std::string& error) {
            if (error.empty()) {
                if (success) success(DecodeGzipBase64::decodingJSON(data));
            } else if (failure) {
                failure(error);
            }
        });
}

ZOQSdpNetTool* ZOQSdpNetTool::sharedTool() {
    static ZOQSdpNetTool instance;
    return &instance;
}

// Sorting makes the text independent of the map's own order. Each pair holds at least "=", so out
// is empty only before the first one and no stray "&" appears: {"b": 1, "a": "x y"} gives
// "a=x%20y&b=1".
std::string ZOQSdpNetTool::formEncoded(const ge::ValueMap& parameters) {
    std::vector<std::string> pairs;
    std::vector<std::string> keys;
    for (const auto& entry : parameters) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys) appendPairs(key, parameters.at(key), &pairs);
    std::string out;
    for (const std::string& pair : pairs) out += (out.empty() ? "" : "&") + pair;
    return out;
}

void ZOQSdpNetTool::requestWithURLString(const std::string& url, const ge::ValueMap& parameters, int method,
                                         ks_net::Success success, ks_net::Failure failure,
                                         const sdk_log::ShownParameters& shown) {
    if (method != Post && method != Get) return;
    // The completion captures this pointer; it points to a string literal, which outlives the
    // transfer.
    const char* logFormat = method == Post ? "error = %s" : "%s";
    std::string refused = ks_net::refusal(url);
    if (!refused.empty()) {
        sdk_log::warning(logFormat, refused.c_str());
        failLater(std::move(failure), refused);
        return;
    }
    platform::URLRequest request;
    request.certificateAuthorities = ChannelSettings::current().certificateAuthorities;
    std::string form = formEncoded(outgoing(url, parameters, shown));
    if (method == Post) {
        request.method = "POST";
        request.url = url;
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        request.body = form;
    } else {
        // A url that already has a query is continued with "&": "p?x=1" and the form "y=2" give
        // "p?x=1&y=2". An empty form adds no bare "?". The method keeps the default of URLRequest.
        request.url = form.empty() ? url : url + (url.find('?') == std::string::npos ? "?" : "&") + form;
    }
    platform::URLSession::dataTask(
        std::move(request), [logFormat, success = std::move(success), failure = std::move(failure)](
                                const std::string& data, const platform::HTTPURLResponse& response, const std::string& error) {
            platform::JSONReply reply = platform::readJSONReply(data, response, error);
            if (reply.accepted) {
                if (success) success(reply.object);
                return;
            }
            sdk_log::warning(logFormat, reply.error.c_str());
            if (failure) failure(reply.error);
        });
}

void ZOQSdpNetTool::PostWithURLString(const std::string& path, const ge::ValueMap& parameters, ks_net::Success success,
                                      ks_net::Failure failure, const sdk_log::ShownParameters& shown) {
    requestWithURLString(ks_net::urlFor(path), parameters, Post, std::move(success), std::move(failure), shown);
}

namespace {
// Guards making, fetching and dropping g_netTool, not the use of the object it points to.
std::mutex g_netToolLock;
std::unique_ptr<ZOQNetTool> g_netTool;
}  // namespace

ZOQNetTool* ZOQNetTool::sharedInstance() {
    std::lock_guard<std::mutex> hold(g_netToolLock);
    if (!g_netTool) g_netTool = std::make_unique<ZOQNetTool>();
    return g_netTool.get();
}

// Pointers got from sharedInstance are invalid after this, and its next call makes a new tool.
// Transfers under way still report, since their completions capture the blocks and not the tool.
void ZOQNetTool::distroyInstance() {
    std::lock_guard<std::mutex> hold(g_netToolLock);
    g_netTool.reset();
}

void ZOQNetTool::POST(const std::string& url, const ge::ValueMap& parameters, ks_net::Success success,
                      ks_net::Failure failure, const sdk_log::ShownParameters& shown) {
    // Copied, not moved, because this request still needs the blocks for its own completion or for
    // failLater.
    successBlock = success;
    failureBlock = failure;
    std::string refused = ks_net::refusal(url);
    if (!refused.empty()) {
        failLater(std::move(failure), refused);
        return;
    }
    std::optional<std::string> body = DecodeGzipBase64::codingJSON(ge::Value(outgoing(url, parameters, shown)));
    if (!body) {
        failLater(std::move(failure), "the parameters could not be encoded");
        return;
    }
    platform::URLSession::dataTask(
        scrambledPost(url, *body), [success = std::move(success), failure = std::move(failure)](
                                       const std::string& data, const platform::HTTPURLResponse&, const std::string& error) {
            if (!error.empty()) {
                sdk_log::warning("***********************请求失败**************");
                sdk_log::warning("失败信息: %s", error.c_str());
                if (failure) failure(error);
                return;
            }
            sdk_log::debug("*********************请求开始*********************");
            if (success) success(DecodeGzipBase64::zoq_decodingJSON(data));
        });
}

namespace HTTPFields {

// The optional separates absent from null: a null Value that is present is stored as it is, and
// only an absent one becomes "".
void setObjectForField(ge::ValueMap& parameters, const std::optional<ge::Value>& value, const std::string& key) {
    parameters[key] = value ? *value : ge::Value("");
}

// The key stays in the dictionary, and formEncoded writes it as "key=".
void setObjectForFKField(ge::ValueMap& parameters, const std::optional<ge::Value>& value, const std::string& key) {
    parameters[key] = value ? *value : ge::Value();
}

void setObjectForTMField(ge::ValueMap& parameters, const std::optional<ge::Value>& value, const std::string& key) {
    parameters[key] = value ? *value : ge::Value(0);
}

// An absent value leaves the dictionary untouched, so an entry already under key stays; the other
// three overwrite it.
void setObjectForOPField(ge::ValueMap& parameters, const std::optional<ge::Value>& value, const std::string& key) {
    if (value) parameters[key] = *value;
}

}  // namespace HTTPFields
