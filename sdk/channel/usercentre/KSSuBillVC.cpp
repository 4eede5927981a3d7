/*
 * Shows one balance's records as a table under a header with two type buttons and, for some kinds,
 * a menu. viewDidLoad picks the titles, the menu entries and the first address from isPtb and
 * isStars. After that a type button or a menu option only changes _url, _menuArr or _flag and
 * triggers a header refresh, and load() turns that state into a page request. The cells read
 * dataSource(), and the sign in front of an amount comes from the selected button, not from the
 * row.
 */
#include "channel/usercentre/KSSuBillVC.h"

#include <algorithm>

#include "channel/core/KSViewHelpers.h"
#include "channel/core/ShareVale.h"
#include "channel/net/KSResponses.h"

namespace ui = platform::ui;

namespace {

const ui::Color kDarkGrey = ui::Color::white(1.0 / 3.0);

}  // namespace

// The labels are kept as plain pointers; they stay valid because the cell holds them as subviews.
KSSuBillCell::KSSuBillCell() : ReusableCell(kIdentifier) {
    setFrame({0, 0, 343, 45});
    auto make = [this](const std::string& id, const ui::Rect& frame) {
        auto label = ui::Label::create(frame);
        label->setAccessibilityId(id);
        addSubview(label.get());
        return label.get();
    };
    extL = make("extL", {10, 4, 220, 20});
    timeL = make("timeL", {10, 24, 220, 18});
    numL = make("numL", {240, 0, 93, 45});
    numL->setTextAlignment(ui::TextAlignment::Right);
}

void KSSuBillCell::setDic(const ge::Value& row) {
    _dic = row;
    timeL->setText(ks_reply::labelText(ks_reply::field(row, "time")));
    extL->setText(ks_reply::labelText(ks_reply::field(row, "remark")));
}

// Reads the amount from the row stored by setDic, so setDic has to run first. A "money" of 50
// shows as "+50" for income and "-50" for spending.
void KSSuBillCell::setIsGet(bool income) {
    _isGet = income;
    numL->setText(std::string(income ? "+" : "-") + ks_reply::labelText(ks_reply::field(_dic, "money")));
}

void KSSuBillVC::buildViews() {
    const double width = view()->bounds().width;
    auto header = ui::View::create({0, 0, width, 90});
    header->setAccessibilityId("bgView");
    header->setBackgroundColor(ui::Color::white(1));
    view()->addSubview(header.get());
    bgView = header.get();
    auto name = ui::Label::create({15, 10, 120, 20});
    name->setAccessibilityId("showL");
    bgView->addSubview(name.get());
    showL = name.get();
    // Both type buttons are width / 2 - 60 wide, so the second starts where the first ends: in a
    // 375-point view they are 127.5 wide and start at 15 and 142.5.
    auto makeType = [this, width](const std::string& id, const std::string& title, double x) {
        auto button = ui::Button::create({x, 50, width / 2 - 60, 30});
        button->setAccessibilityId(id);
        button->setTitle(title);
        button->setTitleColor(kDarkGrey);
        button->addAction(ui::ControlEvent::TouchUpInside,
                          [this](ui::Control* sender) { doTypeBtnClick(static_cast<ui::Button*>(sender)); });
        bgView->addSubview(button.get());
        return button.get();
    };
    oneBtn = makeType("oneBtn", "收入", 15);
    twoBtn = makeType("twoBtn", "支出", width / 2 - 45);
    auto bar = ui::View::create({0, 84, 30, 3});
    bar->setAccessibilityId("indicator");
    bar->setBackgroundColor(ks_color::colorWithHexString("#4988FD"));
    bgView->addSubview(bar.get());
    indicator = bar.get();
    ks_view::setCenterX(indicator, oneBtn->center().x);
}

// Built on first use. The option callbacks read _menuArr each time they run, so replacing the list
// changes the options without building the menu again.
ui::DropdownMenu* KSSuBillVC::menu() {
    if (!_menu) {
        _menu = ui::DropdownMenu::create({view()->bounds().width - 115, 50, 100, 30});
        _menu->setAccessibilityId("menu");
        _menu->setBackgroundColor(ui::Color::clear());
        _menu->setTitle("后台代充");
        _menu->titleButton()->titleLabel()->setFont(ui::Font::boldSystem(12));
        _menu->titleButton()->setTitleColor(kDarkGrey);
        _menu->titleButton()->titleLabel()->setTextAlignment(ui::TextAlignment::Left);
        _menu->titleButton()->setTitleEdgeInsets({0, 15, 0, 0});
        _menu->setArrowImage(sdkImageNamed("ks_tab_autoArrow.png").get(), {15, 15});
        _menu->optionFont = ui::Font::system(12);
        _menu->optionTextColor = kDarkGrey;
        _menu->optionBackgroundColor = ui::Color::white(1);
        _menu->optionSeparatorColor = ui::Color::white(240 / 255.0);
        _menu->optionTextAlignment = ui::TextAlignment::Center;
        _menu->numberOfOptions = [this] { return _menuArr.size(); };
        _menu->heightForOption = [](size_t) { return 30.0; };
        _menu->titleForOption = [this](size_t i) { return i < _menuArr.size() ? _menuArr[i] : std::string(); };
        _menu->didSelectOption = [this](size_t i) {
            // Options count from 0 but "screen" counts them from 1: picking the third option sends
            // 3.
            _flag = long(i) + 1;
            tableViewDidTriggerHeaderRefresh();
        };
    }
    return _menu.get();
}

void KSSuBillVC::viewDidLoad() {
    KSRefreshViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white(250 / 255.0));
    buildViews();
    // isPtb is tested first and wins if both flags are set. Its branch leaves _menuArr empty,
    // which is why no menu is added below.
    if (isPtb) {
        showL->setText("平台币");
        navTitleL()->setText("平台币明细");
        _url = "Userexpand/getptblog";
    } else if (isStars) {
        showL->setText("星币");
        navTitleL()->setText("星币明细");
        _menuArr = {"后台发放", "金币兑换"};
        _url = "Sdkhome/getstarcoinlog";
    } else {
        showL->setText("代金券");
        navTitleL()->setText("代金券明细");
        _menuArr = {"后台代充", "金币兑换", "渠道代充"};
        _url = "Sdkhome/getdjqlog";
    }
    ui::Size title = navTitleL()->intrinsicContentSize();
    navTitleL()->setFrame({0, 0, title.width, title.height});
    // Set before the layout call and the first load, because the bar's position and the sign in
    // each cell depend on it.
    nowBtn = oneBtn;
    if (!_menuArr.empty()) {
        menu()->setTitle(_menuArr.front());
        bgView->addSubview(menu());
    }
    tableView()->setBackgroundColor(ui::Color::clear());
    viewWillLayoutSubviews();
    tableViewDidTriggerHeaderRefresh();
}

// Needs the views from buildViews. The header is 90 high, so the table starts at 95 and takes the
// rest of the height, with 16 points free on both sides.
void KSSuBillVC::viewWillLayoutSubviews() {
    const double top = ks_view::bottom(bgView) + 5;
    tableView()->setFrame({16, top, view()->bounds().width - 32, view()->bounds().height - top});
    // The bar stays under the selected type.
    ks_view::setCenterX(indicator, nowBtn ? nowBtn->center().x : oneBtn->center().x);
}

void KSSuBillVC::doTypeBtnClick(ui::Button* button) {
    // A tap on the type already shown does nothing, so it neither reloads the list nor resets the
    // chosen option.
    if (!button || button == nowBtn) return;
    ks_view::setCenterX(indicator, button->center().x);
    nowBtn = button;
    const bool income = button == oneBtn;
    if (isPtb) {
        if (_menu) _menu->setHidden(true);
        _url = income ? "Userexpand/getptblog" : "Userexpand/payptblog";
    } else if (isStars) {
        // Star coin spending has no sources to choose from: the menu is only hidden and keeps its
        // income entries for the way back.
        menu()->setHidden(!income);
        _url = income ? "Sdkhome/getstarcoinlog" : "Sdkhome/paystarcoinlog";
        if (income) _menuArr = {"后台发放", "金币兑换"};
    } else {
        menu()->setHidden(false);
        _url = income ? "Sdkhome/getdjqlog" : "Sdkhome/paydjqlog";
        _menuArr = income ? std::vector<std::string>{"后台代充", "金币兑换", "渠道代充"}
                          : std::vector<std::string>{"游戏充值", "代理撤回"};
    }
    if (_menu) _menu->hideOptions();
    // The empty list of platform coins is skipped here, so menu() is not called and no menu gets
    // built for them.
    if (!_menuArr.empty()) menu()->setTitle(_menuArr.front());
    // Back to the first option, to match the title just set; an option chosen under the other type
    // would mean a different source here.
    _flag = 1;
    tableViewDidTriggerHeaderRefresh();
}

void KSSuBillVC::tableViewDidTriggerHeaderRefresh() { load(true); }

void KSSuBillVC::tableViewDidTriggerFooterRefresh() { load(false); }

void KSSuBillVC::load(bool first) {
    ShareVale* session = ShareVale::sharedInstance();
    PageRequest request;
    request.path = _url;
    request.parameters = {{"type", ge::Value("ios")}, {"screen", ge::Value(int(_flag))}};
    // A missing user name or app id is left out of the request instead of being sent as an empty
    // text.
    if (ShareVale::Text user = session->userName()) request.parameters["username"] = ge::Value(*user);
    if (ShareVale::Text app = session->appID()) request.parameters["appid"] = ge::Value(*app);
    request.inData = true;
    request.checkStatus = true;
    requestPage(std::move(request), first);
}

size_t KSSuBillVC::numberOfRows(ui::TableView*) { return dataSource().size(); }

double KSSuBillVC::heightForRow(ui::TableView*, size_t) { return 45; }

ge::RefPtr<ui::ReusableCell> KSSuBillVC::cellForRow(ui::TableView* table, size_t row) {
    ge::RefPtr<ui::ReusableCell> cell = table->dequeueReusableCell(KSSuBillCell::kIdentifier);
    if (!cell) cell = ui::make<KSSuBillCell>().get();
    // A row past the end of the data gets the cell as it is. Otherwise setDic comes before
    // setIsGet, which reads the stored row.
    if (auto* bill = dynamic_cast<KSSuBillCell*>(cell.get()); bill && row < dataSource().size()) {
        bill->setDic(dataSource()[row]);
        bill->setIsGet(nowBtn == oneBtn);
    }
    return cell;
}
