// The view toolkit: hit-test rules, the layout builder, gesture
// recognisers, modal presentation on the toolkit's clock, timers, the test
// driver, images, the recording web view and the tab bar's hiding for
// pushed controllers.
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "app/AlertController.h"
#include "views/Clock.h"
#include "views/Controls.h"
#include "views/NavigationController.h"
#include "views/TabBarController.h"
#include "views/ViewDriver.h"
#include "views/Window.h"

using namespace platform::ui;

namespace {

// Builds small view trees, sends touches and time through a driver, and checks where the touches
// land and what is on screen afterwards. The application, the clock and the alert presenter are
// process-wide objects, so the fixture resets all three before and after a test to keep one test's
// windows, pending calls or alerts out of the next. Tests that route touches add their views to
// the key window, while the geometry tests work on loose views. Timers and animated presentations
// move on when a test advances the clock, so a check made right after a call sees the state before
// they finish. The request guard's test at the end needs no fixture.
class ViewToolkit : public ::testing::Test {
protected:
    void SetUp() override { resetToolkit(); }
    void TearDown() override { resetToolkit(); }
    static void resetToolkit() {
        Application::shared().reset();
        Clock::shared().reset();
        platform::AlertPresenter::shared().reset();
    }
    // Its advance() moves the same clock as Clock::shared(), so steps made through either one add
    // up to a single time.
    ViewDriver driver;
};

TEST_F(ViewToolkit, HitTestSkipsHiddenTransparentDisabledAndOutOfBoundsViews) {
    auto root = View::create({0, 0, 100, 100});
    auto child = View::create({10, 10, 50, 50});
    // A frame is in its superview's coordinates: in root's, child spans 10 to 60 and grandchild 50
    // to 80 on both axes. Only the square from 50 to 60 lies inside both.
    auto grandchild = View::create({40, 40, 30, 30});  // hangs out of child past (50, 50)
    root->addSubview(child.get());
    child->addSubview(grandchild.get());

    EXPECT_EQ(root->hitTest({45, 45}), child.get());      // the child's own part
    EXPECT_EQ(root->hitTest({55, 55}), grandchild.get()); // inside both
    // (75, 75) is inside grandchild's own frame, but the search does not enter child for a point
    // outside child's bounds, so root itself is the answer.
    EXPECT_EQ(root->hitTest({75, 75}), root.get());       // grandchild outside its superview
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"hidden", [&] { grandchild->setHidden(true); }},
        {"no interaction", [&] { grandchild->setUserInteractionEnabled(false); }},
        {"transparent", [&] { grandchild->setAlpha(0.0); }},
    };
    // The three properties are put back before each change, so that a case shows the effect of its
    // own change and not of the one before it.
    for (auto& c : cases) {
        grandchild->setHidden(false);
        grandchild->setUserInteractionEnabled(true);
        grandchild->setAlpha(1);
        c.change();
        // A skipped view does not swallow the point: the search falls back to child, which also
        // holds (55, 55).
        EXPECT_EQ(root->hitTest({55, 55}), child.get()) << c.what;
    }
    // A later sibling covers an earlier one.
    auto cover = View::create({0, 0, 100, 100});
    root->addSubview(cover.get());
    EXPECT_EQ(root->hitTest({20, 20}), cover.get());
    // root is already child's superview, so accepting it would close a loop in the tree. The call
    // must return false and leave both where they are.
    EXPECT_FALSE(child->addSubview(root.get())) << "an ancestor cannot become a subview";
}

TEST_F(ViewToolkit, LayoutBuilderSolvesEdgesSizesCentresAndStacks) {
    auto panel = View::create({0, 0, 400, 300});
    auto title = View::create();
    auto amount = View::create();
    auto close = View::create();
    auto row = View::create();
    // All four views join the panel before any rule is set, because the rules name siblings as
    // well as the panel.
    for (auto* v : {title.get(), amount.get(), close.get(), row.get()}) panel->addSubview(v);
    // `row` refers to `amount`, added before it; `title` to `close`, added after.
    constrain(title.get()).size(100, 25).centerX(panel.get()).topBelow(close.get(), 3);
    // The left edge is 15 and the right edge 400 - 5 = 395, which gives a width of 380, so the
    // 1000 is dropped. A negative offset on a right edge moves it inwards.
    constrain(amount.get()).width(1000).height(15).topBelow(title.get(), 20).left(panel.get(), 15).right(panel.get(), -5);
    constrain(close.get()).size(45, 45).right(panel.get(), -2).top(panel.get(), 2);
    constrain(row.get()).height(50).topBelow(amount.get(), 15).left(amount.get()).widthOf(panel.get(), 0.5);
    // The rules are solved by dependency and not in the order written. close comes first: x = 400
    // - 2 - 45 = 353. title follows at y = 2 + 45 + 3 = 50, amount at 50 + 25 + 20 = 95, and row
    // at 95 + 15 + 15 = 125 with half the panel's 400 as its width.
    panel->layoutIfNeeded();
    EXPECT_EQ(close->frame(), (Rect{353, 2, 45, 45}));
    EXPECT_EQ(title->frame(), (Rect{150, 50, 100, 25}));
    EXPECT_EQ(amount->frame(), (Rect{15, 95, 380, 15})) << "two edges win over a width";
    EXPECT_EQ(row->frame(), (Rect{15, 125, 200, 50}));

    // The panel centred in a screen-sized view, anchored at the bottom.
    auto screen = View::create({0, 0, 800, 600});
    screen->addSubview(panel.get());
    // The bottom edge fixes y at 600 - 300 = 300. No horizontal rule is given, and x comes out as
    // 0.
    constrain(panel.get()).size(400, 300).bottom(screen.get());
    screen->layoutIfNeeded();
    EXPECT_EQ(panel->frame(), (Rect{0, 300, 400, 300}));
}

TEST_F(ViewToolkit, TapsAndPansReachRecognisersAndViewsAsThePlatformRoutesThem) {
    Window* window = Application::shared().ensureKeyWindow();
    auto box = View::create({100, 100, 80, 80});
    window->addSubview(box.get());
    int taps = 0;
    std::vector<GestureState> pans;
    // The handle from create() dies at the end of the statement, yet the recogniser still fires
    // later, so the view has to keep its own reference.
    box->addGestureRecognizer(TapGestureRecognizer::create([&](GestureRecognizer*) { ++taps; }).get());
    box->addGestureRecognizer(PanGestureRecognizer::create([&](GestureRecognizer* g) { pans.push_back(g->state()); }).get());

    EXPECT_TRUE(driver.tap(box.get()));
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(pans.empty());

    // The touch starts inside the box and moves 40 points across and 10 down in three steps. It
    // must yield one complete pan and leave the tap count where it was.
    driver.drag({{120, 120}, {125, 120}, {140, 120}, {160, 130}});
    EXPECT_EQ(taps, 1) << "a moved touch is no tap";
    EXPECT_EQ(pans, (std::vector<GestureState>{GestureState::Began, GestureState::Changed, GestureState::Ended}));

    // A touch outside every SDK view goes to the game.
    EXPECT_FALSE(Application::shared().handleTouch(TouchPhase::Began, 1, {10, 10}));
    EXPECT_FALSE(Application::shared().handleTouch(TouchPhase::Ended, 1, {10, 10}));

    // A button inside a view with a tap recogniser gets its own tap.
    auto button = Button::create({5, 5, 40, 20});
    box->addSubview(button.get());
    int pressed = 0;
    button->addAction(ControlEvent::TouchUpInside, [&](Control*) { ++pressed; });
    EXPECT_TRUE(driver.tap(button.get()));
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(taps, 1);
    button->setEnabled(false);
    driver.tap(button.get());
    EXPECT_EQ(pressed, 1) << "a disabled button";
    EXPECT_EQ(taps, 1) << "takes its touch: its ancestor's tap recogniser never sees it";
}

// A control that is off is still the touch's target: the tap ends there and
// reaches neither the control nor what lies under it (a button, a view with
// a tap recogniser, a view's own touch calls), for every control kind.
TEST_F(ViewToolkit, ADisabledControlTakesItsTapAndNothingUnderItSeesIt) {
    Window* window = Application::shared().ensureKeyWindow();
    auto under = View::create({100, 100, 120, 120});
    window->addSubview(under.get());
    int underTaps = 0;
    under->addGestureRecognizer(TapGestureRecognizer::create([&](GestureRecognizer*) { ++underTaps; }).get());
    // This button fills the whole of its superview, so a tap that leaked through the control above
    // would show up either here or in the recogniser below it.
    auto underButton = Button::create({0, 0, 120, 120});
    under->addSubview(underButton.get());
    int underPressed = 0;
    underButton->addAction(ControlEvent::TouchUpInside, [&](Control*) { ++underPressed; });

    auto button = Button::create({110, 110, 60, 30});
    auto field = TextField::create({110, 110, 60, 30});
    struct Case {
        const char* kind;
        Control* control;
    };
    const Case cases[] = {{"button", button.get()}, {"text field", field.get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Added after `under`, the control lies on top of it. It covers 110 to 170 across and 110
        // to 140 down, with its centre at (140, 125), the point checked with touchTarget() below.
        window->addSubview(c.control);
        std::vector<ControlEvent> events;
        // Each handler copies its own `event` but refers to the list of this pass, so the handlers
        // must not run once the pass is over.
        for (ControlEvent event : {ControlEvent::TouchDown, ControlEvent::TouchUpInside, ControlEvent::TouchUpOutside})
            c.control->addAction(event, [&events, event](Control*) { events.push_back(event); });
        c.control->setEnabled(false);

        EXPECT_TRUE(driver.tap(c.control)) << "the tap lands on the control";
        EXPECT_EQ(window->touchTarget({140, 125}), c.control);
        EXPECT_TRUE(events.empty());
        EXPECT_FALSE(c.control->isHighlighted());
        EXPECT_EQ(underPressed, 0) << "the button under it";
        EXPECT_EQ(underTaps, 0) << "the recogniser under it";

        c.control->setEnabled(true);
        driver.tap(c.control);
        // The same tap on the enabled control proves that the handlers were attached, so the empty
        // list above comes from the disabling alone.
        EXPECT_EQ(events, (std::vector<ControlEvent>{ControlEvent::TouchDown, ControlEvent::TouchUpInside}));
        EXPECT_EQ(underPressed + underTaps, 0);
        // Takes the control away before its event list goes out of scope, and clears the spot for
        // the next kind and for the last tap.
        c.control->removeFromSuperview();
    }
    // With the control gone, the tap reaches the button under it.
    EXPECT_TRUE(driver.tap(underButton.get()));
    EXPECT_EQ(underPressed, 1);
    under->removeFromSuperview();
}

// Writes its lifecycle and touch calls to a log shared by several controllers, so that one list
// shows their order across controllers. The log is held by plain pointer and must outlive the
// controller. The overrides do not call the base class.
class RecordingController : public ViewController {
public:
    explicit RecordingController(std::vector<std::string>* log, std::string name) : _log(log), _name(std::move(name)) {}
    void viewDidLoad() override { _log->push_back(_name + " loaded"); }
    void viewDidAppear(bool) override { _log->push_back(_name + " appeared"); }
    void viewDidDisappear(bool) override { _log->push_back(_name + " gone"); }
    void touchesEnded(const Touch& touch) override {
        // Compares the touched view with the controller's root view, so a touch that landed on a
        // subview would be logged as "other".
        _log->push_back(_name + " touch on " + (touch.view == view() ? "own view" : "other"));
    }

private:
    std::vector<std::string>* _log;
    std::string _name;
};

TEST_F(ViewToolkit, PresentationRunsCompletionsOnTheClockAndHandsOverInDismissalCompletions) {
    std::vector<std::string> log;
    auto first = make<RecordingController>(&log, "first");
    auto second = make<RecordingController>(&log, "second");
    Window* window = Application::shared().ensureKeyWindow();
    ViewController* root = window->rootViewController();
    // The view loads during the call, while the appearance and the completion wait for the
    // animation. That is why the log holds one entry until the clock moves.
    EXPECT_TRUE(root->presentViewController(first.get(), true, [&] { log.push_back("presented"); }));
    EXPECT_FALSE(root->presentViewController(second.get(), true)) << "one at a time";
    EXPECT_EQ(log, (std::vector<std::string>{"first loaded"}));
    driver.advance(0.29);
    EXPECT_EQ(log.size(), 1u);
    // The two steps make 0.31 seconds. The presentation is still running at 0.29 and finished by
    // 0.31, which brackets its length without depending on exact rounding.
    driver.advance(0.02);
    EXPECT_EQ(log.back(), "presented");
    EXPECT_EQ(Application::shared().topViewController(), first.get());

    // A touch on the presented view reaches its controller.
    driver.tapAt({5, 5});
    EXPECT_EQ(log.back(), "first touch on own view");

    // The controller counts as off screen as soon as it is dismissed, but "first gone" and the
    // completion come after the animation. By the time the completion runs, root can present
    // again, so the next controller is started from there.
    first->dismissViewController(true, [&] {
        log.push_back("dismissed");
        root->presentViewController(second.get(), false);
    });
    EXPECT_FALSE(first->isOnScreen());
    driver.advance(0.31);
    driver.pass();
    EXPECT_EQ(Application::shared().topViewController(), second.get());
    // The full list fixes the order: a controller logs its appearance or disappearance before the
    // matching completion runs, and `second` does not load until `first` has gone.
    EXPECT_EQ(log, (std::vector<std::string>{"first loaded", "first appeared", "presented",
                                             "first touch on own view", "first gone", "dismissed",
                                             "second loaded", "second appeared"}));
    // Dismissing from the root takes the chain down.
    auto third = make<RecordingController>(&log, "third");
    EXPECT_TRUE(second->presentViewController(third.get(), false));
    // root presented second and second presented third, so one call on root must remove both and
    // make root the top controller again.
    EXPECT_TRUE(root->dismissViewController(false));
    EXPECT_FALSE(second->isOnScreen());
    EXPECT_FALSE(third->isOnScreen());
    EXPECT_EQ(Application::shared().topViewController(), root);
}

TEST_F(ViewToolkit, ClockRunsCallsInTimeOrderAndTimersRepeatUntilInvalidated) {
    Clock& clock = Clock::shared();
    std::vector<std::string> order;
    clock.after(2.0, [&] { order.push_back("b"); });
    // Set for the same time as "a" and registered before it, so "x" would come first in the list
    // if the cancel failed.
    uint64_t cancelled = clock.after(1.0, [&] { order.push_back("x"); });
    // The inner call is registered while "a" runs at 1.0, so it is due no earlier than 1.5: too
    // late for the step to 1.4, but ahead of "b" at 2.0.
    clock.after(1.0, [&] { order.push_back("a"); clock.after(0.5, [&] { order.push_back("a+"); }); });
    EXPECT_TRUE(clock.cancel(cancelled));
    clock.advance(1.4);
    EXPECT_EQ(order, (std::vector<std::string>{"a"}));
    // Brings the time to 2.0. A call due exactly at the new time still runs.
    clock.advance(0.6);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "a+", "b"}));

    size_t liveBefore = Timer::liveCount();
    int fired = 0;
    {
        auto timer = Timer::scheduled(1.0, true, [&](Timer* t) {
            // The timer stops itself from inside its own callback, on the third firing. It must
            // cope with being invalidated while it is running.
            if (++fired == 3) t->invalidate();
        });
        driver.advance(2.9);
        EXPECT_EQ(fired, 2);
        // Five more seconds would allow several firings, but only the third happens. One large
        // step must therefore notice the invalidation between two firings.
        driver.advance(5);
        EXPECT_EQ(fired, 3);
        EXPECT_FALSE(timer->isValid());
    }
    // Both counts guard against leftovers: the timer object is gone with its scope, and no further
    // firing stays queued in the clock.
    EXPECT_EQ(Timer::liveCount(), liveBefore);
    EXPECT_EQ(clock.pending(), 0u);
    clock.advance(std::nan(""));  // NaN and negative steps do not move the clock
    clock.advance(-3);
    // The earlier steps sum to 1.4 + 0.6 + 2.9 + 5 = 9.9. A NaN that got into the time would make
    // this comparison fail.
    EXPECT_NEAR(clock.now(), 9.9, 1e-6);
}

TEST_F(ViewToolkit, DriverFindsTypesAndPressesAlertButtons) {
    Window* window = Application::shared().ensureKeyWindow();
    auto field = TextField::create({10, 10, 200, 30});
    field->setAccessibilityId("nameF");
    auto hidden = Label::create({10, 50, 100, 20});
    hidden->setText("secret");
    hidden->setHidden(true);
    window->addSubview(field.get());
    window->addSubview(hidden.get());
    EXPECT_EQ(driver.find("nameF"), field.get());
    EXPECT_EQ(driver.findByText("secret"), nullptr) << "hidden views are not found";
    // Typing goes in as UTF-8 and must come back unchanged, here with two three-byte characters
    // and a digit.
    EXPECT_TRUE(driver.type(field.get(), "玩家1"));
    EXPECT_EQ(field->text(), "玩家1");

    auto* alert = platform::AlertController::create("提示", "已实名认证");
    bool cancelled = false;
    alert->addAction({"取消", platform::AlertActionStyle::Default, [&] { cancelled = true; }});
    window->rootViewController()->presentAlert(alert, true);
    EXPECT_EQ(driver.alertMessage(), "已实名认证");
    // Pressing the button by its title runs its action and takes the alert down, so the title
    // reads as empty afterwards.
    EXPECT_TRUE(driver.tapAlertButton("取消"));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(driver.alertTitle(), "");
    // One dump line holds the type, the accessibility id, the frame and the text. Changing that
    // format breaks this check.
    EXPECT_NE(ViewDriver::dump(window).find("TextField #nameF (10, 10, 200, 30) \"玩家1\""), std::string::npos)
        << ViewDriver::dump(window);
}

TEST_F(ViewToolkit, FieldOverlaysFollowTheirModesAndTheClearButtonEmptiesTheField) {
    struct Case {
        FieldViewMode mode;
        bool shownIdle, shownEditing;
    } cases[] = {{FieldViewMode::Never, false, false},
                 {FieldViewMode::WhileEditing, false, true},
                 {FieldViewMode::UnlessEditing, true, false},
                 {FieldViewMode::Always, true, true}};
    Window* window = Application::shared().ensureKeyWindow();
    for (const Case& c : cases) {
        auto field = TextField::create({10, 10, 200, 35});
        window->addSubview(field.get());
        field->setLeftView(View::create({0, 0, 5, 35}).get());
        field->setLeftViewMode(c.mode);
        field->setClearButtonMode(c.mode);
        // The text is needed for the clear button: over an empty field it stays hidden whatever
        // its mode.
        field->setText("abc");
        EXPECT_EQ(field->isLeftViewShown(), c.shownIdle);
        EXPECT_EQ(field->isClearButtonShown(), c.shownIdle);
        ASSERT_TRUE(field->input().becomeFirstResponder());
        EXPECT_EQ(field->isLeftViewShown(), c.shownEditing);
        EXPECT_EQ(field->isClearButtonShown(), c.shownEditing);
        // Ends editing before the field is removed, so the next pass starts with no field being
        // edited.
        field->input().resignFirstResponder();
        field->removeFromSuperview();
    }

    auto field = TextField::create({10, 10, 200, 35});
    window->addSubview(field.get());
    field->setLeftView(View::create({0, 0, 5, 35}).get());
    field->setLeftViewMode(FieldViewMode::Always);
    field->setClearButtonMode(FieldViewMode::WhileEditing);
    int changes = 0;
    field->addAction(ControlEvent::EditingChanged, [&](Control*) { ++changes; });
    EXPECT_EQ(field->textRect(), (Rect{5, 0, 195, 35})) << "the blank left view insets the text";
    // Typing also puts the field into editing, which is what brings up a clear button in
    // WhileEditing mode.
    EXPECT_TRUE(driver.type(field.get(), "玩家1"));
    ASSERT_TRUE(field->isEditing());
    // The button is 19 points square and ends 5 points short of the right edge: x = 200 - 5 - 19 =
    // 176 and y = (35 - 19) / 2 = 8. The text then runs from 5 to 176, a width of 171.
    EXPECT_EQ(field->clearButtonRect(), (Rect{176, 8, 19, 19}));
    EXPECT_EQ(field->textRect(), (Rect{5, 0, 171, 35})) << "the clear button takes the right end";
    driver.tapAt({10 + 100, 10 + 17});
    EXPECT_EQ(field->text(), "玩家1") << "a tap on the text keeps it";
    // Taps are in window coordinates, so the field's origin of 10 is added. 185 lies within the
    // button's 176 to 195, while the 100 used before lies in the text.
    driver.tapAt({10 + 185, 10 + 17});
    EXPECT_EQ(field->text(), "");
    // The handler was attached before the typing, so this count covers the typing and the clearing
    // together.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(field->isClearButtonShown()) << "no clear button over an empty field";
    // The same spot again: with the field empty there is no button there, and the tap must not
    // report another change.
    driver.tapAt({10 + 185, 10 + 17});
    EXPECT_EQ(changes, 1);

    // Neither the field nor an ancestor can become its own left view.
    View* before = field->leftView();
    // Either view would make the field its own descendant. The call is refused and the old left
    // view stays.
    field->setLeftView(field.get());
    field->setLeftView(window);
    EXPECT_EQ(field->leftView(), before);
    field->setLeftView(nullptr);
    EXPECT_EQ(field->textRect(), (Rect{0, 0, 200, 35})) << "no overlay over an empty field without a left view";
    field->removeFromSuperview();
}

// Builds the first 33 bytes of a PNG: an 8-byte signature, then a length, the chunk type, 13 bytes
// of data and a CRC field. Numbers are big-endian, so a width of 40 becomes 00 00 00 28.
std::string pngHeader(uint32_t width, uint32_t height) {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    auto put32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(char((v >> shift) & 0xff));
    };
    put32(13);
    bytes += "IHDR";
    put32(width);
    put32(height);
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    bytes += std::string("\x08\x06\x00\x00\x00", 5);
    put32(0);  // CRC (not read)
    return bytes;
}

TEST_F(ViewToolkit, PngHeaderReaderSurvivesTruncationAndMutation) {
    std::string good = pngHeader(40, 30);
    auto size = Image::pngSize(good);
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, (Size{40, 30}));
    EXPECT_FALSE(Image::pngSize(pngHeader(0, 30)));
    EXPECT_FALSE(Image::pngSize(pngHeader(40, 20000)));
    // The height ends at byte 8 + 4 + 4 + 4 + 4 = 24, so any shorter input lacks part of the size
    // and must give no result.
    for (size_t cut = 0; cut < 24; ++cut) EXPECT_FALSE(Image::pngSize(good.substr(0, cut))) << cut;
    for (size_t at = 0; at < good.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string mutated = good;
            // Flips one bit at a time. Some flips leave a valid header, others do not: bit 6 of
            // byte 22 turns the height 30 into 16414, over the limit of 16384. Hence the checks
            // apply only when a size comes back.
            mutated[at] = char(mutated[at] ^ (1 << bit));
            auto result = Image::pngSize(mutated);
            if (result) {
                EXPECT_GE(result->width, 1);
                EXPECT_LE(result->height, 16384);
            }
        }
    }
}

TEST_F(ViewToolkit, WebViewLoadsOnlyWithinItsReadAccess) {
    ge::test::TempDir temp;
    temp.write("site/index.html", "<p>hi</p>");
    temp.write("site/other.txt", "private");
    std::string page = (temp.path() / "site/index.html").string();
    std::string other = (temp.path() / "site/other.txt").string();
    auto web = WebView::create();
    EXPECT_FALSE(web->loadFileURL(page, other)) << "the page lies outside the access";
    EXPECT_FALSE(web->loadFileURL((temp.path() / "site/missing.html").string(), page));
    EXPECT_EQ(web->loadedPath(), "");
    // The access may be the page file itself, which then opens that one file and not its
    // neighbours in the folder.
    EXPECT_TRUE(web->loadFileURL(page, page));
    EXPECT_TRUE(web->canRead(page));
    EXPECT_FALSE(web->canRead(other));
    // Leads to the same file through a parent step, and spelling the path differently must not
    // widen the access.
    EXPECT_FALSE(web->canRead((temp.path() / "site/../site/other.txt").string()));
    EXPECT_FALSE(web->preference("allowFileAccessFromFileURLs"));
}

}  // namespace

TEST_F(ViewToolkit, TabBarHidesWhilePushedControllersAskItTo) {
    auto tabs = make<TabBarController>();
    auto firstRoot = ViewController::create();
    auto secondRoot = ViewController::create();
    auto first = NavigationController::create(firstRoot.get());
    auto second = NavigationController::create(secondRoot.get());
    tabs->addChild(first.get(), {"one", nullptr, nullptr});
    tabs->addChild(second.get(), {"two", nullptr, nullptr});
    tabs->view()->setFrame({0, 0, 320, 480});
    // Shows each tab once and ends on the first, so both have been selected before the checks
    // begin.
    tabs->setSelectedIndex(1);
    tabs->setSelectedIndex(0);
    const double barTop = 480 - TabBar::kHeight;
    // Checks the bar and the room it leaves together: the shown tab is 480 high without the bar
    // and shorter by the bar's height with it. It measures the first tab, so it applies only while
    // that one is selected.
    auto expectBar = [&](bool hidden) {
        EXPECT_EQ(tabs->tabBar()->isHidden(), hidden);
        EXPECT_EQ(first->view()->frame().height, hidden ? 480 : barTop);
    };
    expectBar(false);

    // A root that asks for it keeps the bar: only pushed controllers hide it.
    firstRoot->setHidesBottomBarWhenPushed(true);
    // Setting the flag pushes nothing, so the tab controller is told by hand to look at the stack
    // again.
    tabs->childStackChanged();
    expectBar(false);

    auto plain = ViewController::create();
    first->pushViewController(plain.get(), false);
    expectBar(false);
    auto hiding = ViewController::create();
    hiding->setHidesBottomBarWhenPushed(true);
    first->pushViewController(hiding.get(), false);
    expectBar(true);
    // The navigation controller now fills all 480 points, and its own bar takes its height from
    // the controller inside.
    EXPECT_EQ(hiding->view()->frame().height, 480 - NavigationBar::kHeight);
    // A controller pushed above one that hides the bar keeps it hidden.
    auto above = ViewController::create();
    first->pushViewController(above.get(), false);
    expectBar(true);
    first->popViewController(false);
    // The two pops remove `above` and then `hiding`. Only root and `plain` remain, and neither is
    // a pushed controller that asks for hiding.
    first->popViewController(false);
    expectBar(false);

    // A push in a tab not shown leaves the shown tab's bar; the bar follows
    // the tab once it is shown.
    auto hidingTwo = ViewController::create();
    hidingTwo->setHidesBottomBarWhenPushed(true);
    second->pushViewController(hidingTwo.get(), false);
    expectBar(false);
    tabs->setSelectedIndex(1);
    // Checked by hand because expectBar() measures the first tab, which is not the one shown here.
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    EXPECT_EQ(second->view()->frame().height, 480);
    tabs->setSelectedIndex(0);
    expectBar(false);
}

#include "views/InFlight.h"

namespace {

// The one-request guard: a hold turns the buttons off and refuses another
// until released (by either outcome, or when its last copy goes: a
// request whose blocks are dropped unrun); the buttons come back as they
// were; a guard gone before its hold leaves the buttons alone.
TEST(InFlightGuardTest, HoldsUntilReleasedOrDroppedAndOutlivesNothing) {
    auto send = platform::ui::Button::create();
    auto off = platform::ui::Button::create();
    off->setEnabled(false);
    platform::ui::InFlightGuard guard{send.get(), off.get()};
    platform::ui::InFlightGuard::HoldPtr hold = guard.begin();
    ASSERT_TRUE(hold);
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(guard.begin()) << "one request in flight";
    // Each block owns a copy of the hold, so clearing the local one below does not release it.
    // Whichever block runs first ends it.
    std::function<void()> success = [hold] { hold->end(); }, failure = [hold] { hold->end(); };
    hold = nullptr;
    success();
    failure();  // a second release does nothing
    EXPECT_TRUE(send->isEnabled());
    EXPECT_FALSE(off->isEnabled()) << "back as it was";

    // Blocks dropped without running release the hold too.
    success = [held = guard.begin()] { held->end(); };
    EXPECT_TRUE(guard.isBusy());
    success = nullptr;
    EXPECT_FALSE(guard.isBusy());
    EXPECT_TRUE(send->isEnabled());

    // A hold outliving its guard and its button touches neither.
    platform::ui::InFlightGuard::HoldPtr late;
    {
        auto gone = platform::ui::Button::create();
        // Declared after its button, the guard is destroyed before it. `late` then outlives both,
        // and ending it must not reach for either.
        platform::ui::InFlightGuard shortLived{gone.get()};
        late = shortLived.begin();
    }
    late->end();
}

}  // namespace
