#pragma once
// The bill of one of the player's balances: platform coins (isPtb), star
// coins (isStars) or vouchers (neither), set before the screen loads. Two
// type buttons switch between income ("+") and spending ("-"); for some
// kinds and types a dropdown menu narrows the list to one source ("screen").
// Paged by the footer; the first page loads when the screen is built and
// after every type or option change.
#include <string>
#include <vector>

#include "channel/usercentre/KSRefreshViewController.h"
#include "views/DropdownMenu.h"

class KSSuBillCell : public platform::ui::ReusableCell {
public:
    static constexpr const char* kIdentifier = "KSSuBillCell";
    KSSuBillCell();
    const char* kindName() const override { return "KSSuBillCell"; }
    void setDic(const ge::Value& row);
    void setIsGet(bool income);
    bool isGet() const { return _isGet; }

    platform::ui::Label *timeL, *numL, *extL;

private:
    ge::Value _dic;
    bool _isGet = false;
};

class KSSuBillVC : public KSRefreshViewController {
public:
    const char* className() const override { return "KSSuBillVC"; }
    void viewDidLoad() override;
    void viewWillLayoutSubviews();

    bool isPtb = false;
    bool isStars = false;

    void doTypeBtnClick(platform::ui::Button* button);
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;

    platform::ui::DropdownMenu* menu();
    const std::vector<std::string>& menuArr() const { return _menuArr; }
    const std::string& url() const { return _url; }
    long flag() const { return _flag; }

    platform::ui::View *bgView, *indicator;
    platform::ui::Label* showL;
    platform::ui::Button *oneBtn, *twoBtn, *nowBtn;

    size_t numberOfRows(platform::ui::TableView* table) override;
    double heightForRow(platform::ui::TableView* table, size_t row) override;
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;

private:
    void buildViews();
    void load(bool first);

    ge::RefPtr<platform::ui::DropdownMenu> _menu;
    std::vector<std::string> _menuArr;
    std::string _url;
    long _flag = 0;
};
