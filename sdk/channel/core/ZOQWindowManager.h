#pragma once
// The windows the channel SDK draws in, and its toast messages. The SDK's
// own screens open in an interface window: level normal + 30, tag 30. The
// floating button and toasts go to the top visible window: the interface
// window when shown, else the game's (first) window when shown, else the
// key window.
#include <functional>
#include <optional>
#include <string>

#include "views/Controls.h"
#include "views/Window.h"

class ZOQWindowManager {
public:
    static const std::vector<ge::RefPtr<platform::ui::Window>>& allWindows();
    static platform::ui::Window* keyWindow();
    static platform::ui::Window* gameWindow();
    static platform::ui::Window* interfaceWindow();
    static platform::ui::Window* topVisibleWindow();
    static double interfaceWindowLevel();
    static int interfaceWindowTag();

    // The floating button as the screens below the user centre see it: the
    // pay sheet hides it while it shows and brings it back after, without
    // naming the user centre, which owns the button. The shared button
    // answers while it exists (it installs itself); with none, nothing.
    using FloatingButtonHider = std::function<void(bool hidden)>;
    static void setFloatingButtonHider(FloatingButtonHider hider);
    static void setFloatingButtonHidden(bool hidden);
};

class ZOQMessage {
public:
    // On the top visible window; nothing when there is none.
    static void showMessage(const std::optional<std::string>& text);
    // A black rounded container with the text in white bold 16, centred
    // across and two thirds down the parent's free height, fading over 2 s
    // after 0.3 s and then removed. Returns the container (null when
    // nothing was shown).
    static ge::RefPtr<platform::ui::View> showMessage(const std::optional<std::string>& text,
                                                      platform::ui::View* superView);
    // The width a text needs on one line (system font of `fontSize`, 13
    // when 0 or less); empty text is measured as "无".
    static double getWidthWithText(const std::optional<std::string>& text, double height, double fontSize);
};
