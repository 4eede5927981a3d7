#pragma once
// What every libcurl transfer of the engine shares: the library's one-time
// set-up, verified TLS, the protocols a URL may use and the size bound.
#include <cstdint>
#include <string>

typedef void CURL;

namespace ge::network {

// Setting keys (ge::EngineSettings).
// An extra CA bundle file that TLS peers are verified against (PEM; a
// relative name lies in the game's folder); empty: the system's store only.
// Verification itself is never switched off.
inline constexpr const char* kCaFileSetting = "network.caFile";
// Upper bound of a response body kept in memory, in bytes.
inline constexpr const char* kMaxResponseBytesSetting = "network.maxResponseBytes";
// Upper bound of one downloaded file, in bytes.
inline constexpr const char* kMaxDownloadBytesSetting = "network.maxDownloadBytes";

inline constexpr uint64_t kDefaultMaxResponseBytes = 64ull << 20;
inline constexpr uint64_t kDefaultMaxDownloadBytes = 2ull << 30;

// The CA file of kCaFileSetting: a relative name is the game's
// (core/GameFolder.h), so a game names a file of its own folder however the
// folder is named; "" when none is set.
std::string caFile();

// curl_global_init, once per process.
void ensureCurlInitialised();

// Peer and host verification on, the configured CA file, only http and
// https for the URL and its redirects, and no wait for a look-up under way
// when the transfer is stopped (CURLOPT_QUICK_EXIT). False when libcurl
// refuses an option.
bool configureSafeTransfer(CURL* curl);

// The redirects of a download that carries nothing of its caller's (no
// header lines, no body) from `url`: libcurl follows at most `maxRedirects`
// of them, and from https only to https. Every other transfer follows
// redirects through platform::redirectedRequest, hop by hop.
bool followDownloadRedirects(CURL* curl, const std::string& url, long maxRedirects);
inline constexpr long kMaxDownloadRedirects = 10;

uint64_t maxResponseBytes();
uint64_t maxDownloadBytes();

}  // namespace ge::network
