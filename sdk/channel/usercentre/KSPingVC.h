#pragma once
// The players' reviews of the game: the review list (KSPingVC, sorted by
// time or popularity, a banner that opens the comment rules, the comment
// bar to post one, a like per review) and the replies of one review
// (KSPingTwoVC, the review as the table's head, the comment bar to reply).
// A review and a reply are one record, KSPingModel; the replies screen
// shows the list row's own record, so a like there shows in the list too.
#include <memory>
#include <string>
#include <vector>

#include "channel/usercentre/KSInputView.h"
#include "channel/usercentre/KSRefreshViewController.h"
#include "views/Controls.h"
#include "views/InFlight.h"
#include "views/DropdownMenu.h"

class KSPingModel {
public:
    // Every key by its own name, "id" as Id.
    static std::shared_ptr<KSPingModel> fromValue(const ge::Value& element);

    std::string full_name, content, createtime, plpic, avatar, vippic;
    long long number_reply = 0, good = 0, isgood = 0, level = 0, goldcoin = 0;
    ge::Value Id;
    // The payment badge's picture ("pic" of the reply's "paypic"); empty:
    // no badge.
    std::string paypic;

    // The replies screen's head height: the content's height at the screen
    // width less 32 in 13-point text, plus 147.5; measured once.
    double headH();

private:
    double _headH = 0;
};

// The ribbon's levels that have pictures ("ks_tab_ping_gold<n>.png").
constexpr long long kPingRibbonLevels = 5;

// What a review row and the replies screen's head share: the outlets a
// review fills and the like.
class KSPingReviewView {
public:
    virtual ~KSPingReviewView() = default;
    void setModel(std::shared_ptr<KSPingModel> model);
    const std::shared_ptr<KSPingModel>& model() const { return _model; }
    void doGoodBtnClick();
    void goToWebVc();

    // The pushing screen, held weakly (see myVC()).
    std::weak_ptr<bool> myVCAlive;
    platform::ui::ViewController* myVCPointer = nullptr;
    platform::ui::ViewController* myVC() const { return myVCAlive.lock() ? myVCPointer : nullptr; }

    platform::ui::ImageView *iconView = nullptr, *goodIcon = nullptr, *goldPicView = nullptr, *vipPic = nullptr,
                            *payPic = nullptr;
    platform::ui::Label *nameL = nullptr, *timeL = nullptr, *showL = nullptr, *numberL = nullptr, *goldL = nullptr;
    platform::ui::Button* goodBtn = nullptr;
    // The like sent, until its reply: one per tap.
    platform::ui::InFlightGuard liking;
    platform::ui::View* goldView = nullptr;
    // The badge's leading distance (5, or 60 after a VIP picture).
    double payPicLeft = 5;
    // The names of the pictures shown (the bundle may lack them).
    std::string goodIconName, goldPicName;

protected:
    // Builds the outlets into `host` (a cell or the head), the like button
    // and ribbon only when `reviewLook`.
    void buildOutlets(platform::ui::View* host, bool reviewLook);
    void showLike();
    std::shared_ptr<KSPingModel> _model;
    // Cleared when the view goes: a like's reply then changes only the record.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _reviewLook = true;
};

class KSPingCell : public platform::ui::ReusableCell, public KSPingReviewView {
public:
    static constexpr const char* kIdentifier = "KSPingCell";
    KSPingCell();
    ~KSPingCell() override { *_alive = false; }
    const char* kindName() const override { return "KSPingCell"; }
    void layoutSubviews() override;
    platform::ui::View* bgView = nullptr;
};

class KSPingTwoHead : public platform::ui::View, public KSPingReviewView {
public:
    KSPingTwoHead();
    ~KSPingTwoHead() override { *_alive = false; }
    const char* kindName() const override { return "KSPingTwoHead"; }
};

class KSPingTwoCell : public platform::ui::ReusableCell, public KSPingReviewView {
public:
    static constexpr const char* kIdentifier = "KSPingTwoCell";
    KSPingTwoCell();
    ~KSPingTwoCell() override { *_alive = false; }
    const char* kindName() const override { return "KSPingTwoCell"; }
};

// What both review screens share: the records beside the rows, the comment
// bar and posting.
class KSPingListVC : public KSRefreshViewController, public KSInputViewDelegate {
public:
    ~KSPingListVC() override;
    KSInputView* inputView();
    void inputViewDidClickSendButton(KSInputView* bar) override;
    virtual void doCommitWithText(const std::string& text) = 0;
    // The row's record (null past the rows).
    std::shared_ptr<KSPingModel> modelAt(size_t row) const;
    size_t numberOfRows(platform::ui::TableView* table) override;

protected:
    void didReceiveFirstPage(const ge::Value& reply) override;
    ge::Value rowFromReply(const ge::Value& element) override;
    void commit(ge::ValueMap parameters);
    double bottomGap() const;
    bool notched() const;

    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    ge::RefPtr<KSInputView> _inputView;
    std::vector<std::shared_ptr<KSPingModel>> _models;
};

class KSPingVC : public KSPingListVC {
public:
    static constexpr const char* kListPath = "Sdkcomments/get";
    static constexpr const char* kCommitPath = "Sdkcomments/commit";
    static constexpr const char* kLikePath = "Sdkcomments/good";

    const char* className() const override { return "KSPingVC"; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void tableViewDidTriggerHeaderRefresh() override { load(true); }
    void tableViewDidTriggerFooterRefresh() override { load(false); }
    void doCommitWithText(const std::string& text) override;
    void goToRoleVC();

    double heightForRow(platform::ui::TableView* table, size_t row) override;
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;
    void didSelectRow(platform::ui::TableView* table, size_t row) override;

    platform::ui::View* topView();
    platform::ui::DropdownMenu* menu();
    platform::ui::ImageView* picView();
    const std::vector<std::string>& menuArr() const { return _menuArr; }
    // The sort sent as "px": 0 by time, 1 by popularity.
    long flag = 1;

private:
    void load(bool first);
    std::vector<std::string> _menuArr;
    ge::RefPtr<platform::ui::View> _topView;
    ge::RefPtr<platform::ui::DropdownMenu> _menu;
    ge::RefPtr<platform::ui::ImageView> _picView;
};

class KSPingTwoVC : public KSPingListVC {
public:
    static constexpr const char* kListPath = "Sdkcomments/listscomments";

    const char* className() const override { return "KSPingTwoVC"; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void tableViewDidTriggerHeaderRefresh() override { load(true); }
    void tableViewDidTriggerFooterRefresh() override { load(false); }
    void doCommitWithText(const std::string& text) override;

    double heightForRow(platform::ui::TableView* table, size_t row) override;
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;

    // The opened review: the list row's own record.
    std::shared_ptr<KSPingModel> headModel;
    KSPingTwoHead* headView();

private:
    void load(bool first);
    ge::RefPtr<KSPingTwoHead> _headView;
};

// Pushes the user centre's web page with that title and address on the
// controller's navigation controller.
void ksPushWebPage(platform::ui::ViewController* from, const std::string& title, const std::string& url);
