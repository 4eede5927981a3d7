/*
 * Builds a fixed panel that explains the play-time and spending limits for minors, with one button
 * that leads to the SDKRralView form. createView makes the views, joins them into a tree, lays
 * them out as a single column and then sets texts and colours. The button's action calls
 * RealOnclick, which closes this screen before the form opens.
 */
#include "operations/usercentre/SDKDetailedView.h"

#include "operations/account/SDKAccountForms.h"
#include "operations/core/SDKCategory.h"
#include "operations/widgets/SdkPresentation.h"
#include "operations/widgets/SdkWidgets.h"

using namespace sdk_screens;

void SDKDetailedView::createView() {
    root_view = ui::View::create();
    detailed_title = ui::Label::create();
    assistant_title = ui::Label::create();
    tagging_title = ui::Label::create();
    tagging_detailed_title = ui::Label::create();
    tagging_tow_title = ui::Label::create();
    tagging_tow_detailed_title = ui::Label::create();
    BtnRealDateiled = ui::Button::create();

    // The tree is joined before any constraint is made, since the constraints below tie these
    // views to root_view and to one another.
    for (ui::View* v : std::initializer_list<ui::View*>{tagging_title.get(), detailed_title.get(), assistant_title.get(),
                                                         tagging_detailed_title.get(), tagging_tow_title.get(),
                                                         tagging_tow_detailed_title.get(), BtnRealDateiled.get()})
        root_view->addSubview(v);
    view()->addSubview(root_view.get());

    double W = screenWidth();
    bool landscape = SDKCategory::isNotchHY();
    // The panel's width follows the screen and its height is fixed. A width of 800 with the
    // landscape flag gives 400 by 300; a width of 400 without it gives 360 by 310.
    ui::constrain(root_view.get()).width(landscape ? W * 0.5 : W * 0.9).height(landscape ? 300 : 310).center(view());
    ui::constrain(detailed_title.get()).width(W * 0.5).height(25).centerX(root_view.get()).top(root_view.get(), 20);
    // Hangs a row `gap` below the one above it, inset 15 on the left and 10 on the right. Each row
    // depends on its predecessor, so inserting one means passing it as `above` to the next.
    auto insets = [&](ui::View* v, double height, ui::View* above, double gap) {
        ui::constrain(v).height(height).left(root_view.get(), 15).right(root_view.get(), -10).topBelow(above, gap);
    };
    insets(assistant_title.get(), 25, detailed_title.get(), 10);
    insets(tagging_title.get(), 15, assistant_title.get(), 10);
    insets(tagging_detailed_title.get(), 35, tagging_title.get(), 0);
    insets(tagging_tow_title.get(), 15, tagging_detailed_title.get(), 15);
    insets(tagging_tow_detailed_title.get(), 55, tagging_tow_title.get(), 0);
    // Adding up gaps and heights, the title ends at 45, the following rows at 80, 105, 140, 170
    // and 225, and the button at 280. That leaves 20 below it in the 300 high panel and 30 in the
    // 310 one, which is all the room there is for taller rows.
    insets(BtnRealDateiled.get(), 35, tagging_tow_detailed_title.get(), 20);

    auto style = [](ui::Label* label, const char* text, ui::Font font, ui::Color color) {
        label->setText(text);
        label->setFont(font);
        label->setTextColor(color);
    };
    style(detailed_title.get(), "实名认证详情", helveticaBold(18), ui::Color::black());
    detailed_title->setTextAlignment(ui::TextAlignment::Center);
    style(assistant_title.get(), "未成年人玩家将受到以下游戏限制:", helveticaBold(14), ui::Color::white(100 / 255.0));
    style(tagging_title.get(), "1，游戏时长", helveticaBold(14), ui::Color::black());
    style(tagging_detailed_title.get(), "仅允许未成年人中周五，周六，周日和法定节假日的20:00至21:00进行游戏",
          helveticaBold(13), ui::Color::black());
    // Lets the text wrap, but the row stays 35 high; longer wording needs a larger height above.
    tagging_detailed_title->setNumberOfLines(0);
    style(tagging_tow_title.get(), "2，游戏充值", helveticaBold(14), ui::Color::black());
    style(tagging_tow_detailed_title.get(),
          "不满8岁，无法在游戏内进行充值。满8岁，不满16岁用户，单次充值≤50元，单月充值累计≤200元，满16岁，"
          "不满18岁的用户，单次充值≤100元，单月充值累计≤400元",
          helveticaBold(13), ui::Color::black());
    tagging_tow_detailed_title->setNumberOfLines(0);

    root_image = ui::Image::named("tk_login_bg.png");
    root_view->layer().contents = root_image;

    BtnRealDateiled->setBackgroundColor(ui::Color::rgba(37 / 255.0, 195 / 255.0, 193 / 255.0, 1));
    BtnRealDateiled->layer().cornerRadius = 10;
    BtnRealDateiled->setTitleColor(ui::Color::white(1));
    BtnRealDateiled->setTitle("确认");
    BtnRealDateiled->titleLabel()->setFont(ui::Font::system(13));
    BtnRealDateiled->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { RealOnclick(); });
}

void SDKDetailedView::RealOnclick() {
    // The form is presented only once the dismissal has completed, and from the root controller,
    // because this screen is then no longer showing. The callback captures nothing, so it does not
    // depend on this object still existing.
    dismissViewController(true, [] {
        auto form = ui::make<SDKRralView>();
        presentOverContext(rootController(), form.get());
    });
}
