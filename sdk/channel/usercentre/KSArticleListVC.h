#pragma once
// The user centre's article lists: the game's guides (the guides tab's
// first page) and its activities (the welfare tab's second page). Both page
// through a form post (rows under "lists", "now_page", "total_page"), show
// a placeholder when the first page has no articles, and open a tapped
// article's web address in the user-centre web page. The guide list loads
// its first page once; the activity list also reloads it on a pull.
#include <string>

#include "channel/usercentre/KSPagedTabsVC.h"
#include "channel/usercentre/KSRefreshViewController.h"
#include "views/Controls.h"
#include "views/TableView.h"

class KSArticleListVC : public KSRefreshViewController, public KSPagedTabsPage {
public:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void tableViewDidTriggerHeaderRefresh() override;
    void tableViewDidTriggerFooterRefresh() override;
    // The empty-list placeholder (made on first use).
    platform::ui::View* tempView();

    size_t numberOfRows(platform::ui::TableView* table) override;
    double heightForRow(platform::ui::TableView* table, size_t row) override;
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;
    void didSelectRow(platform::ui::TableView* table, size_t row) override;

protected:
    virtual const char* path() const = 0;
    virtual const char* emptyText() const = 0;
    virtual bool reloadsOnPull() const = 0;
    virtual double rowHeight() const = 0;
    virtual const char* cellIdentifier() const = 0;
    virtual ge::RefPtr<platform::ui::ReusableCell> makeCell() const = 0;
    virtual void fill(platform::ui::ReusableCell* cell, const ge::Value& article) const = 0;
    void didReceiveFirstPage(const ge::Value& reply) override;

private:
    void load(bool first);
    ge::RefPtr<platform::ui::View> _tempView;
};

// One guide: picture, title and publication date on a card.
class KSStrategyCell : public platform::ui::ReusableCell {
public:
    static constexpr const char* kIdentifier = "KSStrategyCell";
    KSStrategyCell();
    const char* kindName() const override { return "KSStrategyCell"; }
    void setDic(const ge::Value& article);
    const ge::ValueMap& dic() const { return _dic; }
    void layoutSubviews() override;

    platform::ui::View* bgView;
    platform::ui::Label *nameL, *timeL;
    platform::ui::ImageView* picView;

private:
    ge::ValueMap _dic;
};

class KSStrategyVC : public KSArticleListVC {
public:
    static constexpr const char* kPath = "Sdkdetail/gonglue";
    const char* className() const override { return "KSStrategyVC"; }

protected:
    const char* path() const override { return kPath; }
    const char* emptyText() const override { return "此游戏暂无攻略，敬请期待哦~"; }
    bool reloadsOnPull() const override { return false; }
    double rowHeight() const override { return 243; }
    const char* cellIdentifier() const override { return KSStrategyCell::kIdentifier; }
    ge::RefPtr<platform::ui::ReusableCell> makeCell() const override;
    void fill(platform::ui::ReusableCell* cell, const ge::Value& article) const override;
};

// One activity: as a guide, with a coloured tag.
class KSActivityCell : public platform::ui::ReusableCell {
public:
    static constexpr const char* kIdentifier = "KSActivityCell";
    static constexpr double kHeight = 255;
    KSActivityCell();
    const char* kindName() const override { return "KSActivityCell"; }
    void setDic(const ge::Value& article);
    const ge::ValueMap& dic() const { return _dic; }
    void layoutSubviews() override;

    platform::ui::View* bgView;
    platform::ui::Label *nameL, *tagL, *timeL;
    platform::ui::ImageView* picView;

private:
    ge::ValueMap _dic;
};

class KSActivityVC : public KSArticleListVC {
public:
    static constexpr const char* kPath = "Sdkdetail/gameActivity";
    const char* className() const override { return "KSActivityVC"; }

protected:
    const char* path() const override { return kPath; }
    const char* emptyText() const override { return "此游戏暂无活动，敬请期待哦~"; }
    bool reloadsOnPull() const override { return true; }
    double rowHeight() const override { return KSActivityCell::kHeight; }
    const char* cellIdentifier() const override { return KSActivityCell::kIdentifier; }
    ge::RefPtr<platform::ui::ReusableCell> makeCell() const override;
    void fill(platform::ui::ReusableCell* cell, const ge::Value& article) const override;
};

// Whether the user-centre web page may be pushed for an address a reply
// gave: web addresses only.
bool ksIsWebAddress(const std::string& address);
