#include "channel/account/KSFormParts.h"

namespace ui = platform::ui;

namespace ks_form {

ge::RefPtr<ui::TextField> field(const ui::Rect& frame, const std::string& placeholder, const std::string& id) {
    auto made = ui::TextField::create(frame);
    made->input().setPlaceholder(placeholder);
    made->setAccessibilityId(id);
    made->setBackgroundColor(ui::Color::white(0.96));
    return made;
}

ge::RefPtr<ui::Button> button(const ui::Rect& frame, const std::string& title, const std::string& id) {
    auto made = ui::Button::create(frame);
    made->setTitle(title);
    made->setAccessibilityId(id);
    return made;
}

void endEditing(ui::View* view) {
    if (!view) return;
    if (auto* field = dynamic_cast<ui::TextField*>(view); field && field->input().isFirstResponder()) {
        field->input().resignFirstResponder();
    }
    for (const auto& subview : view->subviews()) endEditing(subview.get());
}

}  // namespace ks_form
