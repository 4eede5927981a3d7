#include "AppController.h"

#include "core/Director.h"
#include "core/Log.h"
#include "director/ConsoleKeyboard.h"
#include "platform-linux/Application.h"
#include "platform-linux/EglSurface.h"
#include "platform-linux/EglView.h"
#include "platform-linux/GLViewImpl.h"
#include "platform-linux/Screen.h"
#include "sdk/AppControllerSdk.h"

AppController::AppController(ge::Application* application) : _application(application) {}

AppController::~AppController() = default;

bool AppController::launch(const Options& options) {
    _application->initGLContextAttrs();
    if (!ge::Screen::setMainScreen(ge::Size(static_cast<float>(options.width), static_cast<float>(options.height)),
                                   1.0f)) {
        return false;
    }

    // The view over the whole screen, in the formats the context attributes ask for.
    ge::GLViewImpl::convertAttrs();
    const ge::Rect bounds = ge::Screen::getMainScreenBounds();
    _view = ge::EglView::create(bounds, ge::GLViewImpl::getPixelFormat(), ge::GLViewImpl::getDepthFormat());
    if (!_view) {
        ge::log("ge: OpenGL ES 2 is not available (%s); the client cannot start",
                ge::EglSurface::getLastError().c_str());
        return false;
    }

    // Nothing composites the side images over the view here; their frames
    // are kept for whoever shows them.
    _sideImages = ge::computeSideImageFrames(bounds.size.width, bounds.size.height);

    ge::Director::getInstance()->setOpenGLView(ge::GLViewImpl::createWithEAGLView(_view.get()));
    // Typing from the debug console, for a headless run.
    ge::addKeyboardCommand(ge::Director::getInstance()->getConsole());

    // The SDK glue keeps the launch (no options here), reaches the engine's
    // background hooks and presents the SDK screens on this controller's view.
    AppControllerSdk::keepLaunchOptions({});
    ge::Application* application = _application;
    AppControllerSdk::setEngineLifecycle({[application] { application->applicationDidEnterBackground(); },
                                          [application] { application->applicationWillEnterForeground(); }});
    AppControllerSdk::setViewController(this, _view.get());
    // The channel behind the channel aggregator, before the game asks.
    AppControllerSdk::chooseChannel();
    _application->run();
    return true;
}

void AppController::applicationDidBecomeActive() { AppControllerSdk::getInstance()->applicationDidBecomeActive(); }

void AppController::applicationWillResignActive() { AppControllerSdk::getInstance()->applicationWillResignActive(); }

void AppController::applicationDidEnterBackground() {
    AppControllerSdk::getInstance()->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground() {
    AppControllerSdk::getInstance()->applicationWillEnterForeground();
}

void AppController::applicationWillTerminate() { AppControllerSdk::getInstance()->applicationWillTerminate(); }

bool AppController::openURL(const std::string& url) {
    return AppControllerSdk::getInstance()->openURLWithOptions(url, ge::ValueMap());
}
