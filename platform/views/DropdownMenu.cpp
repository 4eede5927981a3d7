/*
 * Builds the option list afresh on each opening and drops it on closing, so whether _list is set
 * is the only record of the menu being open. The title button switches between showOptions and
 * hideOptions, and a tap on an option goes to selectOption, which closes the list before it
 * reports the choice. The owner's functions are asked while the list is built and again at
 * selection, and an unset one falls back to a default.
 */
#include "views/DropdownMenu.h"

#include <cmath>

#include "views/Window.h"

namespace platform::ui {

namespace {
constexpr double kHalfTurn = 3.14159265358979323846;
}

DropdownMenu::DropdownMenu(const Rect& frame) {
    setFrame(frame);
    _title = Button::create({0, 0, frame.width, frame.height});
    _title->setAccessibilityId("menu_title");
    _title->addAction(ControlEvent::TouchUpInside, [this](Control*) {
        if (isShowingOptions()) {
            hideOptions();
        } else {
            showOptions();
        }
    });
    addSubview(_title.get());
    _arrow = ImageView::create();
    // The arrow lies over the title button, so it lets touches through for a tap on it to open the
    // menu too.
    _arrow->setUserInteractionEnabled(false);
    addSubview(_arrow.get());
}

void DropdownMenu::setTitle(const std::string& title) { _title->setTitle(title); }

void DropdownMenu::setArrowImage(Image* image, Size size) {
    _arrow->setImage(image);
    const Rect bounds = this->bounds();
    _arrow->setFrame({bounds.width - size.width - 5, (bounds.height - size.height) / 2, size.width, size.height});
}

void DropdownMenu::showOptions() {
    // Removes a list that is already open, so a second call rebuilds it from the owner's current
    // answers instead of attaching two.
    hideOptions();
    const size_t count = numberOfOptions ? numberOfOptions() : 0;
    const double width = frame().width;
    auto list = View::create({0, frame().height, width, 0});
    list->setAccessibilityId("menu_options");
    double y = 0;
    for (size_t i = 0; i < count; ++i) {
        double h = heightForOption ? heightForOption(i) : 30;
        // Later options are placed by the running sum y, so one NaN, infinite or negative height
        // would misplace all that follow; such an option gets no height.
        if (!std::isfinite(h) || h < 0) h = 0;
        auto option = Button::create({0, y, width, h});
        option->setTitle(titleForOption ? titleForOption(i) : "");
        option->setTitleColor(optionTextColor);
        option->titleLabel()->setFont(optionFont);
        option->titleLabel()->setTextAlignment(optionTextAlignment);
        option->setBackgroundColor(optionBackgroundColor);
        option->addAction(ControlEvent::TouchUpInside, [this, i](Control*) { selectOption(i); });
        list->addSubview(option.get());
        y += h;
        // Lines go only between options and take no room of their own: with heights of 30, the
        // first covers 29.5 to 30.
        if (i + 1 < count) {
            auto line = View::create({0, y - 0.5, width, 0.5});
            line->setBackgroundColor(optionSeparatorColor);
            line->setUserInteractionEnabled(false);
            list->addSubview(line.get());
        }
    }
    // The list hangs under the menu, outside its bounds: in the window, where
    // touches reach it, when the menu is in one.
    _list = list;
    if (Window* host = window()) {
        list->setFrame(convertRect({0, frame().height, width, y}, nullptr));
        host->addSubview(list.get());
    } else {
        list->setFrame({0, frame().height, width, y});
        addSubview(list.get());
    }
    _arrow->setRotation(kHalfTurn);
}

// The destructor calls this as well, because a list hung in the window is not the menu's subview
// and its buttons' actions hold a bare pointer to the menu.
void DropdownMenu::hideOptions() {
    if (!_list) return;
    _list->removeFromSuperview();
    _list = nullptr;
    _arrow->setRotation(0);
}

std::vector<Button*> DropdownMenu::optionButtons() const {
    std::vector<Button*> buttons;
    if (!_list) return buttons;
    for (auto& view : _list->subviews())
        if (auto* button = dynamic_cast<Button*>(view.get())) buttons.push_back(button);
    return buttons;
}

void DropdownMenu::selectOption(size_t index) {
    // Asks for the count again, since it may have shrunk while the list was open; an index now out
    // of range closes the list and reports nothing.
    const size_t count = numberOfOptions ? numberOfOptions() : 0;
    hideOptions();
    if (index >= count) return;
    if (titleForOption) setTitle(titleForOption(index));
    if (didSelectOption) didSelectOption(index);
}

}  // namespace platform::ui
