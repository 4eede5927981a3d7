#pragma once
// The application controller: takes the process from its start to a running
// frame clock. It asks the application for its GL context attributes, makes
// the platform view over the configured screen, works out where the side
// images go, gives the engine its GL view and runs the application.
#include <string>

#include "core/RefPtr.h"
#include "platform-linux/SideImages.h"

namespace ge {
class Application;
class EglView;
}  // namespace ge

class AppController {
public:
    struct Options {
        // The screen in points, shown at one pixel per point.
        int width = 640;
        int height = 1136;
    };

    explicit AppController(ge::Application* application);
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // False, with a log line saying why, when no GL surface can be had.
    bool launch(const Options& options);

    // The system's application callbacks, forwarded to the SDKs (and, for
    // background and foreground, to the engine between them). On Linux the
    // client's main calls them: active after launch, background and
    // foreground on a terminal's stop and continue, a URL given on the
    // command line, termination at exit. openURL answers whether a receiver
    // took the URL.
    void applicationDidBecomeActive();
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    bool openURL(const std::string& url);

    // The view stands in the window for as long as the controller lives, so
    // its last frame stays readable after the engine ended.
    ge::EglView* getView() const { return _view.get(); }
    const ge::SideImageFrames& getSideImages() const { return _sideImages; }

private:
    ge::Application* _application;
    ge::RefPtr<ge::EglView> _view;
    ge::SideImageFrames _sideImages;
};
