#pragma once
// The running application as the engine and the scripts see it: the launch
// and background hooks, the animation interval (which drives the frame
// clock), the user's language, the platform and URL opening. One object of
// a subclass (the game's AppDelegate) exists per process and is the
// singleton from its construction to its destruction.
#include <string>
#include <string_view>

namespace ge {

// Values of getCurrentLanguage.
enum class LanguageType : int {
    ENGLISH = 0,
    CHINESE = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    DUTCH = 6,
    RUSSIAN = 7,
    KOREAN = 8,
    JAPANESE = 9,
    HUNGARIAN = 10,
    PORTUGUESE = 11,
    ARABIC = 12,
    NORWEGIAN = 13,
    POLISH = 14,
};

class ApplicationProtocol {
public:
    // Values of getTargetPlatform.
    enum class Platform : int {
        PHONE = 4,
        PAD = 5,
    };

    // Deletes the script engine with its manager, then every autorelease pool.
    virtual ~ApplicationProtocol();

    // The game starts here; false keeps the frame clock from starting.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(double seconds) = 0;
    // Sets the GL context attributes before the surface is made.
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual bool openURL(const std::string& url) = 0;
};

class Application : public ApplicationProtocol {
public:
    // Engine setting that names the user's language (a locale name such as
    // "pt-BR" or "zh_CN.UTF-8"); when empty the environment decides.
    static constexpr const char* kLanguageSetting = "app.language";

    ~Application() override;

    // Null before the application object is constructed and after it is gone.
    static Application* getInstance();

    // Runs the launch hook and, when it returns true, starts the frame
    // clock. Always 0: the process's main loop runs after it returns.
    int run();

    // Re-creates the frame clock with the new interval.
    void setAnimationInterval(double seconds) override;
    LanguageType getCurrentLanguage() override;
    // The language code, at most two letters, in a buffer that the next
    // call overwrites.
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    // Hands the URL to the desktop's opener (xdg-open) when a display
    // exists; false when the URL has no scheme or nothing can open it.
    bool openURL(const std::string& url) override;

    // Called after the screen turned; nothing to do here.
    virtual void applicationScreenSizeChanged(int width, int height);

    // The user's preferred locale: the engine setting, else LC_ALL,
    // LC_MESSAGES, LANG; "en" when none is set.
    static std::string preferredLocale();
    // The language part of a locale name, lower case: "zh-Hans-CN" -> "zh",
    // "pt_BR.UTF-8" -> "pt"; "C", "POSIX" and empty names give "en".
    static std::string languageCodeOf(std::string_view locale);
    // The table of language values; unknown codes are English.
    static LanguageType languageTypeOf(std::string_view code);

protected:
    Application();
};

}  // namespace ge
