#pragma once
// The parts the SDK's small forms are built of: a white titled panel, a
// grey text field and a titled button, each findable by its name, and
// ending the editing of a form's fields.
#include <string>

#include "views/Controls.h"

namespace ks_form {

ge::RefPtr<platform::ui::TextField> field(const platform::ui::Rect& frame, const std::string& placeholder,
                                          const std::string& id);
// Dark grey titles on the white panels.
ge::RefPtr<platform::ui::Button> button(const platform::ui::Rect& frame, const std::string& title,
                                        const std::string& id);
// The orange button of a form's main action, with a white title.
ge::RefPtr<platform::ui::Button> mainButton(const platform::ui::Rect& frame, const std::string& title,
                                            const std::string& id);
// The SDK's orange.
platform::ui::Color accentColor();
// Makes `panel` a white panel of the size at the origin, its title
// centred at the top.
void titledPanel(platform::ui::View* panel, double width, double height, const std::string& title);
// The text field in the view's tree that has the keyboard gives it up.
void endEditing(platform::ui::View* view);

}  // namespace ks_form
