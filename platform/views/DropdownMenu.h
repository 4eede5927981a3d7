#pragma once
// A dropdown menu: a title button with an arrow; a tap opens the options in
// a list under it (in the window, when the menu is in one), and a tap on an option closes the list and reports the
// option's index. The options come from the owner's functions each time
// the list opens.
#include <functional>
#include <string>
#include <vector>

#include "views/Controls.h"

namespace platform::ui {

class DropdownMenu : public View {
public:
    static ge::RefPtr<DropdownMenu> create(const Rect& frame) { return make<DropdownMenu>(frame); }
    explicit DropdownMenu(const Rect& frame);
    ~DropdownMenu() override { hideOptions(); }
    const char* kindName() const override { return "DropdownMenu"; }

    std::function<size_t()> numberOfOptions;
    std::function<double(size_t index)> heightForOption;
    std::function<std::string(size_t index)> titleForOption;
    std::function<void(size_t index)> didSelectOption;

    // The title button (its title, font, colour, alignment and insets are
    // the menu's title look).
    Button* titleButton() const { return _title.get(); }
    void setTitle(const std::string& title);
    std::string title() const { return _title->currentTitle(); }
    // The arrow beside the title; it turns while the list is open.
    ImageView* arrow() const { return _arrow.get(); }
    void setArrowImage(Image* image, Size size);

    // How the options look.
    Font optionFont = Font::system(12);
    Color optionTextColor = Color::black();
    Color optionBackgroundColor = Color::white(1);
    Color optionSeparatorColor = Color::white(240 / 255.0);
    TextAlignment optionTextAlignment = TextAlignment::Center;

    bool isShowingOptions() const { return _list != nullptr; }
    void showOptions();
    void hideOptions();
    // The open list's option buttons, in order (none while closed).
    std::vector<Button*> optionButtons() const;
    // What a tap on option `index` does.
    void selectOption(size_t index);

private:
    ge::RefPtr<Button> _title;
    ge::RefPtr<ImageView> _arrow;
    ge::RefPtr<View> _list;
};

}  // namespace platform::ui
