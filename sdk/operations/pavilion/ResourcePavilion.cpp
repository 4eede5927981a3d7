/*
 * Builds a shop overlay with four tabs, switches between them and drives the resource tab's offer
 * and the super turntable's reward box. The main path runs from getZygData to listLoaded, which
 * asks for the first activity's detail, then to detailLoaded, which starts a one-second timer
 * whose ticks in activeCountDownAction decide what the buy button offers. A tapped row joins that
 * path through selectActivity. itemCrity holds the shown tab, and _hasDetail with the disabled
 * button blocks buying until a detail arrives. Timer, notification and row callbacks check a weak
 * alive flag before touching the pavilion.
 */
#include "operations/pavilion/ResourcePavilion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/AlertController.h"
#include "app/NotificationCenter.h"
#include "foundation/SdkLog.h"
#include "foundation/MainQueue.h"
#include "operations/facade/SdkTimers.h"
#include "operations/facade/StatisticsSDKAPI.h"
#include "operations/giftbag/GiftDialogs.h"
#include "operations/giftbag/ShopViews.h"
#include "operations/pavilion/PavilionText.h"
#include "operations/widgets/SdkPresentation.h"
#include "views/Gestures.h"
#include "views/Toast.h"

using giftbag::addStored;
using giftbag::dictionaries;
using giftbag::field;
using giftbag::int32Value;
using giftbag::pictureView;
using giftbag::shownText;

namespace pavilion {

namespace {

constexpr const char* kBoxClaim = "/v1/game/reveiveSuperCumulativeReward?";
constexpr const char* kTooFewDraws = "当前抽奖次数不足";
// Must equal the height of the bar's track in buildWheel, since superLoaded works out the fill's
// offset from it.
constexpr double kBarTrack = 160;

const std::initializer_list<const char*> kRoleFields = {"server_name", "role_id",   "role_name", "role_balance",
                                                        "role_level",  "vip_level", "party_name"};

std::string decimal(int64_t value) { return std::to_string(value); }

ui::Color rgb(int r, int g, int b) { return ui::Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1); }

ge::RefPtr<ui::ImageView> namedImageView(const ui::Rect& frame, const std::string& name) {
    auto view = ui::ImageView::create(ui::Image::named(name).get());
    view->setFrame(frame);
    return view;
}

ge::RefPtr<ui::Label> styledLabel(const ui::Rect& frame, const ui::Font& font, const ui::Color& colour,
                                  ui::TextAlignment alignment, const std::string& text = std::string()) {
    auto label = ui::Label::create(frame);
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(alignment);
    label->setText(text);
    return label;
}

ge::RefPtr<ui::Button> brownButton(const ui::Rect& frame, const std::string& title) {
    auto button = ui::Button::create(frame);
    button->setTitle(title);
    button->titleLabel()->setFont(sdk_screens::helveticaBold(12));
    button->setImage(ui::Image::named("gm_resource_button_bg.png").get());
    button->setTitleColor(giftbag::kBrown);
    return button;
}

// The values of the screen's frames that differ by layout class.
struct ScreenClass {
    // Serves as the key as well: layoutClass holds this number, and the builders compare it with
    // literals such as 568 or 667.
    int height;
    bool tallRoot;  // root (0, 80, W, H − 230) and the close picture at H − 80
    double titleY;
    ui::Rect stack;  // width given as W minus this value in `width`
    // Added to the width of each tab button, so in the 568 class neighbouring tabs overlap by 2
    // points.
    double tabExtra;
    double noteY;  // < 0: no bottom note
    double zygY, zztqY, zztqH, wheelY;
};

// Rows must stay in ascending order of height, because layoutClassForHeight keeps the last one
// that fits. The stack's third number is subtracted from the screen width: 58 on a 375-point
// screen leaves 317.
const ScreenClass kClasses[] = {
    {568, false, 0, {25, 58, 20, 35}, 2, -1, 105, 105, 330, 125},
    {667, false, 14, {30, 78, 58, 38}, 0, 533, 125, 125, 400, 125},
    {736, false, 20, {30, 90, 58, 45}, 0, 595, 140, 145, 450, 145},
    {812, true, 16, {30, 80, 58, 45}, 0, 535, 130, 125, 400, 125},
    {844, true, 16, {30, 86, 58, 45}, 0, 565, 145, 135, 400, 145},
    {896, true, 20, {30, 94, 58, 45}, 0, 615, 150, 145, 450, 145},
    {926, true, 26, {30, 100, 58, 45}, 0, 643, 155, 135, 400, 155},
};

// Looks for an exact height, as returned by layoutClassForHeight. A number without a row falls
// back to the second row, the 667 class.
const ScreenClass& screenClass(int height) {
    for (const ScreenClass& c : kClasses)
        if (c.height == height) return c;
    return kClasses[1];
}

}  // namespace

// Takes the tallest class that is not taller than the screen: 800 passes 568, 667 and 736 and
// gives 736. A screen below 568 still gets the 568 class.
int layoutClassForHeight(double height) {
    int chosen = kClasses[0].height;
    for (const ScreenClass& c : kClasses)
        if (height >= c.height) chosen = c.height;
    return chosen;
}

ResourcePavilion::ResourcePavilion() = default;

// The timer and the observer both hold a plain pointer to this object, so they are taken down
// here. The observer is removed only if viewDidLoad got as far as adding it.
ResourcePavilion::~ResourcePavilion() {
    stopCountdown();
    if (_observing) platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// --- loading --------------------------------------------------------------------

void ResourcePavilion::viewDidLoad() {
    const auto& windows = ui::Application::shared().windows();
    // The last window in the application's list is used; an empty list leaves the pointer null.
    window = windows.empty() ? nullptr : windows.back().get();
    // The facade may post the payment result from another thread: the
    // pavilion reads it on the main queue, while it is open.
    std::weak_ptr<bool> alive = this->alive();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, sdk_notifications::kCreatOrderCallBack, [this, alive](const platform::Notification&) {
            // The queued block can run after the pavilion is gone, so the flag is checked inside
            // the block, at the time of use, and not when the notification is posted.
            platform::MainQueue::shared().async([this, alive] {
                if (auto live = alive.lock(); live && *live) creatOrderCallBack();
            });
        });
    _observing = true;
    // Set before any order notification can be handled, as creatOrderCallBack picks the list to
    // reload by this number.
    itemCrity = 1;
    // The views come before the request because listLoaded writes to the button and the tables
    // without testing them for null.
    buildViews();
    getZygData();
}

// Measures that depend on the screen height come from the table row, the rest from the width. The
// subviews of each tab are added by buildWheel and buildResourceTab after the four containers
// exist.
void ResourcePavilion::buildViews() {
    const double W = sdk_screens::screenWidth(), H = sdk_screens::screenHeight();
    layoutClass = layoutClassForHeight(H);
    const ScreenClass& c = screenClass(layoutClass);
    // The four tabs share this width: a 375-point screen gives 313, so each tab starts 78.25
    // points after the one before.
    const float T = static_cast<float>(W - 62);
    view()->setFrame({0, 0, W, H});

    root_view = pictureView(c.tallRoot ? ui::Rect{0, 80, W, H - 230} : ui::Rect{0, 20, W, H - 90},
                            "port_gm_resource_bg.png");
    zyg_back_Image = namedImageView({0, H - (c.tallRoot ? 80 : 60), 55, 55}, "port_gm_resource_back.png");
    zyg_back_Image->setUserInteractionEnabled(true);
    zyg_back_Image->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) { choseImage(); }).get());
    zyg_title_img = namedImageView({20, c.titleY, W / 2, 80}, "gm_resource_cjsc.png");
    zyg_title_stack = ui::View::create({c.stack.x, c.stack.y, W - c.stack.width, c.stack.height});

    const char* titles[] = {"资源阁", "福利转盘", "超级转盘", "赞助特权"};
    ge::RefPtr<ui::Button>* tabs[] = {&zyg_btn, &zyg_flzp, &zyg_cjzp, &zyg_zztq};
    ge::RefPtr<ui::ImageView>* dots[] = {&zyg_zyg_hd, &zyg_flzp_hd, &zyg_cjzp_hd, &zyg_zztq_hd};
    for (int i = 0; i < 4; ++i) {
        auto& tab = *tabs[i];
        // The first tab starts out selected and is therefore taller, matching the height showTab
        // gives a selected tab.
        tab = ui::Button::create({i * double(T) / 4, 0, double(T) / 4 + c.tabExtra, i == 0 ? 48.0 : 40.0});
        tab->setTitle(titles[i]);
        tab->titleLabel()->setFont(sdk_screens::helveticaBold(14));
        tab->setTitleColor(giftbag::kBrown);
        // Tabs are numbered from 1 while the loop counts from 0, hence the added one.
        tab->addAction(ui::ControlEvent::TouchUpInside, [this, i](ui::Control*) { showTab(i + 1); });
        *dots[i] = namedImageView({(i + 1) * double(T) / 4 - 15, 0, 15, 15}, "gm_store_red_point.png");
    }
    zyg_btn->setImage(ui::Image::named("port_gm_resource_top_button_selected_.png").get());
    for (auto* tab : {&zyg_flzp, &zyg_cjzp, &zyg_zztq})
        (*tab)->setImage(ui::Image::named("port_gm_resource_top_button_unselected.png").get());

    // Without a note position the label is not created and its pointer stays null; the loop that
    // adds the subviews below skips it for that reason.
    if (c.noteY >= 0) {
        zyg_btomm_root_title = styledLabel({30, c.noteY, W - 80, 10}, sdk_screens::helveticaBold(10),
                                           rgb(220, 20, 60), ui::TextAlignment::Center,
                                           "充值购买不激活线上线下活动，同时不获取VIP经验!");
    }
    zyg_view = ui::View::create({40, c.zygY, W - 80, 400});
    zztq_view = ui::View::create({40, c.zztqY, W - 80, c.zztqH});
    // This container and those of both turntables start hidden, which leaves the resource tab
    // visible in agreement with itemCrity being 1.
    zztq_view->setHidden(true);
    zztq_tableview = ui::TableView::create({0, 0, W - 80, c.zztqH});
    zztq_tableview->setDataSource(this);
    flzp_view = ui::View::create({40, c.wheelY, W - 80, 400});
    flzp_view->setHidden(true);
    cjzp_view = ui::View::create({40, c.wheelY, W - 80, 400});
    cjzp_view->setHidden(true);

    view()->addSubview(root_view.get());
    view()->addSubview(zyg_back_Image.get());
    for (ui::View* v : std::initializer_list<ui::View*>{zyg_title_img.get(), zyg_title_stack.get(), zyg_view.get(),
                                                       zztq_view.get(), flzp_view.get(), cjzp_view.get(),
                                                       zyg_btomm_root_title.get()})
        if (v) root_view->addSubview(v);
    // The tabs go in before the red points, because a later sibling is drawn above an earlier one
    // and each point lies over the right end of its tab.
    for (int i = 0; i < 4; ++i) zyg_title_stack->addSubview(tabs[i]->get());
    for (int i = 0; i < 4; ++i) zyg_title_stack->addSubview(dots[i]->get());
    buildWheel(flzp, flzp_view.get(), false, W);
    buildWheel(cjzp, cjzp_view.get(), true, W);
    buildResourceTab(W);
    zztq_view->addSubview(zztq_tableview.get());
}

// Fills the resource tab: activity list on the left, goods of the selected activity on the right,
// countdown and buy button below. The frames of the right part count from zyg_right_view, not from
// the screen.
void ResourcePavilion::buildResourceTab(double W) {
    const bool small = layoutClass == 568;
    zyg_left_view = pictureView(small ? ui::Rect{-10, 0, 100, 330} : ui::Rect{0, 0, 100, 400},
                                "port_gm_resource_zyg_left_bg.png");
    zyg_left_tableview = ui::TableView::create(small ? ui::Rect{-6, 0, 92, 330} : ui::Rect{4, 0, 92, 350});
    zyg_left_tableview->setDataSource(this);
    zyg_right_view = pictureView(small ? ui::Rect{90, 0, W - 156, 300} : ui::Rect{100, 0, W - 176, 300},
                                 "port_gm_resource_zyg_right_bg.png");
    const ui::Color brownColour = giftbag::kBrown;
    zyg_ljlq_label = styledLabel({80, 10, 100, 15}, ui::Font::system(14), brownColour, ui::TextAlignment::Natural,
                                 "立即领取");
    zyg_right_root_view = pictureView({80, 35, 50, 50}, "gm_store_prop_bg.png");
    zyg_right_root_image = ui::RemoteImageView::create({2, 2, 46, 46});
    // Only the 667 class shows the goods count.
    if (layoutClass == 667)
        zyg_right_root_goods_num = styledLabel({0, 40, 46, 10}, sdk_screens::helveticaBold(8), rgb(220, 20, 60),
                                               ui::TextAlignment::Right);
    zyg_right_root_title =
        styledLabel({80, 90, 60, 15}, ui::Font::system(11), ui::Color::black(), ui::TextAlignment::Natural);
    zyg_mrlq_label = styledLabel({80, 112, 100, 15}, ui::Font::system(14), brownColour, ui::TextAlignment::Natural,
                                 "每日领取");
    double gridX = 33;
    // The starting value 33 remains for the 667 class, which has no case of its own.
    switch (layoutClass) {
        case 568: case 736: gridX = 0; break;
        case 812: case 844: gridX = 30; break;
        case 896: gridX = 40; break;
        case 926: gridX = 45; break;
        default: break;
    }
    zyg_right_collection = ui::CollectionView::create({gridX, 135, W / 2 - 35, 140});
    ui::FlowLayout goods;
    // On a 375-point screen an item is (125 - 35) / 2 = 45 wide. The grid is 152.5 wide, its
    // insets leave 142.5, and three items with two gaps of 3 take 141, so a row holds three. The
    // lower bound stops a very narrow screen from giving a negative width.
    goods.itemSize = {std::max(0.0, ((W / 3) - 35) / 2), 40};
    goods.minimumLineSpacing = 30;
    goods.minimumInteritemSpacing = 3;
    goods.insetTop = goods.insetLeft = goods.insetBottom = goods.insetRight = 5;
    zyg_right_collection->setLayout(goods);
    zyg_right_collection->setDataSource(this);
    // The text is a placeholder until activeCountDownAction writes the remaining time or hides the
    // label.
    zyg_djs_label = styledLabel({110, small ? 290.0 : 310.0, W / 2 - 20, 15}, ui::Font::system(12), ui::Color::red(),
                                ui::TextAlignment::Left, "倒计时：");
    zyg_btn_isbuy = brownButton({110, small ? 310.0 : 330.0, W / 2 - 20, small ? 30.0 : 45.0}, "购买");
    zyg_btn_isbuy->setEnabled(false);  // until the selected activity's detail arrives
    zyg_btn_isbuy->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { zyglqOnclick(); });

    // The two background pictures are added first, so the list, the countdown and the button lie
    // above them.
    for (ui::View* v : std::initializer_list<ui::View*>{zyg_left_view.get(), zyg_right_view.get(),
                                                       zyg_left_tableview.get(), zyg_djs_label.get(),
                                                       zyg_btn_isbuy.get()})
        zyg_view->addSubview(v);
    for (ui::View* v : std::initializer_list<ui::View*>{zyg_ljlq_label.get(), zyg_mrlq_label.get(),
                                                       zyg_right_root_view.get(), zyg_right_root_title.get(),
                                                       zyg_right_collection.get()})
        zyg_right_view->addSubview(v);
    zyg_right_root_view->addSubview(zyg_right_root_image.get());
    // Null outside the 667 class, so each use of this label tests it first.
    if (zyg_right_root_goods_num) zyg_right_root_view->addSubview(zyg_right_root_goods_num.get());
}

// Builds either turntable into the given container. The flag chooses the artwork, the handlers and
// some frames, and it adds the reward box with its energy bar. It is captured by value in the
// callbacks, so the two wheels stay apart although they share this code.
void ResourcePavilion::buildWheel(Wheel& w, ui::View* container, bool super, double W) {
    const int k = layoutClass;
    // The classes 667, 812 and 844 set none of these flags and keep the default frames below; the
    // assignments that follow replace defaults for the others.
    const bool small = k == 568, wide = k == 736 || k == 896, widest = k == 926;
    // Used for both the disc and the bs_d picture, so the two cover each other exactly.
    const ui::Rect disc = small ? ui::Rect{-20, -40, 230, 230} : ui::Rect{-20, -20, 300, 300};
    w.wenhao = ui::ImageView::create(ui::Image::named("wenhao.png").get());
    w.wenhao->setFrame({2, 2, 30, 30});
    w.wenhao->setUserInteractionEnabled(true);
    w.wenhao->addGestureRecognizer(ui::TapGestureRecognizer::create([this, super](ui::GestureRecognizer*) {
                                       super ? cjzp_wenhao() : flzp_wenhao();
                                   }).get());
    w.zp_bg = namedImageView(disc, super ? "gm_resource_super_lottery_bg.png" : "gm_resource_lottery_bg.png");
    // The disc is added after the help picture and covers its place at (2, 2). If it took touches,
    // a tap there would no longer reach the help picture.
    w.zp_bg->setUserInteractionEnabled(false);
    w.zsz_img = namedImageView(small ? ui::Rect{80, 35, 30, 70} : ui::Rect{115, 75, 30, 70}, "gm_resource_pointer.png");
    w.zsz_img->setUserInteractionEnabled(false);
    w.zxyt_zhizhen_bg = namedImageView(small ? ui::Rect{60, -10, 70, 90} : ui::Rect{85, 10, 90, 130},
                                       "gm_resource_chose_bg.png");
    w.zxyt_zhizhen_bg->setUserInteractionEnabled(false);
    w.zxyt_bg = namedImageView(small ? ui::Rect{70, 55, 50, 50} : ui::Rect{95, 95, 70, 70},
                               "gm_resource_lottery_center_bg2.png");
    w.zxyt_bg->setUserInteractionEnabled(false);
    w.zxyt_xiao_bg = namedImageView(small ? ui::Rect{75, 65, 30, 30} : ui::Rect{115, 115, 30, 30}, "gm06.png");
    w.bs_d = namedImageView(disc, "zp_flzpd.png");
    w.bs_d->setUserInteractionEnabled(false);
    ui::Rect keys{W - 145, 0, 70, 30};
    if (small) keys = {W - (super ? 145 : 135), -25, 70, 30};
    if (wide || widest) keys = {W - 165, 0, 85, 40};
    w.ysbj_img = namedImageView(keys, "gm_resource_key_bg.png");
    w.ysbj_key = namedImageView((wide || widest) ? ui::Rect{5, 10, 20, 20} : ui::Rect{5, 5, 20, 20},
                                "gm_resource_key.png");
    w.ysbj_key_num_label = styledLabel((wide || widest) ? ui::Rect{20, 10, 65, 20} : ui::Rect{20, 5, 50, 20},
                                       sdk_screens::helveticaBold(14), giftbag::kBrown, ui::TextAlignment::Center, "0");
    ui::Rect news{-25, 235, 250, 180}, newsText{35, 35, 180, 120};
    // The comma makes both assignments one statement, so the condition governs the pair. Splitting
    // them needs braces, or the second would apply to each class.
    if (small) news = {-25, 155, 220, 170}, newsText = {35, 35, 160, 120};
    if (wide) news = {-20, 255, 260, 190}, newsText = {35, 35, 190, 120};
    if (widest) news = {-20, 255, 280, 220}, newsText = {35, 35, 210, 120};
    w.botome_xx_bj = namedImageView(news, "gm_resource_item_bg.png");
    w.hjxx_label = styledLabel(newsText, sdk_screens::helveticaBold(10), giftbag::kBrown, ui::TextAlignment::Natural);
    // No line limit, so a longer news text wraps inside its frame.
    w.hjxx_label->setNumberOfLines(0);
    ui::Rect one{210, 290, 80, 35}, five{210, 345, 80, 35};
    if (small) one = super ? ui::Rect{180, 220, 70, 35} : ui::Rect{180, 200, 70, 35},
               five = super ? ui::Rect{180, 270, 70, 35} : ui::Rect{180, 245, 70, 35};
    if (wide) one = {240, 310, 80, 35}, five = {240, 355, 80, 35};
    if (widest) one = {250, 310, 80, 35}, five = {250, 355, 80, 35};
    w.btn_o = brownButton(one, "点击单抽");
    w.btn_w = brownButton(five, "点击五连抽");
    w.btn_o->addAction(ui::ControlEvent::TouchUpInside,
                       [this, super](ui::Control*) { super ? cjzp_o_onclick() : Flzp_o_onclick(); });
    w.btn_w->addAction(ui::ControlEvent::TouchUpInside,
                       [this, super](ui::Control*) { super ? cjzp_w_onclick() : Flzp_w_onclick(); });

    for (ui::View* v : std::initializer_list<ui::View*>{w.wenhao.get(), w.zp_bg.get(), w.zsz_img.get(),
                                                       w.zxyt_zhizhen_bg.get(), w.zxyt_bg.get(), w.zxyt_xiao_bg.get(),
                                                       w.bs_d.get(), w.ysbj_img.get(), w.botome_xx_bj.get()})
        container->addSubview(v);
    // The order of the two buttons differs between the wheels. Their frames do not overlap in any
    // class, so this affects the order of the children but not the look.
    container->addSubview(super ? w.btn_o.get() : w.btn_w.get());
    container->addSubview(super ? w.btn_w.get() : w.btn_o.get());
    w.ysbj_img->addSubview(w.ysbj_key.get());
    w.ysbj_img->addSubview(w.ysbj_key_num_label.get());
    w.botome_xx_bj->addSubview(w.hjxx_label.get());
    // The bar and the box exist once, as members of the pavilion and not of the wheel, so the
    // ordinary wheel ends here.
    if (!super) return;

    // The position varies with the class, but the track stays 160 high in each variant, as
    // kBarTrack requires.
    ui::Rect track{W - 105, 100, 15, 160}, box{W - 150, 200, 80, 80}, energy{W - 177, 160, 160, 15};
    if (small) track = {W - 105, 20, 15, 160}, box = {W - 150, 120, 80, 80}, energy = {W - 177, 85, 160, 15};
    if (wide || widest) track = {W - 125, 100, 15, 160}, box = {W - 165, 200, 80, 80}, energy = {W - 198, 160, 160, 15};
    cjzp_jdtbj = ui::View::create(track);
    cjzp_jdtbj->setBackgroundColor(rgb(255, 203, 220));
    cjzp_jdtbj->layer().cornerRadius = 8;
    // Clipping is what makes the bar work: superLoaded pushes the fill downwards, and the part
    // that leaves the track must disappear.
    cjzp_jdtbj->setClipsToBounds(true);
    // The fill is as high as the track and starts at its top, so the bar looks full until
    // superLoaded sets the real offset.
    cjzp_jdt = ui::View::create({2, 0, 11, kBarTrack});
    cjzp_jdt->setBackgroundColor(rgb(32, 245, 255));
    cjzp_jdt->layer().cornerRadius = 8;
    cjzp_jdt->setClipsToBounds(true);
    cjzp_bx_img = namedImageView(box, "gm_bx_el.png");
    cjzp_bx_img->setUserInteractionEnabled(true);
    cjzp_bx_img->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) { cjzp_bx(); }).get());
    cjzp_bx_hd = namedImageView((wide || widest) ? ui::Rect{50, 20, 15, 15} : ui::Rect{60, 20, 15, 15},
                                "gm_store_red_point.png");
    cjzp_bx_label = styledLabel(energy, sdk_screens::helveticaBold(14), giftbag::kBrown, ui::TextAlignment::Center);
    // The frame is 160 wide and 15 high; the quarter turn makes it stand upright along the bar.
    cjzp_bx_label->setRotation(M_PI / 2);  // reads from top to bottom
    container->addSubview(cjzp_jdtbj.get());
    container->addSubview(cjzp_bx_img.get());
    container->addSubview(cjzp_bx_label.get());
    cjzp_jdtbj->addSubview(cjzp_jdt.get());
    cjzp_bx_img->addSubview(cjzp_bx_hd.get());
}

// --- tabs and closing --------------------------------------------------------------

void ResourcePavilion::zygBtnOnclick() { showTab(1); }
void ResourcePavilion::flzpBtnOnclick() { showTab(2); }
void ResourcePavilion::cjzpBtnOnclick() { showTab(3); }
void ResourcePavilion::zztqBtnOnclick() { showTab(4); }

// Makes one tab current: button pictures and heights, visible container, running countdown, then
// the tab's data. The two arrays must keep the same order as the tab numbers 1 to 4.
void ResourcePavilion::showTab(int32_t tab) {
    // A missing first button means the views have not been built yet, so there is nothing to
    // switch.
    if (tab < 1 || tab > 4 || !zyg_btn) return;
    itemCrity = tab;
    ui::Button* buttons[] = {zyg_btn.get(), zyg_flzp.get(), zyg_cjzp.get(), zyg_zztq.get()};
    ui::View* containers[] = {zyg_view.get(), flzp_view.get(), cjzp_view.get(), zztq_view.get()};
    for (int i = 0; i < 4; ++i) {
        const bool shown = i + 1 == tab;
        ui::Button* b = buttons[i];
        b->setImage(ui::Image::named(shown ? "port_gm_resource_top_button_selected_.png"
                                           : "port_gm_resource_top_button_unselected.png")
                        .get());
        ui::Rect f = b->frame();
        // The horizontal place and the width are kept from the current frame; a selected tab
        // differs by height, 48 against 38.
        b->setFrame({f.x, 0, f.width, shown ? 48.0 : 38.0});
        containers[i]->setHidden(!shown);
    }
    // The countdown belongs to the resource tab. It is not resumed on return; detailLoaded starts
    // a new one from the end time.
    if (tab != 1) stopCountdown();
    if (tab == 3 && zztqcell) {
        zztqcell->isTime = 2;
        zztq_tableview->reloadData();
    }
    // Comes last, when itemCrity and the visible container already agree with the new tab.
    loadShownTab();
}

// Can be called repeatedly and without a running timer. Clearing the pointer matters as well as
// invalidating, since the pointer is what tells whether a countdown runs.
void ResourcePavilion::stopCountdown() {
    if (activeTimer) activeTimer->invalidate();
    activeTimer = nullptr;
}

// Fetches the list of the shown tab again, so a finished order shows up in it. On the turntable
// tabs a notification has no effect.
void ResourcePavilion::creatOrderCallBack() {
    if (itemCrity == 1) getZygData();
    else if (itemCrity == 4) getzztqData();
}

// --- resource tab ------------------------------------------------------------------------

void ResourcePavilion::listLoaded(const ge::Value& data) {
    // A new list invalidates the former selection and detail, so the selection returns to the
    // first row and _hasDetail is cleared before anything is requested.
    zygleftDataArray = dictionaries(field(data, "list"));
    selectedRow = 0;
    _hasDetail = false;
    zyg_btn_isbuy->setEnabled(false);  // until the first activity's detail arrives
    if (zygleftDataArray.empty()) {
        // No offer: nothing to show, buy or count down.
        dropPendingDetail();
        // Empties what the last detail left behind, the order values included, so that no id,
        // goods or amount of a vanished offer remains.
        zygDic.clear();
        zygleftDataInfoArray.clear();
        zygleftDataInfosublistArray.clear();
        zygxq_activity_id = ge::Value();
        zygxq_goods_id.clear();
        zygxq_amount.clear();
        zyg_right_root_title->setText("");
        zyg_right_root_image->setImageURL("");
        if (zyg_right_root_goods_num) zyg_right_root_goods_num->setText("");
        stopCountdown();
        zyg_djs_label->setText("");
        zyg_djs_label->setHidden(true);
        zyg_right_collection->reloadData();
    } else {
        // Row 0 matches the selectedRow set above, so the requested detail and the marked row
        // belong together.
        getZygInfoData(field(ge::Value(zygleftDataArray.front()), "activity_id"), 0);
    }
    // Reloaded for both outcomes, after selectedRow is set, because cellForRow reads it to mark
    // the row.
    zyg_left_tableview->reloadData();
}

void ResourcePavilion::detailLoaded(const ge::Value& data) {
    // A reply that is not a map is stored as an empty one, so the tick can look up its fields
    // without checking the type again.
    zygDic = data.getType() == ge::Value::Type::MAP ? data.asValueMap() : ge::ValueMap();
    // The id is read as a number and written back as decimal text, which gives the order one form
    // whether the reply held a number or a text.
    zygxq_activity_id = ge::Value(decimal(int32Value(field(data, "activity_id"))));
    zygleftDataInfoArray = dictionaries(field(data, "rootlist"));
    // The first rootlist entry is the main goods item. Without one the value stays null,
    // _hasDetail becomes false below, and the first tick disables the button.
    ge::Value main = zygleftDataInfoArray.empty() ? ge::Value() : ge::Value(zygleftDataInfoArray.front());
    storeOrderValues(main);
    zygleftDataInfosublistArray = dictionaries(field(data, "sublist"));
    zyg_right_root_title->setText(shownText(field(main, "goodsname")));
    zyg_right_root_image->setImageURL(shownText(field(main, "icon")));
    zyg_right_collection->reloadData();
    if (zyg_right_root_goods_num) zyg_right_root_goods_num->setText(decimal(int32Value(field(main, "goodsnum"))));
    countdown = std::make_unique<HCCountdown>();
    countdown->destoryTimer();
    // The remaining time is computed from the end time at each detail, so ticks missed while
    // another tab was shown do not add up.
    secondsCountDown = secondsUntil(field(data, "end_time"));
    // The old timer has to go before the new one is made. Two running timers would both lower
    // secondsCountDown, and the time would pass twice as fast.
    stopCountdown();
    _hasDetail = !main.isNull();
    std::weak_ptr<bool> alive = this->alive();
    // If the pavilion is gone, the callback stops the timer through its own argument and does not
    // touch the captured pointer.
    activeTimer = ui::Timer::scheduled(1.0, true, [this, alive](ui::Timer* timer) {
        auto live = alive.lock();
        if (!live || !*live) return timer->invalidate();
        activeCountDownAction();
    });
    // Run once at once, so the label and the button do not wait a second for the first tick. This
    // call already takes off a second: with 60 left, the line starts at 59.
    activeCountDownAction();
}

// One tick: lowers the count, then sets the label and the button from the time left and the pair
// is_buy and is_receive. It also ends the countdown, once time is up or when there are no goods.
void ResourcePavilion::activeCountDownAction() {
    // secondsUntil can return the lowest 64-bit number, and subtracting from that would overflow.
    if (secondsCountDown > INT64_MIN) --secondsCountDown;
    const int64_t s = secondsCountDown;
    const ge::Value detail(zygDic);
    const int32_t b = int32Value(field(detail, "is_buy")), r = int32Value(field(detail, "is_receive"));
    ui::Button* button = zyg_btn_isbuy.get();
    // Tested before the time, so an activity without goods stays closed even if its end time lies
    // ahead. The timer is stopped because further ticks would change nothing.
    if (!_hasDetail) {
        // An activity without goods: nothing to buy or receive.
        button->setEnabled(false);
        zyg_djs_label->setHidden(true);
        stopCountdown();
        return;
    }
    // Tested after the decrement: a count of 1 drops to 0 and takes the path for an offer that has
    // ended.
    if (s > 0) {
        std::string text = resourceCountdownText(s);
        sdk_log::debug("%s", text.c_str());
        zyg_djs_label->setText(text);
        zyg_djs_label->setHidden(false);
        // The label was just made visible and is hidden again for a bought offer, so the countdown
        // stays on view for an offer still to be bought.
        if (b == 1 && r == 1) {
            zyg_djs_label->setHidden(true);
            showReceived(button);
        } else if (b == 1 && r == 0) {
            zyg_djs_label->setHidden(true);
            showReceivable(button, "一键领取");
        } else if (b == 0 && r == 0) {
            showReceivable(button, "购买领取");
        }
        // Any other pair leaves the button as it is (disabled until a
        // detail with a known pair arrives): nothing is sold under "已领取".
        return;
    }
    // Reached on the last tick, as the timer stops here; whatever the button shows now stays until
    // another detail or list arrives.
    zyg_djs_label->setText("");
    zyg_djs_label->setHidden(true);
    stopCountdown();
    // A bought offer can still be received after its end. An unbought one closes, and any other
    // pair leaves the button unchanged.
    if (b == 1 && r == 1) showReceived(button);
    else if (b == 1 && r == 0) showReceivable(button, "一键领取");
    else if (b == 0 && r == 0) showEnded(button);  // not bought and over: nothing to buy
}

void ResourcePavilion::selectActivity(size_t row) {
    // The row was stored in a cell earlier, and the list may have become shorter since then.
    if (row >= zygleftDataArray.size()) return;
    selectedRow = row;
    // From here until detailLoaded runs, the stored detail still belongs to the former activity,
    // so both the flag and the button are switched off before the request.
    _hasDetail = false;
    zyg_btn_isbuy->setEnabled(false);  // until this activity's detail arrives
    // Cells take their marking from selectedRow while being configured, so a reload moves the mark
    // from the old row to the new one.
    zyg_left_tableview->reloadData();
    getZygInfoData(field(ge::Value(zygleftDataArray[row]), "activity_id"), int32_t(row));
}

// --- turntables ----------------------------------------------------------------------------

void ResourcePavilion::cjzp_o_onclick() { drawButton(1, 2); }
void ResourcePavilion::cjzp_w_onclick() { drawButton(5, 2); }

void ResourcePavilion::superLoaded(const ge::Value& data) {
    const int32_t T = int32Value(field(data, "current_target_num"));
    const int32_t P = int32Value(field(data, "total_played_num"));
    // The target stands first: a target of 10 with 4 draws made reads "10 / 4".
    cjzp_bx_label->setText(decimal(T) + " / " + decimal(P));
    // The bar shows P of T draws; a box without a target has nothing to fill.
    double offset = kBarTrack;
    // Without a positive target both defaults stay: the fill is pushed fully out of the track and
    // the box counts as not full.
    bool full = false;
    if (T > 0) {
        full = P >= T;
        // With a target of 10 and 4 draws the offset is 160 - 160 × 4 / 10 = 96, so 64 of 160
        // points remain visible. A negative count is treated as 0, and reaching or passing the
        // target gives offset 0.
        offset = full ? 0 : std::clamp(kBarTrack - kBarTrack * double(std::max(P, 0)) / double(T), 0.0, kBarTrack);
    }
    // The red point is more than decoration: cjzp_bx reads its visibility to decide whether the
    // box may be opened.
    cjzp_bx_hd->setHidden(!full);
    ui::Rect bar = cjzp_jdt->frame();
    // The fill is moved and keeps its height; the clipping track cuts off what lies below its
    // edge.
    cjzp_jdt->setFrame({bar.x, offset, bar.width, bar.height});
}

void ResourcePavilion::cjzp_bx() {
    // There is no separate flag for a full box; the state set by superLoaded is read back from the
    // red point.
    if (cjzp_bx_hd->isHidden()) {
        ui::Toast::show("宝箱能量未满", 1.0);
        return;
    }
    reveiveSuperCumulativeReward();
}

// Sends the claim with the activity id, a play count of 1 and the stored server and role fields;
// the reply arrives in boxClaimed.
void ResourcePavilion::reveiveSuperCumulativeReward() {
    ge::ValueMap parameters{{"activity_id", ge::Value(decimal(cjzp_activity_id))}, {"play_num", ge::Value(1)}};
    addStored(parameters, {"server_id"});
    addStored(parameters, kRoleFields);
    // The cast turns a member pointer of this class into the handler type that send takes.
    send(kBoxClaim, parameters, Kind::Other, static_cast<Handler>(&ResourcePavilion::boxClaimed));
}

void ResourcePavilion::boxClaimed(const ge::Value& data) {
    // The goods are replaced before toPop is called, so the former draw's goods are no longer in
    // the list by then.
    zpDateArray = dictionaries(field(data, "goodslist"));
    toPop(2, false);
    getCjzpData();
}

// The single button has no action of its own, so the alert informs and offers no choice.
void ResourcePavilion::showAlertControllerWithMessage(const std::string& message) {
    auto* alert = platform::AlertController::create("提示", message);
    alert->addAction({"取消", platform::AlertActionStyle::Default, nullptr});
    presentAlert(alert, true);
}

void ResourcePavilion::refuseDraw() { showAlertControllerWithMessage(kTooFewDraws); }

// The argument is ignored: the slots look the same for either value.
PavilionBase::SlotStyle ResourcePavilion::slotStyle(bool) const { return {1.0, ui::Color::white(1), 2.2}; }

ge::RefPtr<PopDialog> ResourcePavilion::makeRewardPop() const { return ui::make<PopDialog>(); }

// --- lists and grids -------------------------------------------------------------------------------

size_t ResourcePavilion::numberOfRows(ui::TableView* table) {
    // One object feeds two tables, so the table's pointer decides which list is meant. An unknown
    // table has no rows.
    if (table == zyg_left_tableview.get()) return zygleftDataArray.size();
    // A privilege row needs an entry in both lists under the same index. With 5 entries in one and
    // 3 in the other, 3 rows are shown.
    if (table == zztq_tableview.get()) return std::min(listdata.size(), mZztqDateArray.size());
    return 0;
}

double ResourcePavilion::heightForRow(ui::TableView* table, size_t) {
    return table == zztq_tableview.get() ? 140 : 100;
}

ge::RefPtr<ui::ReusableCell> ResourcePavilion::cellForRow(ui::TableView* table, size_t row) {
    // Also turns away a table that is neither of the two, as it has 0 rows; the code after the
    // first branch can therefore assume the privilege table.
    if (row >= numberOfRows(table)) return nullptr;
    if (table == zyg_left_tableview.get()) {
        ge::RefPtr<ui::ReusableCell> reused = table->dequeueReusableCell(ZygLeftCell::kReuseIdentifier);
        // The cast relies on the reuse identifier: cells queued under it in this table are made a
        // few lines below with this very type. An empty queue gives null, and a new cell is made.
        ge::RefPtr<ZygLeftCell> cell(static_cast<ZygLeftCell*>(reused.get()));
        if (!cell) cell = ui::make<ZygLeftCell>();
        // Written on each configuration, because a reused cell still carries the row it showed
        // before.
        cell->row = row;
        cell->setMdate(ZygLeftModel::ZygLeftDict(zygleftDataArray[row]));
        // The row chosen last stays marked when cells are made again.
        cell->setSelected(row == selectedRow);
        if (row == selectedRow) cell->zygpson = int32_t(row);
        std::weak_ptr<bool> alive = this->alive();
        // The row is read from the cell at the time of the tap and not captured, so the callback
        // stays right after the cell is reused. The flag covers a tap delivered after the pavilion
        // is gone.
        cell->tapped = [this, alive](ZygLeftCell* tapped) {
            if (auto live = alive.lock(); live && *live) selectActivity(tapped->row);
        };
        return ge::RefPtr<ui::ReusableCell>(cell.get());
    }
    // Same reuse pattern for the privilege rows. A new cell gets the screen width because its
    // contents are placed by it.
    ge::RefPtr<ui::ReusableCell> reused = table->dequeueReusableCell(ZztqCell::kReuseIdentifier);
    ge::RefPtr<ZztqCell> cell(static_cast<ZztqCell*>(reused.get()));
    if (!cell) cell = ui::make<ZztqCell>(sdk_screens::screenWidth());
    configurePrivilegeCell(cell.get(), row);
    return ge::RefPtr<ui::ReusableCell>(cell.get());
}

size_t ResourcePavilion::numberOfItems(ui::CollectionView* grid) {
    // The grid shows the sublist of the current detail; an activity without one gives an empty
    // grid.
    return grid == zyg_right_collection.get() ? zygleftDataInfosublistArray.size() : 0;
}

ge::RefPtr<ui::ReusableCell> ResourcePavilion::cellForItem(ui::CollectionView* grid, size_t item) {
    // Keeps the index below valid if the grid asks for an item after a shorter sublist has
    // replaced the old one.
    if (item >= numberOfItems(grid)) return nullptr;
    ge::RefPtr<ui::ReusableCell> reused = grid->dequeueReusableCell(ZygRigthCellCollectionViewCell::kReuseIdentifier);
    ge::RefPtr<ZygRigthCellCollectionViewCell> cell(static_cast<ZygRigthCellCollectionViewCell*>(reused.get()));
    if (!cell) cell = ui::make<ZygRigthCellCollectionViewCell>();
    cell->setZygRightMode(giftbag::GroupModel::groupModelWithDict(zygleftDataInfosublistArray[item]));
    return ge::RefPtr<ui::ReusableCell>(cell.get());
}

}  // namespace pavilion
