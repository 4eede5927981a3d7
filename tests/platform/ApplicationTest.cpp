#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TestSupport.h"
#include "core/EngineSettings.h"
#include "platform-linux/Application.h"
#include "platform-linux/GEDirectorCaller.h"

namespace {

class TestApplication : public ge::Application {
public:
    explicit TestApplication(bool launchResult = true) : _launchResult(launchResult) {}
    bool applicationDidFinishLaunching() override {
        ++launches;
        return _launchResult;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    int launches = 0;

private:
    bool _launchResult;
};

class ApplicationTest : public ::testing::Test {
protected:
    void TearDown() override {
        ge::GEDirectorCaller::destroy();
        ge::EngineSettings::getInstance().resetToDefaults();
    }
};

TEST_F(ApplicationTest, IsTheSingletonWhileItLives) {
    EXPECT_EQ(ge::Application::getInstance(), nullptr);
    {
        TestApplication app;
        EXPECT_EQ(ge::Application::getInstance(), &app);
        EXPECT_EQ(app.getTargetPlatform(), ge::ApplicationProtocol::Platform::PHONE);
        EXPECT_EQ(static_cast<int>(app.getTargetPlatform()), 4);
    }
    EXPECT_EQ(ge::Application::getInstance(), nullptr);
}

TEST_F(ApplicationTest, RunStartsTheClockOnlyWhenTheLaunchSucceeds) {
    {
        TestApplication app(false);
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(app.launches, 1);
        ge::GEDirectorCaller* caller = ge::GEDirectorCaller::current();
        EXPECT_TRUE(caller == nullptr || !caller->isRunning());
    }
    {
        TestApplication app(true);
        EXPECT_EQ(app.run(), 0);
        ASSERT_NE(ge::GEDirectorCaller::current(), nullptr);
        EXPECT_TRUE(ge::GEDirectorCaller::current()->isRunning());
        EXPECT_EQ(ge::GEDirectorCaller::current()->interval(), 1);
    }
}

TEST_F(ApplicationTest, AnimationIntervalRestartsTheClock) {
    TestApplication app;
    app.setAnimationInterval(0.25);
    ge::GEDirectorCaller* caller = ge::GEDirectorCaller::sharedDirectorCaller();
    EXPECT_TRUE(caller->isRunning());
    EXPECT_EQ(caller->interval(), 15);
    app.setAnimationInterval(0.01);
    EXPECT_EQ(caller->interval(), 0);
    EXPECT_TRUE(caller->isRunning());
    caller->stopMainLoop();
    EXPECT_FALSE(caller->isRunning());
}

TEST_F(ApplicationTest, DestroyingAClockThatNeverStartedIsHarmless) {
    ge::GEDirectorCaller::destroy();
    ge::GEDirectorCaller* caller = ge::GEDirectorCaller::sharedDirectorCaller();
    EXPECT_FALSE(caller->isRunning());
    ge::GEDirectorCaller::destroy();
    EXPECT_EQ(ge::GEDirectorCaller::current(), nullptr);
}

TEST_F(ApplicationTest, LanguageFromTheSetting) {
    TestApplication app;
    struct Case {
        const char* locale;
        const char* code;
        ge::LanguageType language;
    };
    const Case cases[] = {
        {"zh-Hans-CN", "zh", ge::LanguageType::CHINESE},
        {"pt-BR", "pt", ge::LanguageType::PORTUGUESE},
        {"sv", "sv", ge::LanguageType::ENGLISH},
        {"nb_NO.UTF-8", "nb", ge::LanguageType::NORWEGIAN},
        // Three-letter codes: the code is cut to two letters, the value is
        // looked up with all three.
        {"fil-PH", "fi", ge::LanguageType::ENGLISH},
        {"haw", "ha", ge::LanguageType::ENGLISH},
    };
    for (const Case& c : cases) {
        ge::EngineSettings::getInstance().setString(ge::Application::kLanguageSetting, c.locale);
        EXPECT_EQ(app.getCurrentLanguage(), c.language) << c.locale;
        const char* code = app.getCurrentLanguageCode();
        EXPECT_STREQ(code, c.code) << c.locale;
        EXPECT_LE(std::strlen(code), 2u);
    }
}

// Sets an environment variable for the scope and restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (_old) {
            setenv(_name, _old->c_str(), 1);
        } else {
            unsetenv(_name);
        }
    }

private:
    const char* _name;
    std::optional<std::string> _old;
};

TEST_F(ApplicationTest, LanguageFromTheEnvironmentInLocalePrecedence) {
    TestApplication app;
    ScopedEnv all("LC_ALL", "");
    ScopedEnv messages("LC_MESSAGES", "");
    ScopedEnv lang("LANG", "ru_RU.UTF-8");
    EXPECT_EQ(app.getCurrentLanguage(), ge::LanguageType::RUSSIAN);
    EXPECT_STREQ(app.getCurrentLanguageCode(), "ru");
    {
        ScopedEnv messagesSet("LC_MESSAGES", "ja_JP.UTF-8");
        EXPECT_EQ(app.getCurrentLanguage(), ge::LanguageType::JAPANESE);
        ScopedEnv allSet("LC_ALL", "ko_KR");
        EXPECT_EQ(app.getCurrentLanguage(), ge::LanguageType::KOREAN);
        // The setting wins over the environment.
        ge::EngineSettings::getInstance().setString(ge::Application::kLanguageSetting, "pl");
        EXPECT_EQ(app.getCurrentLanguage(), ge::LanguageType::POLISH);
    }
    ScopedEnv langUnset("LANG", "");
    ge::EngineSettings::getInstance().setString(ge::Application::kLanguageSetting, "");
    EXPECT_STREQ(app.getCurrentLanguageCode(), "en");
}

TEST_F(ApplicationTest, OpenURLRefusesTextsThatAreNotURLs) {
    TestApplication app;
    ScopedEnv display("DISPLAY", "");
    ScopedEnv wayland("WAYLAND_DISPLAY", "");
    for (const char* text : {"", "--help", "no scheme here", "://x", "1http://x"}) {
        EXPECT_FALSE(app.openURL(text)) << text;
    }
    // A well-formed URL with no display to show it on.
    EXPECT_FALSE(app.openURL("https://example.org/"));
}

// The desktop's opener gets only what the one opening policy allows: a
// stand-in opener on the PATH records what it was handed.
TEST_F(ApplicationTest, OpenURLHandsTheOpenerOnlyWhatThePolicyAllows) {
    TestApplication app;
    ge::test::TempDir temp;
    const std::string record = temp.str() + "/opened";
    const std::string opener = temp.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record + "'\n");
    chmod(opener.c_str(), 0755);
    const std::string path = temp.str() + "/bin:" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "");
    ScopedEnv searchPath("PATH", path.c_str());
    ScopedEnv display("DISPLAY", ":99");
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "sms:10086", "tel:10086",
                                "weixin://dl/business", "http://player:secret@127.0.0.1/", "ftp://127.0.0.1/"}) {
        EXPECT_FALSE(app.openURL(refused)) << refused;
    }
    EXPECT_TRUE(app.openURL("https://example.org/page?a=1"));
    std::string opened;
    for (int i = 0; i < 500 && opened.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record);
        std::getline(in, opened);
    }
    EXPECT_EQ(opened, "https://example.org/page?a=1");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream all(record);
    std::string line;
    int lines = 0;
    while (std::getline(all, line)) ++lines;
    EXPECT_EQ(lines, 1) << "only the allowed address reached the opener";
}

}  // namespace
