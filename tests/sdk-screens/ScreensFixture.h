#pragma once
// The SDK screens' tests: the SDK fixture (own writable folder, settings
// pointing at the local SDK server) plus a clean view toolkit, a key window
// on a screen of a chosen size and orientation, and the screens' images and
// page written into the resource folder.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "SdkTestFixture.h"
#include "app/AlertController.h"
#include "app/SystemApplication.h"
#include "foundation/MainQueue.h"
#include "foundation/PrivateFiles.h"
#include "foundation/URLSession.h"
#include "operations/account/SDKLoginView.h"
#include "operations/core/UserInfoModel.h"
#include "operations/floating/WQSuspendView.h"
#include "operations/widgets/SdkPresentation.h"
#include "views/Clock.h"
#include "views/ImageLoader.h"
#include "views/ViewDriver.h"
#include "views/Window.h"

namespace screentest {

namespace ui = platform::ui;

// A PNG of one colour (RGBA), written with zlib.
inline std::string solidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) raw += {char(r), char(g), char(b), char(a)};
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    packed.resize(size);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    auto put32 = [](std::string& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xff));
    };
    auto chunk = [&](const char* type, const std::string& data) {
        put32(png, uint32_t(data.size()));
        std::string body = std::string(type, 4) + data;
        png += body;
        put32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    std::string header;
    put32(header, uint32_t(width));
    put32(header, uint32_t(height));
    header += std::string("\x08\x06\x00\x00\x00", 5);
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", "");
    return png;
}

class ScreensFixture : public sdktest::SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        resetToolkit();
        for (const char* name : {"tk_sdk_fload_main.png", "tk_brin_sdk_pull_right.png", "tk_login_bg.png",
                                 "icon_kf.png", "sdk_icon_passw.png", "tk_qj.png", "tk_user_smrz.png",
                                 "pay_chck01.png", "pay_chck02.png", "pay_zfb.png", "pay_wx.png", "pay_colse.png"})
            temp.write(std::string("bundle/") + name, solidPng(4, 4, 200, 100, 50));
        setScreen(375, 667, platform::InterfaceOrientation::Portrait);
        ui::Application::shared().ensureKeyWindow();
    }
    void TearDown() override {
        resetToolkit();
        platform::SystemApplication::shared().reset();
        SdkFixture::TearDown();
    }
    static void resetToolkit() {
        WQSuspendView::destroyShared();
        SDKFloating::destroyShared();
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        platform::AlertPresenter::shared().reset();
        ui::ImageLoader::shared().reset();
    }
    static void setScreen(double width, double height, platform::InterfaceOrientation orientation) {
        ui::Application::shared().setMainScreenBounds({0, 0, width, height});
        platform::SystemApplication::shared().setStatusBarOrientation(orientation);
    }
    // Logs the account "u" (member 9) in on the account login view, over
    // whatever shows, as a player does: the login completion archives the
    // account record and starts the session with `token`.
    void logIn(const std::string& token = "t") {
        server.reply("/account/login?", {200, "application/json",
                                         R"({"status":1,"data":{"uid":9,"token":")" + token +
                                             R"(","uname":"u"}})"});
        auto login = ui::make<SDKLoginView>();
        ASSERT_TRUE(sdk_screens::presentOverContext(ui::Application::shared().topViewController(), login.get()));
        driver.advance(0.3);
        login->UsernameField->setText("");
        login->PasswrodField->setText("");
        ASSERT_TRUE(driver.type(login->UsernameField.get(), "u"));
        ASSERT_TRUE(driver.type(login->PasswrodField.get(), "pw-1"));
        ASSERT_TRUE(driver.tap(login->BtnLogin.get()));
        ASSERT_TRUE(settle());
        driver.advance(0.7);
        ASSERT_FALSE(login->isOnScreen()) << "the login went through";
    }
    // Advances the toolkit until `done` holds (replies come on the main
    // queue from the session's workers), or ten seconds pass.
    bool runUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            driver.advance(0.005);
        }
        return done();
    }
    // Waits until no request is running and the main queue is empty.
    bool settle() {
        return runUntil([] {
            return platform::URLSession::running() == 0 && platform::MainQueue::shared().pending() == 0;
        });
    }
    // The requests the server had for a path.
    std::vector<sdktest::ReceivedRequest> requestsTo(const std::string& path) const {
        std::vector<sdktest::ReceivedRequest> found;
        for (auto& request : server.received())
            if (request.path == path) found.push_back(request);
        return found;
    }

    ui::ViewDriver driver;
};

}  // namespace screentest
