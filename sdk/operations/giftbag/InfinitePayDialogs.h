#pragma once
// The infinite-pay store's three dialogs: the confirmation before the start
// countdown ("温馨提示"), the screen on which the player earns more clicks
// (by online time or by recharge, row by row or all at once) and the
// props-received dialog that reports a click window to the server and shows
// what it gave. Each tells the shop through "wxscNotificationname" when the
// store's figures changed ("wxdc": clicks added, "wxdclqdj": props received).
// Replies that arrive after a dialog closed are still handled.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Value.h"
#include "views/Controls.h"
#include "views/TableView.h"
#include "views/ViewController.h"

namespace ui = platform::ui;

namespace giftbag {
constexpr const char* kStoreNotification = "wxscNotificationname";
// Posts the store notification with `object` ("wxdc", "wxdclqdj").
void postStoreNotification(const std::string& object);
}  // namespace giftbag

// --- the countdown confirmation ------------------------------------------------

class CountDownDelegate {
public:
    virtual ~CountDownDelegate() = default;
    virtual void countdownClick(int64_t value) = 0;
};

class CountDownViewController : public ui::ViewController {
public:
    const char* className() const override { return "CountDownViewController"; }
    void viewDidLoad() override;
    // The delegate, used while `alive` holds true (the delegate may go first).
    void setDelegate(CountDownDelegate* delegate, std::weak_ptr<bool> alive);

    // Confirm: the delegate hears countdownClick: 1, then the dialog closes.
    void determineBtnOnclick();
    // Cancel and the close picture only close the dialog.
    void cancelOnclick();
    void chose_item_Image();

    ge::RefPtr<ui::View> root_view;
    ge::RefPtr<ui::ImageView> root_back_img;
    ge::RefPtr<ui::Label> title_label, content_label;
    ge::RefPtr<ui::Button> btn_determine, btn_cancel;
    std::string onclick_id;

private:
    void addView();
    CountDownDelegate* _delegate = nullptr;
    std::weak_ptr<bool> _delegateAlive;
};

// --- earning clicks ----------------------------------------------------------------

// One reward row: 1 claimed, 2 target not met, anything else claimable.
struct WxscAddLinkModel {
    int32_t click = 0, id = 0, num = 0, val = 0;
    std::string title;

    void initWithDict(const ge::ValueMap& dict);
    static WxscAddLinkModel WxscAddLinkDict(const ge::ValueMap& dict);
};

class WxscLinkCell;

class WxscLinkDelegate {
public:
    virtual ~WxscLinkDelegate() = default;
    // `value` is the row's target value, not its index.
    virtual void wxscLinkCell(WxscLinkCell* cell, int64_t value) = 0;
};

class WxscLinkCell : public ui::ReusableCell {
public:
    static constexpr const char* kReuseIdentifier = "mWXLIll";
    explicit WxscLinkCell(double screenWidth);
    const char* kindName() const override { return "WxscLinkCell"; }
    // Shows the row (the record is not kept): caption, target, and a state
    // button that takes taps only while the row can be claimed.
    void setMdate(const WxscAddLinkModel& model);
    void addonlickBtnOnclick();

    WxscLinkDelegate* delegate = nullptr;  // not owned: the dialog outlives its rows
    int32_t val = 0;
    ge::RefPtr<ui::View> root_View;
    ge::RefPtr<ui::Label> title_label;
    ge::RefPtr<ui::Button> onlistutic;
};

class wxdcAddTimeViewController : public ui::ViewController, public ui::TableViewDataSource,
                                  public WxscLinkDelegate {
public:
    const char* className() const override { return "wxdcAddTimeViewController"; }
    void viewDidLoad() override;

    // Tabs: 1 online time, 2 recharge; a tap loads the tab's rows.
    void labelzxhd();
    void labelczhd();
    void getZxhqdata();
    void getczhdData();
    // Claims the row whose target is `value` on tab `tab`.
    void addClicknum(int32_t tab, int64_t value);
    void yjlqOnclick() { getalldata(); }
    void getalldata();
    void chose_item_Image();
    // The online time sent: whole minutes of the SDK's online counter, at
    // least 1.
    static int64_t onlineMinutes(int32_t seconds);

    size_t numberOfRows(ui::TableView* table) override;
    double heightForRow(ui::TableView*, size_t) override { return 40; }
    ge::RefPtr<ui::ReusableCell> cellForRow(ui::TableView* table, size_t row) override;
    void wxscLinkCell(WxscLinkCell* cell, int64_t value) override;

    std::string activity_id;  // set before presenting
    std::string sum_amount;   // the recharge total of the last recharge list
    std::vector<ge::ValueMap> wxdcLinkArray;
    int32_t addOnclick = 1;

    ge::RefPtr<ui::View> root_view, title_zxhd_view, title_czhd_view;
    ge::RefPtr<ui::ImageView> root_back_img;
    ge::RefPtr<ui::Label> title_zxhd_label, title_czgd_label;
    ge::RefPtr<ui::TableView> mTableview;
    ge::RefPtr<ui::Button> onBtn;

private:
    void addview();
    ge::ValueMap baseParameters() const;
    void loadList(const char* path, const char* key, bool recharge);
    void claim(const char* path, const ge::ValueMap& parameters);
};

// --- props received ----------------------------------------------------------------

class GetPropsViewController : public ui::ViewController {
public:
    const char* className() const override { return "GetPropsViewController"; }
    void viewDidLoad() override;
    void getData();
    void close();

    std::string activity_id, click_id, click_num;  // set before presenting
    ge::RefPtr<ui::View> root_view;
    ge::RefPtr<ui::ImageView> root_back_img;
    ge::RefPtr<ui::Label> display_goods_num;
};
