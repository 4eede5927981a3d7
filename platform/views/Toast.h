#pragma once
// A short message shown over the key window that goes by itself after a
// while, taking no touches.
#include <string>

#include "views/Controls.h"

namespace platform::ui {

class Toast {
public:
    // Shows `text` centred on the key window for `seconds` on the toolkit's
    // clock; null when there is no key window.
    static ge::RefPtr<Label> show(const std::string& text, double seconds);
};

}  // namespace platform::ui
