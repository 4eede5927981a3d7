#pragma once
// The coupon centre: "抵扣券领取" (KSSuCouponVC) lists the deduction coupons
// the current small account may still claim (a tap claims one, a button
// claims all); "我的抵扣券" (KSSuMyCouponVC) pages through the coupons it
// owns in three tabs (usable, used, unusable); and the claim panel
// (KSSuCouponSubView) claims a coupon, or all, for a small account picked
// from a grid. Every request names the player and carries the login token.
#include <memory>
#include <string>
#include <vector>

#include "channel/core/URLEncode.h"
#include "channel/usercentre/KSRefreshViewController.h"
#include "views/InFlight.h"
#include "views/TableView.h"

// One coupon as a list reply gives it (keys as the properties' names). The
// lists keep the reply's elements and read them through this.
struct KSSuCouponModel {
    std::string gamename, time, coupon_money, pay_money, is_get, end_time, condition;
    ge::Value cid, remain_counts;

    // Missing or odd fields read as empty (an element that is no dictionary
    // is an empty coupon).
    static KSSuCouponModel fromValue(const ge::Value& element);
    // Claimed already: "is_get" reads as a true string.
    bool isClaimed() const;
    // The id as sent in "cid": its decimal text ("" when missing).
    std::string cidText() const;
};

class KSSuCouponCell : public platform::ui::ReusableCell {
public:
    static constexpr const char* kIdentifier = "KSSuCouponCell";
    KSSuCouponCell();
    const char* kindName() const override { return "KSSuCouponCell"; }
    void setModel(const KSSuCouponModel& model);
    const KSSuCouponModel& model() const { return _model; }

    platform::ui::ImageView* bgPic;
    platform::ui::Label *moneyL, *manL, *showL, *timeL, *leftL, *numberL;

private:
    KSSuCouponModel _model;
};

class KSSuMyCouponCell : public platform::ui::ReusableCell {
public:
    static constexpr const char* kIdentifier = "KSSuMyCouponCell";
    KSSuMyCouponCell();
    const char* kindName() const override { return "KSSuMyCouponCell"; }
    void setModel(const KSSuCouponModel& model);
    // The tab's state value: the usable tab ("1") shows the bright card.
    void setStatus(const std::string& status);
    const KSSuCouponModel& model() const { return _model; }
    const std::string& status() const { return _status; }
    // The value text with its "¥" set in the system font of 20.
    const KSAttributedText& moneyText() const { return _moneyText; }

    platform::ui::ImageView* bgPic;
    platform::ui::Label *moneyL, *manL, *showL, *nameL, *timeL;
    ge::RefPtr<platform::ui::Image> image0, image1;

private:
    KSSuCouponModel _model;
    std::string _status;
    KSAttributedText _moneyText;
};

class KSSuCouponVC : public KSRefreshViewController {
public:
    static constexpr const char* kListPath = "Sdkdetailxiaov2/couponlists";
    static constexpr const char* kClaimPath = "Sdkdetailxiaov2/getcoupon";
    static constexpr const char* kClaimAllPath = "Sdkdetailxiaov2/getcouponall";

    KSSuCouponVC();
    ~KSSuCouponVC() override;
    const char* className() const override { return "KSSuCouponVC"; }
    void viewDidLoad() override;
    void viewWillLayoutSubviews();

    platform::ui::Button* navBtn();
    void goToMyCouponVC();
    void goToBox();
    void getAllCoupons();
    void tableViewDidTriggerHeaderRefresh() override;

    size_t numberOfRows(platform::ui::TableView* table) override;
    double heightForRow(platform::ui::TableView* table, size_t row) override;
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;
    void didSelectRow(platform::ui::TableView* table, size_t row) override;

    // The scene's buttons above and under the list.
    platform::ui::Button *boxBtn, *allBtn;

private:
    // One claim at a time (a row's or all of them), until its reply.
    void claim(const char* path, ge::ValueMap parameters);
    platform::ui::InFlightGuard _claiming;
    ge::RefPtr<platform::ui::Button> _navBtn;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class KSSuMyCouponVC : public KSRefreshViewController {
public:
    static constexpr const char* kPath = "Sdkhomexiao/mycoupon";

    const char* className() const override { return "KSSuMyCouponVC"; }
    void viewDidLoad() override;
    // The three tabs over the list (made on first use).
    platform::ui::View* topView();
    void btnClick(platform::ui::Button* button);
    void tableViewDidTriggerHeaderRefresh() override { load(true); }
    void tableViewDidTriggerFooterRefresh() override { load(false); }

    size_t numberOfRows(platform::ui::TableView* table) override;
    double heightForRow(platform::ui::TableView* table, size_t row) override;
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;

    // The state sent as "status": "1" usable, "2" used, "0" unusable.
    std::string status = "1";
    std::vector<std::string> statusArr;
    platform::ui::View* indicator = nullptr;
    platform::ui::Button* nowBtn = nullptr;

private:
    void load(bool first);
    ge::RefPtr<platform::ui::View> _topView;
};

// One small account in the claim panel's grid.
class KSSuCouponSubViewCol : public platform::ui::ReusableCell {
public:
    static constexpr const char* kIdentifier = "KSSuCouponSubViewCol";
    KSSuCouponSubViewCol();
    const char* kindName() const override { return "KSSuCouponSubViewCol"; }
    // {"nickname", "status" (its claim state; "未领" unclaimed), "id"}.
    void setDic(const ge::Value& item);
    const ge::ValueMap& dic() const { return _dic; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }

    platform::ui::Label *subL, *statusL;

private:
    ge::ValueMap _dic;
    bool _selected = false;
};

// A panel that claims one coupon (or all, with no `cid`) for a small
// account picked from a grid. The host puts it in a container view, sets
// `cid` and calls loadData; closing removes the container too.
class KSSuCouponSubView : public platform::ui::View, public platform::ui::CollectionViewDataSource {
public:
    static constexpr const char* kRecordPath = "Sdkdetailxiao/record";
    static constexpr const char* kAllRecordPath = "Sdkdetailxiao/allRecord";

    static ge::RefPtr<KSSuCouponSubView> create(const platform::ui::Rect& frame = {0, 0, 300, 300});
    explicit KSSuCouponSubView(const platform::ui::Rect& frame);
    ~KSSuCouponSubView() override;
    const char* kindName() const override { return "KSSuCouponSubView"; }

    void loadData();
    void doGet();
    void doClose();

    platform::ui::CollectionView* collectionView() const { return _collectionView.get(); }
    const ge::ValueVector& dataSource() const { return _dataSource; }
    const std::optional<ge::Value>& selectDic() const { return _selectDic; }
    // The coupon to claim; one whose integer value is 0 (or none) means
    // every coupon of the game.
    std::string cid;

    platform::ui::Button *getBtn, *closeBtn;

    size_t numberOfItems(platform::ui::CollectionView* grid) override;
    ge::RefPtr<platform::ui::ReusableCell> cellForItem(platform::ui::CollectionView* grid, size_t item) override;
    void didSelectItem(platform::ui::CollectionView* grid, size_t item) override;

private:
    // The claim the get button sent, until its reply.
    platform::ui::InFlightGuard _getting;
    bool forOneCoupon() const;
    void restyleSelection();
    ge::RefPtr<platform::ui::CollectionView> _collectionView;
    ge::ValueVector _dataSource;
    std::optional<ge::Value> _selectDic;
    std::optional<size_t> _selectedItem;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
