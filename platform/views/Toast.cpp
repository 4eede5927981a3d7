/*
 * Puts a centred white-on-dark label on the key window and books a call on the shared clock that
 * takes it off again.
 */
#include "views/Toast.h"

#include <algorithm>

#include "views/Clock.h"
#include "views/Window.h"

namespace platform::ui {

ge::RefPtr<Label> Toast::show(const std::string& text, double seconds) {
    Window* window = Application::shared().keyWindow();
    if (!window) return nullptr;
    Rect screen = window->bounds();
    // Keeps 20 points free at either side of a narrow window: 320 wide gives 240, 200 wide gives
    // 160.
    double width = std::min(240.0, screen.width - 40);
    auto label = Label::create();
    label->setText(text);
    label->setTextAlignment(TextAlignment::Center);
    label->setTextColor(Color::white(1));
    label->setBackgroundColor(Color::white(0, 0.75));
    label->layer().cornerRadius = 5;
    label->setUserInteractionEnabled(false);
    label->setFrame({(screen.width - width) / 2, (screen.height - 40) / 2, width, 40});
    window->addSubview(label.get());
    // The closure holds the label, so the caller may drop the result.
    Clock::shared().after(std::max(seconds, 0.0), [label] { label->removeFromSuperview(); });
    return label;
}

}  // namespace platform::ui
