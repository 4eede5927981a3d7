#pragma once
// Game bookings: "游戏预约" (KSSuOrderVC, the games open for booking) and
// "我的预约" (KSSuMyOrderVC, the player's bookings), paged by the footer.
// A row shows a game's icon, name, benefit line, up to three benefit tags
// and the box app's discount badge; a tap on any row opens the box app,
// where booking happens.
#include <string>
#include <vector>

#include "channel/usercentre/KSRefreshViewController.h"

// One game of a booking list ("id" is read as gid).
struct KSSuOrderModel {
    ge::Value gid;
    std::string pic1, welfare, booking, box_discount, gamesize, gamename;
    ge::Value downloadnum;
    std::vector<std::string> fuli;

    static KSSuOrderModel fromValue(const ge::Value& element);
    ge::Value toValue() const;
};

class KSSuOrderCell : public platform::ui::ReusableCell {
public:
    static constexpr const char* kIdentifier = "KSSuOrderCell";
    KSSuOrderCell();
    const char* kindName() const override { return "KSSuOrderCell"; }
    void setModel(const KSSuOrderModel& model);
    const KSSuOrderModel& model() const { return _model; }

    platform::ui::ImageView* iconView;
    platform::ui::Label *nameL, *showL, *tagL;

private:
    KSSuOrderModel _model;
};

// What both booking lists share: the page request, the rows and the tap.
class KSSuOrderListVC : public KSRefreshViewController {
public:
    void viewWillLayoutSubviews();
    void tableViewDidTriggerHeaderRefresh() override { load(true); }
    void tableViewDidTriggerFooterRefresh() override { load(false); }

    size_t numberOfRows(platform::ui::TableView* table) override;
    double heightForRow(platform::ui::TableView* table, size_t row) override;
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;
    void didSelectRow(platform::ui::TableView* table, size_t row) override;

protected:
    explicit KSSuOrderListVC(std::string path) : _path(std::move(path)) {}
    void startList(const std::string& title);
    ge::Value rowFromReply(const ge::Value& element) override;

private:
    void load(bool first);
    std::string _path;
};

class KSSuOrderVC : public KSSuOrderListVC {
public:
    static constexpr const char* kPath = "Sdkhome/bookinglist";
    KSSuOrderVC() : KSSuOrderListVC(kPath) {}
    const char* className() const override { return "KSSuOrderVC"; }
    void viewDidLoad() override;
    platform::ui::Button* navBtn();
    void goToMyOrderVc();

private:
    ge::RefPtr<platform::ui::Button> _navBtn;
};

class KSSuMyOrderVC : public KSSuOrderListVC {
public:
    static constexpr const char* kPath = "Sdkhome/mybookinglist";
    KSSuMyOrderVC() : KSSuOrderListVC(kPath) {}
    const char* className() const override { return "KSSuMyOrderVC"; }
    void viewDidLoad() override;
};
