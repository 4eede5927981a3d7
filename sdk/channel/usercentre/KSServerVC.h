#pragma once
// The welfare tab's server list: the game's server openings ("Server/lists2",
// form post), one row per server with its name, opening day and hour and a
// badge, paged by the pull-up footer (there is no pull-down header). When
// the server opens servers dynamically ("auto") a note sits above the rows.
#include "channel/usercentre/KSRefreshViewController.h"
#include "views/TableView.h"

class KSServerCell : public platform::ui::ReusableCell {
public:
    static constexpr const char* kIdentifier = "KSServerCell";
    KSServerCell();
    const char* kindName() const override { return "KSServerCell"; }
    void setDic(const ge::Value& entry);
    const ge::ValueMap& dic() const { return _dic; }

    platform::ui::Label *serverL, *timeL, *statusL;
    platform::ui::ImageView* pointIcon;

private:
    ge::ValueMap _dic;
};

class KSServerVC : public KSRefreshViewController {
public:
    static constexpr const char* kPath = "Server/lists2";

    const char* className() const override { return "KSServerVC"; }
    void viewDidLoad() override;
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    // The dynamic-opening note (made on first use).
    platform::ui::View* headView();

    size_t numberOfRows(platform::ui::TableView* table) override;
    double heightForRow(platform::ui::TableView* table, size_t row) override;
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;

protected:
    void didReceiveFirstPage(const ge::Value& reply) override;

private:
    void load(bool first);
    ge::RefPtr<platform::ui::View> _headView;
};
