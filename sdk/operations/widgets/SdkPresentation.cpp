/*
 * Finds the controller on top and shows an SDK screen over it. The size functions ask the
 * application at each call, so a layout that keeps their result does not follow a later change.
 */
#include "operations/widgets/SdkPresentation.h"

#include "foundation/SdkLog.h"

namespace sdk_screens {

ui::ViewController* rootController() {
    ui::Window* key = ui::Application::shared().ensureKeyWindow();
    return key ? key->rootViewController() : nullptr;
}

ui::ViewController* topController() {
    // Called for its side effect: it has the key window made before the application is asked for
    // its top controller.
    rootController();
    return ui::Application::shared().topViewController();
}

bool presentOverContext(ui::ViewController* from, ui::ViewController* screen) {
    if (!from || !screen) {
        sdk_log::warning("SDK screens: nothing to present from");
        return false;
    }
    screen->view()->setBackgroundColor(ui::Color::white(0, 0.5));
    screen->setModalPresentationStyle(ui::ModalPresentationStyle::OverCurrentContext);
    return from->presentViewController(screen, true);
}

double screenWidth() { return ui::Application::shared().mainScreenBounds().width; }
double screenHeight() { return ui::Application::shared().mainScreenBounds().height; }

}  // namespace sdk_screens
