#pragma once
// The portrait gift-bag shop: four tabs (timed gifts with three item picks
// per gift, sponsor gifts, purchase-limited gifts and the infinite-pay
// store) loaded from the SDK server, free-gift claims, and orders through
// the gift-order service. Replies and payment results are applied on the
// main queue; a reply for a tab that is no longer shown is dropped, and the
// shop's observers go with it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Value.h"
#include "operations/giftbag/GiftBagModels.h"
#include "operations/giftbag/GiftDialogs.h"
#include "operations/giftbag/GroupCell.h"
#include "operations/giftbag/InfinitePayDialogs.h"
#include "operations/giftbag/ShopGridCells.h"
#include "operations/giftbag/XglbCells.h"
#include "views/TableView.h"
#include "views/Controls.h"
#include "views/InFlight.h"
#include "views/ViewController.h"

namespace platform {
struct Notification;
}
namespace platform::ui {
class Timer;
}
class HWProgressView;

namespace ui = platform::ui;

class DiscountGiftBag : public ui::ViewController, public ui::TableViewDataSource, public ui::CollectionViewDataSource,
                        public GroupCellDelegate, public XglbCellTableViewCellDelegate,
                        public XslbAdditemPopViewDelegate, public PopDialogDelegate, public CountDownDelegate {
public:
    // The placeholder text of an empty timed-gift slot.
    static constexpr const char* kEmptySlot = "道具";

    DiscountGiftBag();
    ~DiscountGiftBag() override;
    const char* className() const override { return "DiscountGiftBag"; }
    void viewDidLoad() override;
    // A shop that leaves the screen stops its store's countdowns.
    void viewDidDisappear(bool animated) override;

    // --- tabs ---------------------------------------------------------------
    void xslbBtnOnclick();
    void zzlbBtnOnclick();
    void xglbBtnOnclick();
    void wxscBtnOnclick();
    // The activity type of a tab (1 → 1, 2 → 2, 3 → 10, 4 → 11).
    static int activityType(int tab);

    // --- loads and claims -------------------------------------------------------
    void getXshdData();
    void getdatazzlb();
    void getdataxglb();
    void getdatawxsc();
    void loadCurrentTab();
    void receiveFreeGift(int acttype, ui::InFlightGuard::HoldPtr hold);
    // The sponsor gift's claim, holding the order button's hold until its reply.
    void getzzlbDatalingqu(ui::InFlightGuard::HoldPtr hold);
    void rightgiftOnclick();

    // --- orders -----------------------------------------------------------------
    void zzlbOnclick();
    void xglbBuyItemClick(const std::string& activityId, const std::string& goodsid,
                          const std::string& aomunt) override;
    void invoiceRecordsListCellBtnClick(const std::string& lable01, const std::string& lable02,
                                        const std::string& lable03, const std::string& subids,
                                        const std::string& goodsid, const std::string& amount);
    void creatOrderCallBack(const ge::ValueMap& userInfo);
    void wxdcnotification(const std::string& object);

    // --- timed-gift picks ---------------------------------------------------------
    // The candidates for `column` (1 to 3) of the gift `goodsid` in `row`:
    // its items, less those already in a slot. Shows "没有更多可选道具" when
    // none is left; empty without items loaded. Otherwise opens the pick dialog.
    std::vector<ge::ValueMap> showSelectMenu(int goodsid, int row, int column, int column01, int column02,
                                             int column03);
    // Puts the picked item into the slot chosen last of the gift in `index`
    // (out-of-range rows are ignored) and shows it.
    void transferData(const giftbag::GroupModel& picked, int index) override;
    // The reward dialog closed: the current tab loads again.
    void poptransferData(const std::string& text) override;

    // --- the list and the rows' taps -----------------------------------------------
    size_t numberOfRows(ui::TableView* table) override;
    double heightForRow(ui::TableView* table, size_t row) override;
    ge::RefPtr<ui::ReusableCell> cellForRow(ui::TableView* table, size_t row) override;
    // The grid: sponsor goods on tab 2, store tiers on tab 4.
    size_t numberOfItems(ui::CollectionView* grid) override;
    ge::RefPtr<ui::ReusableCell> cellForItem(ui::CollectionView* grid, size_t item) override;
    void invoiceRecordsListCellBtnClick(ui::Button* sender, const std::string& lable01, const std::string& lable02,
                                        const std::string& lable03, const std::string& subids,
                                        const std::string& goodsid, const std::string& amount) override;
    void showSelectMenu(GroupCell* cell, int32_t goodsid, int64_t row, int64_t column, int64_t column01,
                        int64_t column02, int64_t column03) override;

    // --- the infinite-pay store ---------------------------------------------------------
    // A tap on a tier that can be chosen (tab 4): after the tier's pulse,
    // the add-clicks screen when no click is left, else the countdown
    // confirmation (idle) or one counted click (window open).
    void didSelectItem(ui::CollectionView* grid, size_t item) override;
    void towxdc();
    void wxdcaddtiemImage() { towxdc(); }
    void toCountDown();
    // The confirmation's answer: the add-clicks screen when no click is
    // left, else the start countdown.
    void countdownClick(int64_t value) override;
    // Six pictures a second apart, then the click window (djs2), which
    // lasts 5 s and ends in the props-received dialog.
    void djs();
    void djs2();
    void bjbtn();

    void showAlertControllerWithMessage(const std::string& message);
    // Closes the shop and everything presented over it.
    void closeShop();
    void choseImage();
    // The frames that depend on the screen height: "H − n" heights and
    // offsets as n.
    struct HeightColumn {
        double height;
        double containerY, titleX, titleY, titleFont;
        double panelY, panelLess;  // zklb_xglb_bj: y, H − panelLess
        double giftLess;           // mGiftRig: y = H − giftLess
        double tableY, collectionY, listLess;
        double infoY, counterY, progressBackLess, buyY;
        double progressBelowBack;  // the bar's top below its back's top
    };
    // The column of a screen height: its own on the seven supported
    // heights, the nearest one's on any other.
    static const HeightColumn& columnForHeight(double height);

    // --- state --------------------------------------------------------------------
    int32_t title_itempost = 1;
    int32_t itempost = 0;
    int32_t hasgift = 0;
    int32_t zzlb_is_pay = 0;
    // The store: 0 idle, 5 start countdown running, 1 click window open.
    int32_t mWxdcPost = 0;
    int32_t monclikc_num = 0;  // clicks counted in the open window
    std::string click_id;      // the tier tapped last

    // Records of the replies.
    std::vector<giftbag::GroupModel> xslbdataArray;
    std::vector<ge::ValueMap> xslbItemdataArray;
    std::string xslb_activity_id;
    std::vector<ge::ValueMap> zzlbItemdataArray;
    std::string zz_lb_activityid;
    std::string zzlb_goodsid_pay;
    std::string zz_price;
    std::vector<ge::ValueMap> xglbmdataArray;
    std::vector<ge::ValueMap> wxscdataArray;
    std::string mActivity_id;
    std::vector<ge::ValueMap> PopDateArray;
    std::vector<ge::ValueMap> listData;

    // Views.
    ge::RefPtr<ui::Image> image, imagetow;  // the panel's backgrounds (tab 4 has the second)
    ge::RefPtr<ui::View> containerView;     // the tab bar
    ge::RefPtr<ui::View> mTitle_xsli_View, mTitle_zzlb_View, mTitle_xglb_View, mTitle_wxsc_View;
    ge::RefPtr<ui::ImageView> mTitle_xsli_img_View, mTitle_zzlb_img_View, mTitle_xglb_img_View, mTitle_wxsc_img_View;
    ge::RefPtr<ui::View> zklb_xglb_bj;
    ge::RefPtr<ui::ImageView> zklb_back_Image;
    ge::RefPtr<ui::Label> zklb_title_label;
    ge::RefPtr<ui::Label> xslb_info_label;
    ge::RefPtr<ui::ImageView> mGiftRig;
    ge::RefPtr<ui::Button> zzlb_btn_pay;
    // The sponsor gift's order or claim, until its reply: one per tap.
    ui::InFlightGuard _ordering;
    // The gift box's free claim, until its reply: one claim per tap.
    ui::InFlightGuard _claimingFree;
    ge::RefPtr<ui::Button> mInit, mlogin, mupRole, mGift;
    ge::RefPtr<ui::TableView> mTableview;
    ge::RefPtr<ui::CollectionView> mCollectionView;
    ge::RefPtr<ui::View> wxsc_rig_view;
    ge::RefPtr<ui::Label> wxsc_t_num;
    ge::RefPtr<ui::ImageView> wxsc_bg_img, wxsc_rig_left_img, wxsc_rig_right_img;
    ge::RefPtr<ui::ImageView> djs_img, djs_bj_img;
    ge::RefPtr<ui::View> progress_bj_view;
    ge::RefPtr<HWProgressView> progressView;

private:
    using ReplyHandler = void (DiscountGiftBag::*)(const ge::Value& data);
    void addlabel();
    void selectTab(int tab);
    // Posts a shop request; `handler` gets "data" of a code-"1" reply that
    // arrives while `tab` is still shown (0: whatever tab is shown).
    void send(const std::string& path, const ge::ValueMap& parameters, int tab, ReplyHandler handler,
              ReplyHandler failure = nullptr, ui::InFlightGuard::HoldPtr hold = nullptr);
    void showLoaded(const ge::Value& data, const std::string& title);
    void loadFailed(const ge::Value& data);
    void xslbLoaded(const ge::Value& data);
    void zzlbLoaded(const ge::Value& data);
    void xglbLoaded(const ge::Value& data);
    void xglbFailed(const ge::Value& data);
    void wxscLoaded(const ge::Value& data);
    void wxscFailed(const ge::Value& reply);
    void claimed(const ge::Value& data);
    void toPop();
    int32_t clicksLeft() const;
    void endOfClickWindow();
    void stopStoreTimers();

    std::shared_ptr<bool> _alive;  // false once the shop is gone: late work is dropped
    bool _observing = false;
    ge::RefPtr<ui::Timer> _startCountdown, _clickWindow;
    int _startCounter = 0, _windowCounter = 0;
    uint64_t _window = 0;  // counts click windows: a late pulse never counts into the next
};

// The shop's only presenter: opens a shop the first time its view shows.
class taController : public ui::ViewController {
public:
    const char* className() const override { return "taController"; }
    void viewDidAppear(bool animated) override;

private:
    bool _opened = false;  // once: closing the shop must not open the next one
};
