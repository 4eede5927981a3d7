#pragma once
// A navigation controller: a stack of controllers under a bar. The top
// controller's view fills the space below the bar (all of it while the bar
// is hidden); the bar shows the top controller's left item and its title
// view, or its title. An animated push or pop takes the presentation's
// 0.3 s of the toolkit's clock, during which the controller is in a
// transition; an unanimated one ends at once. The incoming controller gets
// viewWillAppear / viewDidAppear and the outgoing one viewWillDisappear /
// viewDidDisappear.
#include <vector>

#include "views/Controls.h"
#include "views/Image.h"
#include "views/ViewController.h"

namespace platform::ui {

class NavigationBar : public View {
public:
    static constexpr double kHeight = 44;
    const char* kindName() const override { return "NavigationBar"; }

    // The bar's background (white, as the platform's default bar).
    const Color& barTintColor() const { return backgroundColor(); }
    void setBarTintColor(const Color& color) { setBackgroundColor(color); }
    // The colour of the bar's buttons and of the back indicator.
    const Color& tintColor() const { return _tint; }
    void setTintColor(const Color& color) { _tint = color; }
    // The colour of a title given as text.
    const Color& titleColor() const { return _titleColor; }
    void setTitleColor(const Color& color);
    // The line under the bar.
    Image* shadowImage() const { return _shadow->image(); }
    void setShadowImage(Image* image) { _shadow->setImage(image); }

    // Shows an item (its views become the bar's subviews).
    void showItem(NavigationItem& item);
    Label* titleLabel() const { return _titleLabel.get(); }
    void layoutSubviews() override;

    NavigationBar();

private:
    Color _tint = Color::rgba(0, 0.478, 1);
    Color _titleColor = Color::black();
    ge::RefPtr<ImageView> _shadow;
    ge::RefPtr<Label> _titleLabel;
    ge::RefPtr<View> _left;
    ge::RefPtr<View> _right;
    ge::RefPtr<View> _titleView;
};

class NavigationController : public ViewController {
public:
    static ge::RefPtr<NavigationController> create(ViewController* root) { return createWithRoot<>(root); }
    // A navigation controller of the class T with `root` (if any) as its
    // first controller.
    template <class T = NavigationController>
    static ge::RefPtr<T> createWithRoot(ViewController* root) {
        auto controller = make<T>();
        if (root) controller->pushViewController(root, false);
        return controller;
    }
    NavigationController();
    ~NavigationController() override;
    const char* className() const override { return "NavigationController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::vector<ge::RefPtr<ViewController>>& viewControllers() const { return _stack; }
    ViewController* topViewController() const { return _stack.empty() ? nullptr : _stack.back().get(); }
    // False (logged) for a controller that is already in a stack or on screen.
    virtual bool pushViewController(ViewController* controller, bool animated);
    // Null when only the root is left.
    ge::RefPtr<ViewController> popViewController(bool animated);
    bool isInTransition() const { return _transitions > 0; }
    // Whether the last push or pop was animated.
    bool lastChangeAnimated() const { return _lastAnimated; }

    NavigationBar* navigationBar();
    bool isNavigationBarHidden() const { return _barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated);

private:
    void show(ViewController* incoming, ViewController* outgoing, bool animated);
    void layoutContent();

    std::vector<ge::RefPtr<ViewController>> _stack;
    ge::RefPtr<NavigationBar> _bar;
    bool _barHidden = false;
    bool _lastAnimated = false;
    int _transitions = 0;
};

}  // namespace platform::ui
