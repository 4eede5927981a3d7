/*
 * Implements the process's one application object: launch, animation interval, language lookup and
 * handing URLs to the desktop. The constructor stores the object in s_sharedApplication, where
 * getInstance finds it until the destructor clears it. Both language getters read the locale
 * afresh on each call, going from preferredLocale through languageCodeOf, so a changed setting
 * shows at the next call. openURL lets an address pass its checks one after another before it
 * starts another program.
 */
#include "platform-linux/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/URLOpenPolicy.h"
#include "core/EngineSettings.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "core/ScriptEngine.h"
#include "platform-linux/GEDirectorCaller.h"
#include "core/LoggableURL.h"

extern char** environ;

namespace ge {
namespace {

Application* s_sharedApplication = nullptr;

struct LanguageEntry {
    const char* code;
    LanguageType type;
};

// Tested in this order.
constexpr LanguageEntry kLanguages[] = {
    {"zh", LanguageType::CHINESE},   {"en", LanguageType::ENGLISH},    {"fr", LanguageType::FRENCH},
    {"it", LanguageType::ITALIAN},   {"de", LanguageType::GERMAN},     {"es", LanguageType::SPANISH},
    {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},    {"ko", LanguageType::KOREAN},
    {"ja", LanguageType::JAPANESE},  {"hu", LanguageType::HUNGARIAN},  {"pt", LanguageType::PORTUGUESE},
    {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN},  {"pl", LanguageType::POLISH},
};

// A URL needs a scheme ("scheme:..."); a leading '-' would read as an option
// of the opener.
bool hasScheme(const std::string& url) {
    // Checking the first character alone rules out a leading '-' or digit; the loop then needs a
    // colon before any character a scheme may not hold. "mailto:x" passes, "a b:c" stops at the
    // space, and "readme" runs out without a colon. The casts keep bytes above 127 from reaching
    // the ctype functions as negative values.
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    for (char c : url) {
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

ApplicationProtocol::~ApplicationProtocol() {
    // The base destructor runs after ~Application, so the manager is not torn down here until
    // uncountedObjectEnded has been told of this object.
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

Application::Application() { s_sharedApplication = this; }

Application::~Application() {
    // Not reference counted: a script's value of it is emptied.
    ScriptEngineManager::uncountedObjectEnded(this);
    // The check keeps an object that is no longer the registered one from clearing its successor.
    if (s_sharedApplication == this) s_sharedApplication = nullptr;
}

Application* Application::getInstance() { return s_sharedApplication; }

int Application::run() {
    if (applicationDidFinishLaunching()) GEDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

void Application::setAnimationInterval(double seconds) {
    GEDirectorCaller::sharedDirectorCaller()->setAnimationInterval(seconds);
}

std::string Application::preferredLocale() {
    std::string setting = EngineSettings::getInstance().getString(kLanguageSetting);
    if (!setting.empty()) return setting;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "en";
}

std::string Application::languageCodeOf(std::string_view locale) {
    // Without a separator find_first_of gives npos, and substr then takes the whole name.
    // "C.UTF-8" is cut to "C", lowered to "c" and so becomes "en".
    size_t end = locale.find_first_of("-_.@");
    std::string code(locale.substr(0, end));
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (code.empty() || code == "c" || code == "posix") return "en";
    return code;
}

LanguageType Application::languageTypeOf(std::string_view code) {
    for (const auto& entry : kLanguages) {
        if (code == entry.code) return entry.type;
    }
    return LanguageType::ENGLISH;
}

LanguageType Application::getCurrentLanguage() { return languageTypeOf(languageCodeOf(preferredLocale())); }

const char* Application::getCurrentLanguageCode() {
    static char code[3];
    std::string language = languageCodeOf(preferredLocale());
    // Three zeroed bytes and a copy of at most two keep the text terminated, as strncpy adds no
    // terminator when it cuts: "fil" becomes "fi".
    std::memset(code, 0, sizeof code);
    std::strncpy(code, language.c_str(), 2);
    return code;
}

ApplicationProtocol::Platform Application::getTargetPlatform() { return Platform::PHONE; }

bool Application::openURL(const std::string& url) {
    if (!hasScheme(url)) {
        log("ge: openURL: not a URL: %s", loggableURL(url).c_str());
        return false;
    }
    // A script's address goes to the system only as the one policy allows.
    if (!platform::URLOpenPolicy::allows(url)) return false;
    if (!hasDisplay()) {
        log("ge: openURL: no display to open %s", loggableURL(url).c_str());
        return false;
    }
    // No shell: the URL is one argument of the opener.
    char opener[] = "xdg-open";
    // argv wants writable characters, so the URL is copied; the copy has to live only until the
    // spawn call returns.
    std::string argument = url;
    char* argv[] = {opener, argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns an error number rather than -1, hence the test against 0. Success means
    // that the opener was started, not that it could show the address.
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) {
        log("ge: openURL: cannot run xdg-open");
        return false;
    }
    // Reap the opener without holding up the frame.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

void Application::applicationScreenSizeChanged(int, int) {}

}  // namespace ge
