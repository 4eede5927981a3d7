/*
 * Lays out the tab's buttons and separators once from a list of titles, and later only recolours
 * them. The tag links the parts: a button's index is its tag minus `kFirstItemTag`, and a tap and
 * `setTabStateIndex` both end in `redraw`, which finds the selected button by tag. The colours
 * given to `setItemsWithTitle` are kept for those later redraws, so that call has to come first.
 */
#include "channel/account/KSTab.h"

namespace ui = platform::ui;

ge::RefPtr<KSTab> KSTab::create(const ui::Rect& frame, double lineWidth, const ui::Color& lineColor) {
    return ui::make<KSTab>(frame, lineWidth, lineColor);
}

KSTab::KSTab(const ui::Rect& frame, double lineWidth, const ui::Color& lineColor)
    : _lineWidth(lineWidth), _lineColor(lineColor) {
    setFrame(frame);
    setClipsToBounds(true);
    layer().borderWidth = lineWidth;
    layer().borderColor = lineColor;
}

void KSTab::setItemsWithTitle(const std::vector<std::string>& titles, const ui::Color& normalItemColor,
                              const ui::Color& selectItemColor, const ui::Color& normalTitleColor,
                              const ui::Color& selectTitleColor, double titleTextSize, long selectItemNumber) {
    _normalItemColor = normalItemColor;
    _selectItemColor = selectItemColor;
    _normalTitleColor = normalTitleColor;
    _selectTitleColor = selectTitleColor;
    // Leaves before the width is divided by the number of titles, which would be zero.
    if (titles.empty()) return;
    // A tab 300 wide with three titles gets buttons of 100 at x = 0, 100 and 200, tagged 1000 to
    // 1002.
    double width = frame().width / static_cast<double>(titles.size());
    double height = frame().height;
    for (size_t i = 0; i < titles.size(); ++i) {
        ge::RefPtr<ui::Button> button = ui::Button::create({static_cast<double>(i) * width, 0, width, height});
        button->setTitle(titles[i]);
        button->titleLabel()->setFont(ui::Font::system(titleTextSize));
        button->setTag(kFirstItemTag + static_cast<int>(i));
        // A number that matches no index, such as -1, leaves all the buttons in the normal
        // colours.
        bool selected = static_cast<long>(i) == selectItemNumber;
        button->setTitleColor(selected ? selectTitleColor : normalTitleColor);
        button->setBackgroundColor(selected ? selectItemColor : normalItemColor);
        button->addAction(ui::ControlEvent::TouchUpInside,
                          [this](ui::Control* control) { clickedButton(static_cast<ui::Button*>(control)); });
        addSubview(button.get());
    }
    // One separator fewer than buttons, each centred on a boundary: with a line width of 2 and
    // buttons of 100, the first starts at 100 - 1 = 99. They are added after the buttons, so they
    // lie on top of them.
    for (size_t i = 0; i + 1 < titles.size(); ++i) {
        ge::RefPtr<ui::View> separator =
            ui::View::create({width * static_cast<double>(i + 1) - _lineWidth / 2, 0, _lineWidth, height});
        separator->setBackgroundColor(_lineColor);
        addSubview(separator.get());
    }
}

void KSTab::clickedButton(ui::Button* button) {
    if (!button) return;
    // The colours change before the callback runs, so a callback that calls `setTabStateIndex` has
    // the last word. Tapping the item already selected reports it again.
    redraw(button->tag());
    if (didSelectedItemNumber) didSelectedItemNumber(this, button->tag() - kFirstItemTag);
}

void KSTab::setTabStateIndex(unsigned long index) { redraw(static_cast<int>(index) + kFirstItemTag); }

void KSTab::redraw(int selectedTag) {
    for (const auto& view : subviews()) {
        // Separators get no item tag, so this test passes over them and they keep the line colour.
        if (view->tag() < kFirstItemTag) continue;
        auto* button = dynamic_cast<ui::Button*>(view.get());
        bool selected = view->tag() == selectedTag;
        if (button) button->setTitleColor(selected ? _selectTitleColor : _normalTitleColor);
        view->setBackgroundColor(selected ? _selectItemColor : _normalItemColor);
    }
}
