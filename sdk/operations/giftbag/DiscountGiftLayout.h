#pragma once
// The landscape gift-bag shop: a card with three tabs (timed gifts with
// three prop picks per gift, sponsor gifts, purchase-limited gifts) stacked
// in one place, a close mark and a gift box for free gifts, all placed by
// constraints. It sends the portrait shop's requests and orders. Replies
// and payment results are applied on the main queue; a load's reply that
// arrives after another tab was chosen is dropped, and the shop's observer
// goes with it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Value.h"
#include "operations/giftbag/GiftBagModels.h"
#include "operations/giftbag/LandscapeGiftCells.h"
#include "operations/giftbag/LandscapeGiftDialogs.h"
#include "views/Controls.h"
#include "views/InFlight.h"
#include "views/TableView.h"
#include "views/ViewController.h"

namespace ui = platform::ui;

class DiscountGiftLayout : public ui::ViewController, public ui::TableViewDataSource,
                           public ui::CollectionViewDataSource, public GroupLandseCellTableDelegate,
                           public XslbAdditemLandesDelegate, public PopLandesDialogDelegate,
                           public XglbLandesCellDelegate {
public:
    static constexpr const char* kEmptySlot = "道具";

    DiscountGiftLayout();
    ~DiscountGiftLayout() override;
    const char* className() const override { return "DiscountGiftLayout"; }
    void viewDidLoad() override;

    // --- tabs -----------------------------------------------------------------------
    void XslbBtn_onclick();
    void ZzlbBtn_onclick();
    void XglbBtn_onclick();

    // --- loads and claims ---------------------------------------------------------------
    void getHttpData();
    void getDataZzlb();
    void getdataxglb();
    void receiveFreeGift(int acttype, ui::InFlightGuard::HoldPtr hold);
    // The sponsor gift's claim, holding the order button's hold until its reply.
    void getzzlbDatalingqu(ui::InFlightGuard::HoldPtr hold);
    void rightgiftOnclick();
    void choseImage();

    // --- orders -------------------------------------------------------------------------
    void zzlbOnclick();
    void xglbBuyItemClick(const std::string& activityId, const std::string& goodsid,
                          const std::string& aomunt) override;
    void invoiceRecordsListCellBtnClick(ui::Button* sender, const std::string& lable01, const std::string& lable02,
                                        const std::string& lable03, const std::string& subids,
                                        const std::string& goodsid, const std::string& amount) override;
    void creatOrderCallBack(const ge::ValueMap& userInfo);

    // --- picks and dialogs -------------------------------------------------------------------
    void showSelectMenu(GroupCell* cell, int32_t goodsid, int64_t row, int64_t column, int64_t column01,
                        int64_t column02, int64_t column03) override;
    void transferData(const giftbag::GroupModel& picked, int index) override;
    void poptransferData(const std::string& text) override;
    void toPop(int type);

    // --- lists ---------------------------------------------------------------------------
    size_t numberOfRows(ui::TableView* table) override;
    double heightForRow(ui::TableView* table, size_t row) override;
    ge::RefPtr<ui::ReusableCell> cellForRow(ui::TableView* table, size_t row) override;
    size_t numberOfItems(ui::CollectionView* grid) override;
    ge::RefPtr<ui::ReusableCell> cellForItem(ui::CollectionView* grid, size_t item) override;
    // The sponsor grid's square items: a third of the sponsor panel's width.
    ui::Size sponsorItemSize() const;

    // Closes the shop and everything presented over it.
    void closeShop();

    // --- state ------------------------------------------------------------------------
    int32_t title_itempost = 1;
    int32_t itempost = 0;
    int32_t zzlb_is_pay = 0;
    int32_t hasgift = 0;
    std::vector<giftbag::GroupModel> xslbdataArray;
    std::vector<ge::ValueMap> xslbItemdataArray;
    std::vector<ge::ValueMap> listData;
    std::string xslb_activity_id;
    std::vector<ge::ValueMap> zzlbItemdataArray;
    std::string zz_lb_activityid, zzlb_goodsid_pay, zz_price;
    std::vector<ge::ValueMap> xglbmdataArray;
    std::vector<ge::ValueMap> PopDateArray;

    // --- views --------------------------------------------------------------------------
    ge::RefPtr<ui::View> rootView, rootViewImg;
    ge::RefPtr<ui::Button> XslbBtn, ZzlbBtn, XglbBtn;
    ge::RefPtr<ui::ImageView> rootColse, rootGiftImge;
    ge::RefPtr<ui::View> SdkxslbView, SdkzzlbView, SdkxglbView;
    ge::RefPtr<ui::View> titleLaytout, ZzlbtitleLaytout, XglbtitleLaytout;
    ge::RefPtr<ui::View> titleRightView, ZzlbtitleRightView, XglbtitleRightView;
    ge::RefPtr<ui::Label> xslbTitle, ZzlbxslbTitle, XglbxslbTitle;
    ge::RefPtr<ui::Label> titleLinkView, ZzlbtitleLinkView, XglbtitleLinkView;
    ge::RefPtr<ui::Label> xslbInfo, ZzlbxslbInfo, XglbxslbInfo;
    ge::RefPtr<ui::TableView> xslbTableView, XglbTableView;
    ge::RefPtr<ui::CollectionView> ZzzlbCollectionView;
    ge::RefPtr<ui::Button> ZzlbLqBtn;
    // The sponsor gift's order or claim, until its reply: one per tap.
    ui::InFlightGuard _ordering;
    // The gift box's free claim, until its reply: one claim per tap.
    ui::InFlightGuard _claimingFree;

private:
    using ReplyHandler = void (DiscountGiftLayout::*)(const ge::Value& data);
    struct Panel {
        ge::RefPtr<ui::View>* panel;
        ge::RefPtr<ui::View>* bar;
        ge::RefPtr<ui::View>* mark;
        ge::RefPtr<ui::Label>* title;
        ge::RefPtr<ui::Label>* line;
        ge::RefPtr<ui::Label>* info;
    };
    void isButtonOnliction();
    void initXslbView();
    void initZzzlbView();
    void initXglbView();
    // Builds one panel's title bar, mark, title, line and introduction;
    // the list is added after them by the caller.
    void buildPanel(const Panel& parts, const char* title, const char* info, bool introBelowBar);
    void placeList(ui::View* list, ui::View* panel, ui::View* bar, ui::View* info, double bottomInset);
    void selectTab(int tab);
    void loadCurrentTab();
    void setGiftBox();
    // `hold`, when given, lives until the reply or the failure.
    void send(const std::string& path, const ge::ValueMap& parameters, int tab, ReplyHandler handler,
              ui::InFlightGuard::HoldPtr hold = nullptr);
    void xslbLoaded(const ge::Value& data);
    void zzlbLoaded(const ge::Value& data);
    void xglbLoaded(const ge::Value& data);
    void claimed(const ge::Value& data);
    void pickFor(size_t row, bool picked, const giftbag::GroupModel& item);

    std::shared_ptr<bool> _alive;  // false once the shop is gone: late work is dropped
    bool _observing = false;
};
