// The web view's address loading: fetches over the session client and
// follows the redirects that servers answer and pages make by script, each
// as a navigation put to the policy and the transport rule.
#include <cctype>
#include <cstring>
#include <optional>

#include "core/Log.h"
#include "foundation/WebAddress.h"
#include "views/Controls.h"

namespace platform::ui {

namespace {

// The scan below reads every byte of a page at most a few times and never
// backtracks: a page of any size or shape costs time in proportion to its
// size and no stack.

// Longer than any address a page would send the browser to.
constexpr size_t kMaxAddressLength = 64 * 1024;

bool isWebAddress(const std::string& url) { return web::parse(url).has_value(); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool isQuote(char c) { return c == '"' || c == '\''; }

bool isIdentifier(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

size_t skipBlanks(const std::string& text, size_t at) {
    while (at < text.size() && isBlank(text[at])) ++at;
    return at;
}

bool startsWith(const std::string& text, size_t at, const char* word) {
    return text.compare(at, std::strlen(word), word) == 0;
}

bool startsWithNoCase(const std::string& text, size_t at, const char* word) {
    const size_t length = std::strlen(word);
    if (at + length > text.size()) return false;
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    }
    return true;
}

size_t findNoCase(const std::string& text, const char* word, size_t from) {
    const char first = word[0];
    for (size_t at = from; at < text.size(); ++at) {
        if (std::tolower(static_cast<unsigned char>(text[at])) == first && startsWithNoCase(text, at, word)) return at;
    }
    return std::string::npos;
}

// One character reference ("&amp;", "&#38;", "&#x26;"), or the text as it
// stands when it is not one of these.
std::string unescapeEntities(const std::string& text) {
    static const std::pair<const char*, char> kNamed[] = {
        {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (text[at] != '&') {
            out += text[at++];
            continue;
        }
        bool replaced = false;
        for (const auto& [name, character] : kNamed) {
            if (startsWith(text, at, name)) {
                out += character;
                at += std::strlen(name);
                replaced = true;
                break;
            }
        }
        if (!replaced && startsWith(text, at, "&#")) {
            const bool hex = at + 2 < text.size() && (text[at + 2] == 'x' || text[at + 2] == 'X');
            size_t digits = at + (hex ? 3 : 2);
            unsigned code = 0;
            size_t end = digits;
            while (end < text.size() && end - digits < 6 &&
                   (hex ? std::isxdigit(static_cast<unsigned char>(text[end]))
                        : std::isdigit(static_cast<unsigned char>(text[end])))) {
                const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[end])));
                code = code * (hex ? 16 : 10) + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
                ++end;
            }
            // Only printable ASCII: an address has no other characters.
            if (end > digits && end < text.size() && text[end] == ';' && code >= 0x20 && code < 0x7f) {
                out += static_cast<char>(code);
                at = end + 1;
                replaced = true;
            }
        }
        if (!replaced) out += text[at++];
    }
    return out;
}

enum class Quoted { Found, Empty, Unterminated };

// The text between the quote at `open` and the next quote of either kind
// (a script's string as the pages write addresses).
Quoted quotedAt(const std::string& text, size_t open, std::string* value) {
    const size_t close = text.find_first_of("\"'", open + 1);
    if (close == std::string::npos) return Quoted::Unterminated;
    if (close == open + 1 || close - open - 1 > kMaxAddressLength) return Quoted::Empty;
    *value = text.substr(open + 1, close - open - 1);
    return Quoted::Found;
}

// location = '...', location.href = '...', with an object before it or not;
// location.replace('...') and location.assign('...'). The first in the page.
std::string scriptTarget(const std::string& body) {
    static constexpr char kWord[] = "location";
    for (size_t found = body.find(kWord); found != std::string::npos; found = body.find(kWord, found + 1)) {
        // "geolocation" or "mylocation" is another name.
        if (found > 0 && isIdentifier(body[found - 1])) continue;
        size_t at = found + std::strlen(kWord);
        if (startsWith(body, at, ".replace(") || startsWith(body, at, ".assign(")) {
            at = skipBlanks(body, body.find('(', at) + 1);
        } else {
            if (startsWith(body, at, ".href")) at += 5;
            at = skipBlanks(body, at);
            if (at >= body.size() || body[at] != '=') continue;
            at = skipBlanks(body, at + 1);
        }
        if (at >= body.size() || !isQuote(body[at])) continue;
        std::string value;
        switch (quotedAt(body, at, &value)) {
            case Quoted::Found: return value;
            case Quoted::Empty: continue;
            // No quote follows anywhere: no later string can close either.
            case Quoted::Unterminated: return "";
        }
    }
    return "";
}

// The address of a refresh's content ("5; url=/next", quotes around the
// address or not); empty when it names none.
std::string refreshAddress(const std::string& content) {
    const size_t semicolon = content.find(';');
    if (semicolon == std::string::npos) return "";
    size_t at = skipBlanks(content, semicolon + 1);
    if (!startsWithNoCase(content, at, "url")) return "";
    at = skipBlanks(content, at + 3);
    if (at >= content.size() || content[at] != '=') return "";
    at = skipBlanks(content, at + 1);
    size_t end = content.size();
    while (end > at && isBlank(content[end - 1])) --end;
    if (end > at && isQuote(content[at])) {
        ++at;
        if (end > at && content[end - 1] == content[at - 1]) --end;
    }
    return content.substr(at, end - at);
}

// <meta http-equiv="refresh" content="0; url=...">, the first in the page.
// Attributes are read one after another; a quoted value may hold '>'.
std::string metaRefreshTarget(const std::string& body) {
    for (size_t tag = findNoCase(body, "<meta", 0); tag != std::string::npos; tag = findNoCase(body, "<meta", tag)) {
        size_t at = tag + 5;
        if (at < body.size() && !isBlank(body[at]) && body[at] != '/' && body[at] != '>') {
            tag = at;  // "<metadata" and the like
            continue;
        }
        bool refresh = false;
        std::string content;
        bool hasContent = false;
        while (true) {
            at = skipBlanks(body, at);
            if (at >= body.size()) return "";
            if (body[at] == '>') break;
            if (body[at] == '/') {
                ++at;
                continue;
            }
            const size_t nameStart = at;
            while (at < body.size() && !isBlank(body[at]) && body[at] != '=' && body[at] != '>' && body[at] != '/') ++at;
            std::string name = body.substr(nameStart, std::min<size_t>(at - nameStart, 32));
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            at = skipBlanks(body, at);
            std::string value;
            if (at < body.size() && body[at] == '=') {
                at = skipBlanks(body, at + 1);
                if (at < body.size() && isQuote(body[at])) {
                    const size_t close = body.find(body[at], at + 1);
                    // Everything after an unclosed quote is its value.
                    if (close == std::string::npos) return "";
                    value = body.substr(at + 1, std::min(close - at - 1, kMaxAddressLength + 64));
                    at = close + 1;
                } else {
                    const size_t valueStart = at;
                    while (at < body.size() && !isBlank(body[at]) && body[at] != '>') ++at;
                    value = body.substr(valueStart, std::min(at - valueStart, kMaxAddressLength + 64));
                }
            }
            if (name == "http-equiv") {
                for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                refresh = value == "refresh";
            } else if (name == "content") {
                content = std::move(value);
                hasContent = true;
            }
        }
        if (refresh && hasContent) {
            std::string address = refreshAddress(content);
            if (!address.empty() && address.size() <= kMaxAddressLength) return address;
        }
        tag = at;
    }
    return "";
}

}  // namespace

std::string WebView::scriptedRedirect(const std::string& body, const std::string& pageURL) {
    std::string target = scriptTarget(body);
    if (target.empty()) target = metaRefreshTarget(body);
    if (target.empty()) return "";
    return web::resolve(unescapeEntities(target), pageURL);
}

void WebView::loadRequest(const URLRequest& request) {
    _navigations.clear();
    navigate(request, 0, 0, ++_generation);
}

void WebView::navigate(URLRequest request, int hops, int redirects, unsigned generation) {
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
    if (const std::string refusal = web::transportRefusal(request.url); !refusal.empty()) {
        ge::log("WebView: page not loaded: %s", refusal.c_str());
        finish(false, refusal);
        return;
    }
    _loading = true;
    if (_started) _started();
    // A redirect is a navigation of its own: put to the policy and the
    // transport rule like any other.
    request.followsRedirects = false;
    ge::RefPtr<WebView> self(this);
    URLSession::dataTask(request, [self, request, hops, redirects, generation](const std::string& data,
                                                                               const HTTPURLResponse& response,
                                                                               const std::string& error) {
        if (generation != self->_generation) return;
        if (!error.empty()) {
            self->finish(false, error);
            return;
        }
        if (!response.redirectURL.empty()) {
            if (redirects + 1 > URLSession::kMaxRedirects) {
                self->finish(false, "too many redirects");
                return;
            }
            std::string refusal;
            std::optional<URLRequest> next = redirectedRequest(request, response.statusCode, response.redirectURL, &refusal);
            if (!next) {
                ge::log("WebView: redirect not followed: %s", refusal.c_str());
                self->finish(false, refusal);
                return;
            }
            self->navigate(std::move(*next), hops, redirects + 1, generation);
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
        // The page that redirects is the referrer of the next one, told by
        // its origin only.
        if (auto referrer = web::referrerHeader(request.url, next)) follow.headers.push_back(std::move(*referrer));
        self->navigate(follow, hops + 1, redirects, generation);
    });
}

void WebView::finish(bool ok, const std::string& error) {
    _loading = false;
    if (_ended) _ended(ok, error);
}

}  // namespace platform::ui
