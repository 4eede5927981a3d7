/*
 * Makes the styled fields, buttons and panels of the forms, and walks a view tree to close the
 * keyboard.
 */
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
    made->setTitleColor(ui::Color::white(0.2));
    made->setAccessibilityId(id);
    return made;
}

// Starts from button() and then overrides its grey title colour, so a change to button() reaches
// the main buttons too.
ge::RefPtr<ui::Button> mainButton(const ui::Rect& frame, const std::string& title, const std::string& id) {
    auto made = button(frame, title, id);
    made->setBackgroundColor(accentColor());
    made->setTitleColor(ui::Color::white(1));
    return made;
}

void titledPanel(ui::View* panel, double width, double height, const std::string& title) {
    panel->setFrame({0, 0, width, height});
    panel->setBackgroundColor(ui::Color::white(1));
    // The label is as wide as the panel, so centring its text centres it in the panel.
    auto label = ui::Label::create({0, 12, width, 24});
    label->setText(title);
    label->setTextAlignment(ui::TextAlignment::Center);
    panel->addSubview(label.get());
}

ui::Color accentColor() { return ui::Color::rgba(0.96, 0.45, 0.1); }

// Visits the view itself and then its subviews, depth first; a null view ends the call. The walk
// does not stop at the field it finds, and fields without the keyboard are left alone.
void endEditing(ui::View* view) {
    if (!view) return;
    if (auto* field = dynamic_cast<ui::TextField*>(view); field && field->input().isFirstResponder()) {
        field->input().resignFirstResponder();
    }
    for (const auto& subview : view->subviews()) endEditing(subview.get());
}

}  // namespace ks_form
