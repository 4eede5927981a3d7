/*
 * Prepares curl handles for transfers and reads their settings from EngineSettings. A handle
 * passes through configureSafeTransfer first; followDownloadRedirects then replaces the redirect
 * protocols set there, so the reverse order would widen them again. Settings are looked up on each
 * call, with nothing cached here.
 */
#include "network/CurlSupport.h"

#include <curl/curl.h>

#include <strings.h>

#include <mutex>

#include "core/EngineSettings.h"
#include "core/GameFolder.h"

namespace ge::network {

std::string caFile() {
    std::string file = EngineSettings::getInstance().getString(kCaFileSetting);
    if (file.empty() || file.front() == '/') return file;
    const std::string folder = gameFolder();
    // With folder "/data/game", "ca.pem" gives "/data/game/ca.pem"; without a folder the name
    // stays relative.
    return folder.empty() ? file : folder + "/" + file;
}

void ensureCurlInitialised() {
    static std::once_flag once;
    // Threads arriving during the first call wait until it has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool configureSafeTransfer(CURL* curl) {
    // The chain stops at the first refused option and leaves the later ones unset, so a handle
    // that got false must not be used.
    bool ok = curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              // A transfer stopped while its host is looked up (a quit, a
              // cancel) lets the resolver's thread end on its own instead of
              // waiting for the name servers.
              curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
    const std::string authorities = caFile();
    // libcurl copies the string, so `authorities` may end with this function.
    if (ok && !authorities.empty()) ok = curl_easy_setopt(curl, CURLOPT_CAINFO, authorities.c_str()) == CURLE_OK;
    return ok;
}

bool followDownloadRedirects(CURL* curl, const std::string& url, long maxRedirects) {
    const bool secure = url.size() >= 8 && strncasecmp(url.c_str(), "https://", 8) == 0;
    return curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https") == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_MAXREDIRS, maxRedirects) == CURLE_OK &&
           curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
}

uint64_t maxResponseBytes() {
    return EngineSettings::getInstance().getUnsigned(kMaxResponseBytesSetting, kDefaultMaxResponseBytes);
}

uint64_t maxDownloadBytes() {
    return EngineSettings::getInstance().getUnsigned(kMaxDownloadBytesSetting, kDefaultMaxDownloadBytes);
}

}  // namespace ge::network
