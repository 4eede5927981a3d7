#pragma once
// The operations SDK's one request writer: merges the common parameters
// with the request's own, packs them into the envelope ("param=" and
// "&timestamp=" in the URL of a POST with an empty body), sends it through
// the platform's HTTP session and hands the parsed reply to the caller on
// the main thread. It also carries the SDK's conversion routines.
#include <functional>
#include <optional>
#include <string>

#include "core/Value.h"
#include "foundation/SdkLog.h"

class TKNetWorkManager {
public:
    using Success = std::function<void(const ge::Value& reply)>;
    // The parsed reply of the failed request, or a NONE value when none
    // could be parsed.
    using Failure = std::function<void(const ge::Value& reply)>;

    static TKNetWorkManager* shareManager();

    // Returns at once; exactly one handler runs later on the main queue.
    // `view` is accepted and not used. A missing handler is skipped. The
    // log shows the values of the common parameters the writer marks safe
    // and of the names in `shown` (the caller's own safe ones); every other
    // value is redacted.
    void post(const std::string& path, const ge::ValueMap& privateParame, const void* view, Success success,
              Failure failue, const sdk_log::ShownParameters& shown = {});

    // The full request URL, percent-encoded (what post sends).
    static std::string requestURL(const std::string& path, const ge::ValueMap& privateParame,
                                  const sdk_log::ShownParameters& shown = {});
    // The common parameters whose values the log may show.
    static const sdk_log::ShownParameters& shownCommonParameters();
    // The envelope text P of a JSON text J: base64(base64(J) + digest).
    static std::string envelope(const std::string& json);
    // Whether a request to `path` acts for the logged-in account: every
    // request but those that start a session or need none (the
    // initialisation, the log-ins, registrations, SMS codes and the password
    // reset). Each such request carries the session's token
    // (session_token::current) as "token", whatever its caller put there,
    // and none when no session runs.
    static bool isAccountScoped(const std::string& path);
    // The merged parameters of a request to `path`.
    static ge::ValueMap mergedParameters(const std::string& path, const ge::ValueMap& privateParame);

    // The session time-out of each request, in seconds.
    static void setTimeoutInterval(double seconds);

    // --- conversion routines ------------------------------------------------
    // The dictionary's JSON text without spaces or line feeds between its
    // tokens (inside strings they are kept).
    std::string convertToJsonData(const ge::ValueMap& dictionary) const;
    static std::optional<std::string> convertToJsonData2(const ge::ValueMap& dictionary);
    // "\uXXXX" escapes turned into the characters they name; each "\r\n"
    // pair of the text read back as a line feed.
    std::string replaceUnicode(const std::string& text) const;
    std::string base64EncodeString(const std::string& text) const;
    // Decodes base64 (characters outside the alphabet ignored) and reads
    // the bytes as UTF-8; nullopt when they are not.
    std::optional<std::string> dencode(const std::string& text) const;
    std::string encodeBase64Data(const std::string& data) const;
    std::string convertDataToHexStr(const std::string& data) const;
    // AES-128-CBC with PKCS#7 padding; operation 0 encrypts, 1 decrypts.
    // Key and IV texts are zero-padded to 16 bytes; longer ones, or a
    // cipher error, give nullopt.
    std::optional<std::string> AES128operation(int operation, const std::string& data, const std::string& key,
                                               const std::string& iv) const;
    // "/k1=v1&k2=v2..." in key order.
    std::string MeidkerbuildParams(const ge::ValueMap& dictionary) const;
    std::string return10LetterAndNumber() const;
    std::string return5LetterAndNumber() const;

private:
    TKNetWorkManager() = default;
};
