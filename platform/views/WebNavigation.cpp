// The web view's address loading: fetches over the session client and
// follows the redirects that pages make by script.
#include <regex>

#include "core/Log.h"
#include "views/Controls.h"

namespace platform::ui {

namespace {

bool isWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

std::string unescapeEntities(std::string text) {
    for (size_t at = text.find("&amp;"); at != std::string::npos; at = text.find("&amp;", at + 1)) {
        text.replace(at, 5, "&");
    }
    return text;
}

// "scheme://host[:port]" of an address, and its path's folder.
std::string origin(const std::string& url) {
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    size_t path = url.find_first_of("/?#", scheme + 3);
    return path == std::string::npos ? url : url.substr(0, path);
}

std::string resolve(const std::string& target, const std::string& base) {
    if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) return target;
    if (target.rfind("//", 0) == 0) return base.substr(0, base.find(':') + 1) + target;
    std::string root = origin(base);
    if (root.empty()) return target;
    if (!target.empty() && target[0] == '/') return root + target;
    std::string path = base.substr(root.size());
    path = path.substr(0, path.find_first_of("?#"));
    size_t slash = path.rfind('/');
    return root + (slash == std::string::npos ? "/" : path.substr(0, slash + 1)) + target;
}

}  // namespace

std::string WebView::scriptedRedirect(const std::string& body, const std::string& pageURL) {
    static const std::regex patterns[] = {
        std::regex(R"((?:window\.|document\.|top\.|self\.)?location(?:\.href)?\s*=\s*["']([^"']+)["'])"),
        std::regex(R"(location\.(?:replace|assign)\(\s*["']([^"']+)["'])"),
        std::regex(R"(<meta[^>]*http-equiv\s*=\s*["']?refresh["']?[^>]*content\s*=\s*["'][^"';]*;\s*url\s*=\s*([^"']+)["'])",
                   std::regex::icase),
    };
    std::smatch found;
    for (const std::regex& pattern : patterns) {
        if (std::regex_search(body, found, pattern)) return resolve(unescapeEntities(found[1].str()), pageURL);
    }
    return "";
}

void WebView::loadRequest(const URLRequest& request) {
    _navigations.clear();
    navigate(request, 0, ++_generation);
}

void WebView::navigate(URLRequest request, int hops, unsigned generation) {
    _navigations.push_back(request.url);
    if (_policy && !_policy(request.url)) {
        // The page stays as it is; nothing more loads.
        if (_loading) finish(true, "");
        return;
    }
    if (!isWebAddress(request.url)) {
        finish(false, "unsupported URL");
        return;
    }
    _loading = true;
    if (_started) _started();
    ge::RefPtr<WebView> self(this);
    URLSession::dataTask(request, [self, request, hops, generation](const std::string& data,
                                                                    const HTTPURLResponse& response,
                                                                    const std::string& error) {
        if (generation != self->_generation) return;
        if (!error.empty()) {
            self->finish(false, error);
            return;
        }
        if (response.statusCode >= 400) {
            self->finish(false, "status " + std::to_string(response.statusCode));
            return;
        }
        self->_pageURL = request.url;
        self->_pageBody = data;
        std::string next = scriptedRedirect(data, request.url);
        if (next.empty()) {
            self->finish(true, "");
            return;
        }
        if (hops + 1 > kMaxScriptedNavigations) {
            ge::log("WebView: more than %d scripted navigations in a row; stopped", kMaxScriptedNavigations);
            self->finish(false, "too many redirects");
            return;
        }
        URLRequest follow;
        follow.url = next;
        follow.timeoutInterval = request.timeoutInterval;
        follow.certificateAuthorities = request.certificateAuthorities;
        // The page that redirects is the referrer of the next one.
        follow.headers.emplace_back("Referer", request.url);
        self->navigate(follow, hops + 1, generation);
    });
}

void WebView::finish(bool ok, const std::string& error) {
    _loading = false;
    if (_ended) _ended(ok, error);
}

}  // namespace platform::ui
