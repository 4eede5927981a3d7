/*
 * Lays out a landscape screen whose four tabs share one spot: resource offers, the welfare
 * turntable, the super turntable and sponsor privileges. viewDidLoad builds all four once and
 * requests only the resource list; after that showTab swaps the containers and asks for the chosen
 * tab's data. On the resource tab listLoaded fills the grid and requests the first offer's detail,
 * and detailLoaded then fills the right panel and decides the state of the buy button; choosing
 * another offer joins that path at the detail request. selectedItem, _hasDetail and the buy
 * button's enabled state change together, so that the button does not act on an offer whose detail
 * has yet to come.
 */
#include "operations/pavilion/ResourcePavilionView.h"

#include <algorithm>

#include "foundation/SdkLog.h"
#include "operations/giftbag/GiftBagModels.h"
#include "operations/giftbag/LandscapeGiftDialogs.h"
#include "operations/giftbag/ShopViews.h"
#include "operations/pavilion/PavilionText.h"
#include "operations/widgets/SdkPresentation.h"
#include "views/Gestures.h"
#include "views/Layout.h"
#include "views/Toast.h"

using giftbag::dictionaries;
using giftbag::field;
using giftbag::int32Value;
using giftbag::shownText;

namespace pavilion {

namespace {

// The file names read the other way round from their use: the shown tab takes the picture named
// "unselected" and the other three take the one named "selected". setTabLook is the one place that
// chooses between them.
constexpr const char* kShownTab = "gm_resource_page_button_unselected.png";
constexpr const char* kOtherTab = "gm_resource_page_button_selected.png";
constexpr const char* kTooFewDraws = "抽奖次数不足！";
const ui::Color kOtherTabTitle{0.4, 0.6, 0.6, 1};

// Puts a picture behind the subviews of a plain view through its layer. Clipping cuts off whatever
// reaches past the view's edges, such as the left 12 points of each turntable, which buildWheel
// places at -12.
void showBundlePicture(ui::View* view, const char* name) {
    view->layer().contents = ui::Image::named(name);
    view->setClipsToBounds(true);
}

// Returns a label without a frame, so each caller has to constrain it. With the text left out it
// starts empty and is filled when a reply arrives.
ge::RefPtr<ui::Label> label(const ui::Font& font, const ui::Color& colour, ui::TextAlignment alignment,
                            const std::string& text = std::string()) {
    auto made = ui::Label::create();
    made->setFont(font);
    made->setTextColor(colour);
    made->setTextAlignment(alignment);
    made->setText(text);
    return made;
}

// The frame may be left out where constraints give the place and size; only the turntable pictures
// in buildWheel pass one.
ge::RefPtr<ui::ImageView> namedImage(const char* name, const ui::Rect& frame = {}) {
    auto view = ui::ImageView::create(ui::Image::named(name).get());
    view->setFrame(frame);
    return view;
}

ge::RefPtr<ui::Button> brownButton(const char* title) {
    auto button = ui::Button::create();
    button->setTitle(title);
    button->titleLabel()->setFont(sdk_screens::helveticaBold(12));
    button->setImage(ui::Image::named("gm_resource_button_bg.png").get());
    button->setTitleColor(giftbag::kBrown);
    return button;
}

// Picture and title colour are set together for both states, so calling it on all four tabs
// restores the three that are not shown without knowing which one was shown before.
void setTabLook(ui::Button* button, bool shown) {
    button->setImage(ui::Image::named(shown ? kShownTab : kOtherTab).get());
    button->setTitleColor(shown ? ui::Color::black() : kOtherTabTitle);
}

// "name*count " per goods record.
std::string goodsLine(const std::vector<ge::ValueMap>& goods) {
    // An empty list gives an empty string. Records A with 2 and B with 1 give "A*2 B*1 ", trailing
    // space included.
    std::string line;
    for (const ge::ValueMap& record : goods) {
        const ge::Value entry(record);
        line += shownText(field(entry, "goodsname")) + "*" + shownText(field(entry, "goodsnum")) + " ";
    }
    return line;
}

}  // namespace

// --- building ----------------------------------------------------------------------

void ResourcePavilionView::viewDidLoad() {
    const double W = sdk_screens::screenWidth(), H = sdk_screens::screenHeight();
    ui::View* root = view();
    root->setFrame({0, 0, W, H});

    // The views are all created before any is constrained, because constraints below refer to
    // their siblings: title_vip_jy hangs on ZygBtn, and title_zyg_zp_num on title_vip_jy.
    rootView = ui::View::create();
    rootViewImg = ui::View::create();
    rootColse = namedImage("gm_resource_reward_close.png");
    const char* titles[] = {"资源阁", "福利转盘", "超级转盘", "赞助特权"};
    ge::RefPtr<ui::Button>* tabs[] = {&ZygBtn, &FlzpBtn, &CjzpBtn, &ZztqpBtn};
    for (int i = 0; i < 4; ++i) {
        *tabs[i] = ui::Button::create();
        (*tabs[i])->setTitle(titles[i]);
        (*tabs[i])->titleLabel()->setFont(sdk_screens::helveticaBold(15));
        setTabLook(tabs[i]->get(), i == 0);
    }
    // Plain views: a control here would take every touch of its tab (a
    // control is hit as a whole), and a touch between the tab's views has
    // nothing to do either way.
    rootZygView = ui::View::create();
    rootFlzpView = ui::View::create();
    rootCjzpView = ui::View::create();
    rootZztqView = ui::View::create();
    title_vip_jy = label(sdk_screens::helveticaBold(12), ui::Color::black(), ui::TextAlignment::Natural);
    title_zyg_zp_num = label(sdk_screens::helveticaBold(12), ui::Color::red(), ui::TextAlignment::Natural);
    const auto& windows = ui::Application::shared().windows();
    window = windows.empty() ? nullptr : windows.back().get();
    sdk_log::debug("resource pavilion (landscape): %g x %g", W, H);
    showBundlePicture(rootViewImg.get(), "gm_resource_bg.png");

    root->addSubview(rootView.get());
    for (ui::View* v : std::initializer_list<ui::View*>{
             rootViewImg.get(), rootColse.get(), ZygBtn.get(), FlzpBtn.get(), CjzpBtn.get(), ZztqpBtn.get(),
             rootZygView.get(), rootFlzpView.get(), rootCjzpView.get(), rootZztqView.get(), title_zyg_zp_num.get(),
             title_vip_jy.get()})
        rootView->addSubview(v);

    // A width of exactly 667 still counts as narrow and gets margins of 20 and 50; 668 already
    // gets 100 and 80.
    const bool wide = W > 667;
    ui::constrain(rootView.get()).size(W - W / 3, H).left(root, wide ? 100 : 20).right(root, wide ? -80 : -50);
    ui::constrain(rootViewImg.get()).size(W - W / 3, H).left(rootView.get(), 10).right(rootView.get()).top(rootView.get(), 20);
    ui::constrain(rootColse.get()).size(45, 45).right(rootView.get(), -30).top(rootView.get(), 30);
    ui::constrain(ZygBtn.get()).size(120, 55).top(rootView.get(), 90);
    title_zyg_zp_num->setHidden(false);
    ui::constrain(FlzpBtn.get()).size(120, 55).top(rootView.get(), 150);
    ui::constrain(CjzpBtn.get()).size(120, 55).top(rootView.get(), 210);
    ui::constrain(ZztqpBtn.get()).size(120, 55).top(rootView.get(), 270);
    ui::constrain(title_vip_jy.get())
        .widthOf(rootView.get())
        .add({ui::Anchor::Left, ZygBtn.get(), ui::Anchor::Right, 1, -10})
        .add({ui::Anchor::Bottom, ZygBtn.get(), ui::Anchor::Top, 1, -5})
        .height(15);
    ui::constrain(title_zyg_zp_num.get())
        .widthOf(rootView.get())
        .add({ui::Anchor::Left, ZygBtn.get(), ui::Anchor::Right, 1, -3})
        .topBelow(title_vip_jy.get(), 10)
        .height(15);
    // All four containers get the same place, so exactly one may be visible at a time; the
    // setHidden calls below and showTab keep to that.
    for (ui::View* container : {rootZygView.get(), rootFlzpView.get(), rootCjzpView.get(), rootZztqView.get()}) {
        ui::constrain(container)
            .size(W, H)
            .left(rootViewImg.get(), 110)
            .top(rootViewImg.get(), 90)
            .right(rootView.get(), -85)
            .bottom(rootView.get(), -15);
    }

    // The starting state is set by hand to match what showTab(1) leaves behind. showTab itself
    // would also send the request, which has to wait until initZygView has made the views its
    // reply fills.
    itemCrity = 1;
    rootZygView->setHidden(false);
    rootFlzpView->setHidden(true);
    rootCjzpView->setHidden(true);
    rootZztqView->setHidden(true);
    rootColse->setUserInteractionEnabled(true);
    // The close picture is an image view and not a button, so its tap comes through a recognizer
    // instead of a control action.
    rootColse->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) { choseImage(); }).get());

    initZygView();
    initFlzpView();
    isButtonOnliction();
    // Must follow initZygView: listLoaded uses the buy button, the info labels and the grid
    // without checking them for null. The turntables and the privileges are requested only when
    // their tabs are tapped.
    getZygData();
    initCjzpView();
    initZztView();
    root->layoutIfNeeded();
}

void ResourcePavilionView::isButtonOnliction() {
    ZygBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { ZygBtn_onclick(); });
    FlzpBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { FlzpBtn_onclick(); });
    CjzpBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { CjzpBtn_onclick(); });
    ZztqpBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { ZztqpBtn_onclick(); });
}

// Builds two columns: the grid of offers with the buy button beneath it on the left, and the
// chosen offer's picture and texts on the right. Despite its name, ZygrightCollection is the grid
// in the left column.
void ResourcePavilionView::initZygView() {
    const double W = sdk_screens::screenWidth(), H = sdk_screens::screenHeight();
    const ui::Font captionFont = sdk_screens::helveticaBold(14), lineFont = sdk_screens::helveticaBold(10);
    ZygleftView = ui::View::create();
    ZygrightView = ui::View::create();
    ZygBtnPay = brownButton("购买");
    ZygBtnPay->setEnabled(false);  // until the selected activity's detail arrives
    zyg_info_title = label(captionFont, giftbag::kBrown, ui::TextAlignment::Center);
    zyg_info_img = ui::RemoteImageView::create();
    zyg_info_mrlq = label(captionFont, ui::Color::red(), ui::TextAlignment::Center, "每日领取");
    zyg_info_ljlq = label(captionFont, ui::Color::red(), ui::TextAlignment::Center, "立即领取");
    zyg_info_ljlq_info = label(lineFont, giftbag::kBrown, ui::TextAlignment::Left);
    zyg_info_mrlq_info = label(lineFont, giftbag::kBrown, ui::TextAlignment::Left);
    // Zero lifts the line limit. goodsLine puts every daily goods record into one string, which
    // can need several lines within the 40 points of height given below.
    zyg_info_mrlq_info->setNumberOfLines(0);
    showBundlePicture(rootZygView.get(), "gm_resource_cjzp_bg.png");
    title_zyg_zp_num->setHidden(false);

    ui::FlowLayout grid;
    grid.scrollDirection = ui::ScrollDirection::Vertical;
    grid.minimumLineSpacing = 5;
    grid.minimumInteritemSpacing = 0;
    grid.insetTop = grid.insetLeft = grid.insetBottom = grid.insetRight = 5;
    // Two cells fill a row exactly: insets of 5 on both sides plus twice 95 make the grid's width
    // of 200. A wider cell, a larger inset or any spacing between items would drop the grid to one
    // column.
    grid.itemSize = {95, 95};
    rootZygView->addSubview(ZygleftView.get());
    rootZygView->addSubview(ZygrightView.get());
    ZygleftView->addSubview(ZygBtnPay.get());
    for (ui::View* v : std::initializer_list<ui::View*>{zyg_info_title.get(), zyg_info_img.get(), zyg_info_mrlq.get(),
                                                       zyg_info_ljlq.get(), zyg_info_ljlq_info.get(),
                                                       zyg_info_mrlq_info.get()})
        ZygrightView->addSubview(v);
    // The grid has no vertical constraint: it stands at the top of its
    // column, ending 40 points above the buy button's bottom margin.
    ZygrightCollection = ui::CollectionView::create({25, 0, W - 45, H - 340});
    ZygrightCollection->setLayout(grid);
    ZygrightCollection->setDataSource(this);
    ZygleftView->addSubview(ZygrightCollection.get());

    ui::View* panel = rootZygView.get();
    ui::constrain(ZygleftView.get()).width(200).heightOf(panel).left(panel);
    ui::constrain(ZygrightView.get()).top(panel).right(panel).leftAfter(ZygleftView.get(), 0).bottom(panel);
    ui::constrain(ZygrightCollection.get()).width(200).heightOf(panel, 1, -40).left(panel);
    ui::View* column = ZygleftView.get();
    ui::View* right = ZygrightView.get();
    ui::constrain(ZygBtnPay.get()).width(200).height(35).bottom(column, -5).left(column, 5).right(column, -5);
    ui::constrain(zyg_info_title.get()).top(right, 16).height(15).left(right, 60).right(right, -40);
    // The distance is taken from the title's top edge, not its bottom: with a title 15 high, 36
    // leaves a gap of 21 points above the picture.
    ui::constrain(zyg_info_img.get())
        .top(zyg_info_title.get(), 36)
        .height(45)
        .width(65)
        .left(right, 70)
        .right(right, -50);
    // The four texts hang on one another below the picture: caption, its line, second caption, its
    // line. Measured from the picture's bottom they start at 40, 57, 77 and 94, so changing one
    // height or gap moves all that follow.
    ui::constrain(zyg_info_ljlq.get()).topBelow(zyg_info_img.get(), 40).height(15).left(right).right(right, -40);
    ui::constrain(zyg_info_mrlq.get()).topBelow(zyg_info_ljlq_info.get(), 5).height(15).left(right).right(right, -40);
    ui::constrain(zyg_info_ljlq_info.get()).topBelow(zyg_info_ljlq.get(), 2).height(15).left(right, 27).right(right, -20);
    ui::constrain(zyg_info_mrlq_info.get()).topBelow(zyg_info_mrlq.get(), 2).height(40).left(right, 27).right(right, -10);

    ZygBtnPay->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { zyglqOnclick(); });
    ZygrightCollection->setBackgroundColor(ui::Color::clear());
    showBundlePicture(ZygrightView.get(), "port_gm_resource_zyg_item_bg.png");
    sdk_log::debug("resource tab width %g", rootZygView->frame().width);
}

// Both turntables come from the same builder and differ only by the flag, so a change in
// buildWheel reaches both tabs.
void ResourcePavilionView::initFlzpView() { buildWheel(flzp, rootFlzpView.get(), false); }
void ResourcePavilionView::initCjzpView() { buildWheel(cjzp, rootCjzpView.get(), true); }

// Builds one turntable into its container: the disc on the left, and on the right, from top to
// bottom, the key count, the text panel and the two draw buttons. The flag picks the pictures, the
// sizes and which handlers the taps call.
void ResourcePavilionView::buildWheel(Wheel& w, ui::View* container, bool super) {
    showBundlePicture(container, "gm_resource_cjzp_bg.png");
    // The disc's size is fixed by its constraints; its frame starts at it so
    // that prizes written before the first layout are placed alike.
    const double picture = super ? 250 : 280, disc = super ? 250 : 270;
    w.zp_bg = namedImage(super ? "gm_resource_super_lottery_bg.png" : "gm_resource_lottery_bg.png",
                         {0, 0, picture, picture});
    w.bs_d = namedImage("zp_flzpd.png", {0, 0, disc, disc});
    w.wenhao = namedImage("wenhao.png");
    w.ysbj_img = namedImage("gm_resource_key_bg.png");
    w.ysbj_key = namedImage("gm_resource_key.png");
    w.ysbj_key_num_label = label(sdk_screens::helveticaBold(15), giftbag::kBrown, ui::TextAlignment::Center, "0");
    w.botome_xx_bj = namedImage("gm_resource_item_bg.png");
    w.btn_w = brownButton("五连抽");
    w.btn_o = brownButton("单抽");
    w.hjxx_label = label(sdk_screens::helveticaBold(8), giftbag::kBrown, ui::TextAlignment::Natural);
    w.hjxx_label->setNumberOfLines(0);

    // The order of adding is the stacking order. The question mark lies in the container's corner,
    // over the disc, and has to come after it to be seen and tapped; the text panel likewise
    // covers the lower edge of the key strip.
    container->addSubview(w.zp_bg.get());
    container->addSubview(w.bs_d.get());
    container->addSubview(w.wenhao.get());
    container->addSubview(w.ysbj_img.get());
    w.ysbj_img->addSubview(w.ysbj_key.get());
    w.ysbj_img->addSubview(w.ysbj_key_num_label.get());
    container->addSubview(w.botome_xx_bj.get());
    container->addSubview(w.btn_w.get());
    container->addSubview(w.btn_o.get());
    w.botome_xx_bj->addSubview(w.hjxx_label.get());

    const double top = super ? 0 : -15;
    ui::constrain(w.zp_bg.get()).size(picture, picture).top(container, top).left(container, -12);
    // Picture and disc share their top-left corner, not their centre. On the welfare turntable,
    // with sizes 280 and 270, the disc's centre therefore lies 5 points left of and above the
    // picture's; on the super one both are 250 and the centres meet.
    ui::constrain(w.bs_d.get()).size(disc, disc).top(container, top).left(container, -12);
    // The question mark has no place of its own: it keeps the container's
    // top-left corner.
    ui::constrain(w.wenhao.get()).size(30, 30);
    // The strip starts 24 points inside the picture's right edge. That edge is at 268 for the
    // welfare turntable (280 - 12) and at 238 for the super one, so the strip starts at 244 or
    // 214.
    ui::constrain(w.ysbj_img.get()).top(container, 4).leftAfter(w.zp_bg.get(), -24).height(40).right(container, -4);
    ui::constrain(w.ysbj_key.get()).size(30, 30).top(w.ysbj_img.get(), 5).left(w.ysbj_img.get(), 10);
    ui::constrain(w.ysbj_key_num_label.get())
        .top(container, 15)
        .leftAfter(w.ysbj_key.get(), 5)
        .height(15)
        .right(container, -4);
    // The panel has no height of its own: it stretches between the key strip and the single-draw
    // button. The strip ends at 44, so the panel starts at 24. In a container 300 high the buttons
    // span 258 to 298 and 216 to 256, and the panel ends at 218, so a change of container height
    // is taken up by the panel alone.
    ui::constrain(w.botome_xx_bj.get())
        .add({ui::Anchor::Bottom, w.btn_o.get(), ui::Anchor::Top, 1, 2})
        .right(container, 10)
        .topBelow(w.ysbj_img.get(), -20)
        .leftAfter(w.zp_bg.get(), -34);
    // The key is 30 wide, so -30 from its right edge lines the button up with the key's left edge.
    // The five-draw button below does the same.
    ui::constrain(w.btn_o.get())
        .add({ui::Anchor::Bottom, w.btn_w.get(), ui::Anchor::Top, 1, -2})
        .leftAfter(w.ysbj_key.get(), -30)
        .height(40)
        .right(container, -4);
    ui::constrain(w.btn_w.get())
        .bottom(container, -2)
        .leftAfter(w.ysbj_key.get(), -30)
        .height(40)
        .right(container, -4);
    ui::constrain(w.hjxx_label.get())
        .top(w.botome_xx_bj.get(), 18)
        .left(w.botome_xx_bj.get(), 25)
        .right(w.botome_xx_bj.get(), -15)
        .bottom(w.botome_xx_bj.get(), -10);

    w.wenhao->setUserInteractionEnabled(true);
    // The flag is captured by value because these handlers run long after buildWheel has returned.
    w.btn_o->addAction(ui::ControlEvent::TouchUpInside,
                       [this, super](ui::Control*) { super ? cjzp_d_lc_onclick() : Flzp_o_onclick(); });
    w.btn_w->addAction(ui::ControlEvent::TouchUpInside,
                       [this, super](ui::Control*) { super ? cjzp_w_lc_onclick() : Flzp_w_onclick(); });
    w.wenhao->addGestureRecognizer(ui::TapGestureRecognizer::create([this, super](ui::GestureRecognizer*) {
                                       super ? cjzp_wenhao() : flzp_wenhao();
                                   }).get());
}

void ResourcePavilionView::initZztView() {
    zztq_tableview = ui::TableView::create();
    rootZztqView->addSubview(zztq_tableview.get());
    ui::constrain(zztq_tableview.get()).widthOf(rootZztqView.get()).heightOf(rootZztqView.get());
    zztq_tableview->setBackgroundColor(ui::Color::clear());
    zztq_tableview->setDataSource(this);
}

// --- tabs -----------------------------------------------------------------------------

void ResourcePavilionView::ZygBtn_onclick() { showTab(1); }
void ResourcePavilionView::FlzpBtn_onclick() { showTab(2); }
void ResourcePavilionView::CjzpBtn_onclick() { showTab(3); }
void ResourcePavilionView::ZztqpBtn_onclick() { showTab(4); }

// Every tap on a tab goes through here. There is no shortcut for the tab already shown, so tapping
// it again requests its data again; on the resource tab the new list also moves the selection back
// to the first offer.
void ResourcePavilionView::showTab(int32_t tab) {
    // ZygBtn is the first tab button made, so a null here means that viewDidLoad has not built the
    // screen yet and there is nothing to switch.
    if (tab < 1 || tab > 4 || !ZygBtn) return;
    ui::Button* buttons[] = {ZygBtn.get(), FlzpBtn.get(), CjzpBtn.get(), ZztqpBtn.get()};
    ui::View* containers[] = {rootZygView.get(), rootFlzpView.get(), rootCjzpView.get(), rootZztqView.get()};
    for (int i = 0; i < 4; ++i) setTabLook(buttons[i], i + 1 == tab);
    // Tabs 1 to 3 store their number before the request is sent. Going from tab 2 to tab 4,
    // getzztqData is still called with itemCrity at 2, and 4 is stored only afterwards.
    if (tab != 4) itemCrity = tab;
    for (int i = 0; i < 4; ++i) containers[i]->setHidden(i + 1 != tab);
    title_zyg_zp_num->setHidden(tab != 1);
    switch (tab) {
        case 1: getZygData(); break;
        case 2: getflzpData(); break;
        case 3: getCjzpData(); break;
        default:
            getzztqData();
            itemCrity = 4;  // after the request: its reply sees tab 4
            break;
    }
}

// --- resource tab -----------------------------------------------------------------------

void ResourcePavilionView::listLoaded(const ge::Value& data) {
    zygleftDataArray = dictionaries(field(data, "list"));
    sdk_log::debug("resource activities: %zu", zygleftDataArray.size());
    // The selection is reset before reloadData, because cellForItem compares each item with
    // selectedItem to draw its mark.
    selectedItem = 0;
    _hasDetail = false;
    ZygBtnPay->setEnabled(false);  // until the first activity's detail arrives
    if (zygleftDataArray.empty()) {
        // No offer: nothing to show or buy.
        dropPendingDetail();
        // Everything kept from an earlier offer goes at once: records, activity id, order values,
        // texts and picture. If any stayed, the screen or a later order could still refer to an
        // offer that is no longer listed.
        zygDic.clear();
        zygleftDataInfoArray.clear();
        zygRightDataInfoArray.clear();
        zygxq_activity_id = ge::Value();
        storeOrderValues(ge::Value());
        ZygBtnPay->setTitle("购买");
        for (ui::Label* text : {title_vip_jy.get(), zyg_info_title.get(), zyg_info_ljlq_info.get(),
                                zyg_info_mrlq_info.get(), title_zyg_zp_num.get()})
            text->setText("");
        zyg_info_img->setImageURL("");
        ZygrightCollection->reloadData();
        return;
    }
    // front() needs at least one record, which the return above ensures. A price of 6 makes the
    // button read "6元购买".
    const ge::Value first(zygleftDataArray.front());
    ZygBtnPay->setTitle(shownText(field(first, "price")) + "元购买");
    ZygrightCollection->reloadData();
    // Passes item 0, the same item that selectedItem was set to above.
    getZygInfoData(field(first, "activity_id"), 0);
}

// Fills the right panel from one offer's detail. The first record of rootlist is the main goods,
// and sublist holds the goods received daily. Without a main record the order values are stored
// from a null value and the button ends up disabled.
void ResourcePavilionView::detailLoaded(const ge::Value& data) {
    // Data that is not a map leaves an empty map, so nothing of the previous offer stays in
    // zygDic.
    zygDic = data.getType() == ge::Value::Type::MAP ? data.asValueMap() : ge::ValueMap();
    zygleftDataInfoArray = dictionaries(field(data, "rootlist"));
    zygRightDataInfoArray = dictionaries(field(data, "sublist"));
    const ge::Value main = zygleftDataInfoArray.empty() ? ge::Value() : ge::Value(zygleftDataInfoArray.front());
    title_vip_jy->setText(shownText(field(data, "activity_intro")));
    zyg_info_title->setText(shownText(field(main, "title")));
    zyg_info_ljlq_info->setText(main.isNull() ? std::string()
                                              : shownText(field(main, "title")) + "*" +
                                                    shownText(field(main, "goodsnum")) + " ");
    // The id is taken from requestedActivityId() and not read from the data, unlike the other
    // values here.
    zygxq_activity_id = requestedActivityId();
    storeOrderValues(main);
    zyg_info_img->setImageURL(shownText(field(main, "icon")));
    zyg_info_mrlq_info->setText(goodsLine(zygRightDataInfoArray));
    _hasDetail = !main.isNull();
    const int32_t b = int32Value(field(data, "is_buy")), r = int32Value(field(data, "is_receive"));
    ui::Button* button = ZygBtnPay.get();
    // An offer whose end has passed (or that names no end) is not sold.
    const bool over = secondsUntil(field(data, "end_time")) <= 0;
    // The order of the tests matters. The end time counts only for an offer not yet bought: is_buy
    // 1 with is_receive 0 can still be received after the end, while 0 with 0 shows as ended once
    // the time is up and as on sale before that.
    if (!_hasDetail) button->setEnabled(false);  // an activity without goods: nothing to buy
    else if (b == 1 && r == 1) showReceived(button);
    else if (b == 1 && r == 0) showReceivable(button, "一键领取");
    else if (b == 0 && r == 0 && over) showEnded(button);
    else if (b == 0 && r == 0) showReceivable(button, "购买领取");
    // Any other pair leaves the button as it is.
    title_zyg_zp_num->setText("领取后，每日福利转盘次数*" + shownText(field(data, "turntable_num")) + " ");
}

// Choosing an offer disables the button at once, but the texts of the previous offer stay until
// detailLoaded replaces them.
void ResourcePavilionView::didHighlightItem(ui::CollectionView* grid, size_t item) {
    // The item is checked against the current list, since it is used below as an index into
    // zygleftDataArray.
    if (grid != ZygrightCollection.get() || item >= zygleftDataArray.size()) return;
    selectedItem = item;
    _hasDetail = false;
    ZygBtnPay->setEnabled(false);  // until this activity's detail arrives
    markSelected();
    getZygInfoData(field(ge::Value(zygleftDataArray[item]), "activity_id"), int32_t(item));
}

void ResourcePavilionView::markSelected() {
    // Updates the cells in place, without reloading the grid. An item for which the grid returns
    // no cell is skipped, as the cast of null gives null; it gets its mark in the data source's
    // cellForItem when it is next handed out.
    for (size_t i = 0; i < ZygrightCollection->itemCount(); ++i)
        if (auto* cell = dynamic_cast<ZyglandesLeftCell*>(ZygrightCollection->cellForItem(i)))
            cell->setSelected(i == selectedItem);
}

// --- turntables --------------------------------------------------------------------------

void ResourcePavilionView::cjzp_d_lc_onclick() { drawButton(1, 2); }
// The five-draw button passes 5 and the single-draw button above passes 1; the second argument is
// 2 for both, as both belong to the super turntable.
void ResourcePavilionView::cjzp_w_lc_onclick() { drawButton(5, 2); }

void ResourcePavilionView::refuseDraw() { ui::Toast::show(kTooFewDraws, 1.0); }

PavilionBase::SlotStyle ResourcePavilionView::slotStyle(bool super) const {
    return {super ? 1.02 : 0.97, giftbag::kBrown, 2.0};
}

// The new reference takes hold of the dialog while the temporary from ui::make still owns it, so
// the dialog outlives the statement. cellForRow changes its cell's type in the same way.
ge::RefPtr<PopDialog> ResourcePavilionView::makeRewardPop() const {
    return ge::RefPtr<PopDialog>(ui::make<PopLandesDialog>().get());
}

// --- lists and grids -----------------------------------------------------------------------

size_t ResourcePavilionView::numberOfRows(ui::TableView* table) {
    // A row needs an entry in both arrays, so the shorter one sets the count: 5 and 3 give 3 rows.
    // Any other table gets none.
    return table == zztq_tableview.get() ? std::min(listdata.size(), mZztqDateArray.size()) : 0;
}

// The cell's root_view is 135 high, which leaves 5 points between rows. The two numbers should
// change together.
double ResourcePavilionView::heightForRow(ui::TableView*, size_t) { return 140; }

ge::RefPtr<ui::ReusableCell> ResourcePavilionView::cellForRow(ui::TableView* table, size_t row) {
    // numberOfRows gives 0 for a foreign table, so this one test turns away both a wrong table and
    // a row past the end.
    if (row >= numberOfRows(table)) return nullptr;
    ge::RefPtr<ui::ReusableCell> reused = table->dequeueReusableCell(ZztqCell::kReuseIdentifier);
    ge::RefPtr<ZztqCell> cell(dynamic_cast<ZztqCell*>(reused.get()));
    // The queue is empty at first, and the cast of null gives null, so a new landscape cell is
    // made here; later calls can get one back to fill again.
    if (!cell) cell = ge::RefPtr<ZztqCell>(ui::make<ZztqLandsCell>(sdk_screens::screenWidth(), table->frame().width).get());
    configurePrivilegeCell(cell.get(), row);
    // Made again for every row handed out, reused cells included.
    cell->root_view->constraints().clear();
    ui::constrain(cell->root_view.get()).widthOf(rootZztqView.get()).height(135);
    // Without the clearing, each reuse would add another set of constraints on top of the old
    // ones.
    cell->btn_isbug->constraints().clear();
    ui::constrain(cell->btn_isbug.get())
        .size(120, 40)
        .top(cell->btn_isbug->superview(), 47)
        .right(cell->root_view.get(), -10);
    return ge::RefPtr<ui::ReusableCell>(cell.get());
}

size_t ResourcePavilionView::numberOfItems(ui::CollectionView* grid) {
    return grid == ZygrightCollection.get() ? zygleftDataArray.size() : 0;
}

ge::RefPtr<ui::ReusableCell> ResourcePavilionView::cellForItem(ui::CollectionView* grid, size_t item) {
    if (item >= numberOfItems(grid)) return nullptr;
    ge::RefPtr<ui::ReusableCell> reused = grid->dequeueReusableCell(ZyglandesLeftCell::kReuseIdentifier);
    ge::RefPtr<ZyglandesLeftCell> cell(dynamic_cast<ZyglandesLeftCell*>(reused.get()));
    if (!cell) cell = ui::make<ZyglandesLeftCell>();
    cell->setZyglbmodel(giftbag::GroupModel::groupModelWithDict(zygleftDataArray[item]));
    // Set for unselected items too, because a reused cell may still carry the mark of the item it
    // showed before.
    cell->setSelected(item == selectedItem);
    return ge::RefPtr<ui::ReusableCell>(cell.get());
}

}  // namespace pavilion
