#pragma once
// A tab bar controller: child controllers side by side, one shown at a time
// above a bar of their items. The bar holds a button per child (its item's
// title and image, the selected image and title colour on the selected
// one); a tap shows that child. The shown child's view fills the space
// above the bar. Appearance calls reach the shown child when the tab bar
// controller appears or disappears and when the selection changes. A
// controller pushed with hidesBottomBarWhenPushed hides the bar while it is
// in the shown child's stack.
#include <string>
#include <vector>

#include "views/Controls.h"
#include "views/ViewController.h"

namespace platform::ui {

// What a child shows in the bar.
struct TabBarItem {
    std::string title;
    ge::RefPtr<Image> image;
    ge::RefPtr<Image> selectedImage;
};

class TabBar : public View {
public:
    static constexpr double kHeight = 49;
    const char* kindName() const override { return "TabBar"; }

    // The line along the top of the bar.
    Image* shadowImage() const { return _shadow->image(); }
    void setShadowImage(Image* image) { _shadow->setImage(image); }
    // The selected item's title colour.
    const Color& selectedTitleColor() const { return _selectedTitle; }
    void setSelectedTitleColor(const Color& color);
    // The item buttons, in order.
    const std::vector<ge::RefPtr<Button>>& buttons() const { return _buttons; }
    void layoutSubviews() override;

    TabBar();

private:
    friend class TabBarController;
    ge::RefPtr<ImageView> _shadow;
    std::vector<ge::RefPtr<Button>> _buttons;
    Color _selectedTitle = Color::rgba(0, 0.478, 1);
};

class TabBarController : public ViewController {
public:
    TabBarController();
    ~TabBarController() override;
    const char* className() const override { return "TabBarController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Adds a child with its bar item; the first child is shown.
    void addChild(ViewController* child, TabBarItem item);
    const std::vector<ge::RefPtr<ViewController>>& childControllers() const { return _children; }
    size_t selectedIndex() const { return _selected; }
    ViewController* selectedViewController() const;
    // Nothing for an index past the children.
    void setSelectedIndex(size_t index);
    TabBar* tabBar();
    // Lays the shown child out again: the bar hides while the shown child
    // is a navigation controller with a pushed controller (above its root)
    // that hides the bottom bar, and the child then takes the bar's room.
    void childStackChanged();
    // The tab bar controller that holds `child` (directly or as the root of
    // a child navigation controller's stack), or null.
    static TabBarController* holding(const ViewController* child);

private:
    void showSelected();
    void refreshButtons();

    std::vector<ge::RefPtr<ViewController>> _children;
    std::vector<TabBarItem> _items;
    size_t _selected = 0;
    bool _appeared = false;
    ge::RefPtr<TabBar> _bar;
};

}  // namespace platform::ui
