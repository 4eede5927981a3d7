/*
 * Picks out the application's windows and shows brief messages on them that remove themselves. The
 * interface window is known by its level and tag, the game window by being first in the list, and
 * topVisibleWindow chooses between them for messages without a parent view. The message builder
 * measures the text, sizes a box around it and leaves the removal to the clock and an animation.
 * The one piece of state kept here is the callback that hides the floating button.
 */
#include "channel/core/ZOQWindowManager.h"

#include "views/Clock.h"

namespace ui = platform::ui;

const std::vector<ge::RefPtr<ui::Window>>& ZOQWindowManager::allWindows() {
    return ui::Application::shared().windows();
}

ui::Window* ZOQWindowManager::keyWindow() { return ui::Application::shared().keyWindow(); }

ui::Window* ZOQWindowManager::gameWindow() {
    const auto& windows = allWindows();
    return windows.empty() ? nullptr : windows.front().get();
}

// Level and tag must both match, so whoever creates the interface window has to set both. The
// pointer is borrowed from the application's list.
ui::Window* ZOQWindowManager::interfaceWindow() {
    for (const auto& window : allWindows()) {
        if (window->windowLevel() == interfaceWindowLevel() && window->tag() == interfaceWindowTag()) return window.get();
    }
    return nullptr;
}

// A hidden window is passed over, since a message placed in it would not be seen.
ui::Window* ZOQWindowManager::topVisibleWindow() {
    if (ui::Window* window = interfaceWindow(); window && !window->isHidden()) return window;
    if (ui::Window* window = gameWindow(); window && !window->isHidden()) return window;
    return keyWindow();
}

double ZOQWindowManager::interfaceWindowLevel() { return 0 + 30; }

namespace {
// Built on first use, so it can be set early without depending on the order in which static
// objects are created.
ZOQWindowManager::FloatingButtonHider& floatingButtonHider() {
    static ZOQWindowManager::FloatingButtonHider hider;
    return hider;
}
}  // namespace

void ZOQWindowManager::setFloatingButtonHider(FloatingButtonHider hider) { floatingButtonHider() = std::move(hider); }

void ZOQWindowManager::setFloatingButtonHidden(bool hidden) {
    // Until a hider is set, the request has no effect and is not remembered.
    if (floatingButtonHider()) floatingButtonHider()(hidden);
}

int ZOQWindowManager::interfaceWindowTag() { return 30; }

void ZOQMessage::showMessage(const std::optional<std::string>& text) { showMessage(text, ZOQWindowManager::topVisibleWindow()); }

ge::RefPtr<ui::View> ZOQMessage::showMessage(const std::optional<std::string>& text, ui::View* superView) {
    // Absent text shows nothing, but an empty string still builds a box.
    if (!text || !superView) return nullptr;
    const ui::Font font = ui::Font::boldSystem(16);
    // A placeholder frame; the real one follows once the label has been measured.
    ge::RefPtr<ui::View> container = ui::View::create({1, 1, 1, 1});
    container->setBackgroundColor(ui::Color::black());
    container->layer().cornerRadius = 5;
    container->setClipsToBounds(true);
    // Lets touches reach what lies beneath the message.
    container->setUserInteractionEnabled(false);
    superView->addSubview(container.get());

    double lineHeight = ui::measureText("无", font, 0, 1).height;
    double width = getWidthWithText(text, lineHeight, 16);
    // Leaves 10 points of padding and 10 of margin on both sides: in a parent 320 wide the label
    // gets at most 280 and the box 300.
    double limit = superView->bounds().width - 40;
    ge::RefPtr<ui::Label> label = ui::Label::create();
    bool wraps = width > limit;
    if (wraps) {
        width = limit;
        label->setNumberOfLines(0);
    }
    label->setText(*text);
    label->setTextColor(ui::Color::white(1.0));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(font);
    // Wrapped text is measured at the fixed width with free height, other text as a single line of
    // free width.
    ui::Size fitted = ui::measureText(*text, font, wraps ? width : 0, wraps ? 0 : 1);
    label->setFrame({10, 10, std::min(fitted.width, width), fitted.height});
    container->addSubview(label.get());

    ui::Rect parent = superView->bounds();
    ui::Rect frame = label->frame();
    // Centred across, with two thirds of the free height above the box: a box 40 high in a parent
    // of 568 starts at 352.
    container->setFrame({(parent.width - frame.width - 20) * 0.5, (parent.height - frame.height - 20) / 3 * 2,
                         frame.width + 20, frame.height + 20});
    // Fades after 0.3 s over 2 s, then goes.
    ge::RefPtr<ui::View> held = container;
    // The captured reference keeps the box alive through the delay and the fade. The completion
    // ignores its flag, so the box is removed even if the animation was cut short.
    ui::Clock::shared().after(0.3, [held] {
        ui::View::animate(2.0, [held] { held->setAlpha(0); }, [held](bool) { held->removeFromSuperview(); });
    });
    return container;
}

double ZOQMessage::getWidthWithText(const std::optional<std::string>& text, double height, double fontSize) {
    std::string measured = text && !text->empty() ? *text : "无";
    (void)height;  // one line: the height does not change the width
    return ui::measureText(measured, ui::Font::system(fontSize > 0 ? fontSize : 13), 0, 1).width;
}
