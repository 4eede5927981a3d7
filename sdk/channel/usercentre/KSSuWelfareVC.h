#pragma once
// The user centre's welfare tab: four pages under a segmented bar (the
// game's welfare, its activities, gift bags and server openings), and the
// welfare page itself: the rebate note with a button to customer service,
// the benefit text (collapsed to three lines when longer, with a button to
// open it), and the VIP level table (a header row, then the server's rows;
// from four rows on a button folds it to four rows).
#include <memory>

#include "channel/usercentre/KSPagedTabsVC.h"
#include "core/Value.h"
#include "views/TableView.h"

class KSShowLabel;

class KSSuWelfareVC : public KSPagedTabsVC {
public:
    const char* className() const override { return "KSSuWelfareVC"; }

protected:
    std::string title() const override { return "福利"; }
    std::vector<std::string> pageTitles() const override { return {"福利", "活动", "礼包", "开服"}; }
    double barWidth(double viewWidth) const override { return viewWidth - 64; }
    void addVcs() override;
};

// One VIP row: level and recharge columns (labels tagged 10 and 11).
class KSWelfareVipCell : public platform::ui::ReusableCell {
public:
    static constexpr const char* kIdentifier = "KSWelfareVipCell";
    KSWelfareVipCell();
    const char* kindName() const override { return "KSWelfareVipCell"; }
    void setDic(const ge::Value& row);
    void setIsFirst(bool first);
    const ge::ValueMap& dic() const { return _dic; }
    bool isFirst() const { return _isFirst; }

private:
    ge::ValueMap _dic;
    bool _isFirst = false;
};

class KSWelfareVC : public platform::ui::ViewController,
                    public platform::ui::TableViewDataSource,
                    public KSPagedTabsPage {
public:
    static constexpr const char* kPath = "Sdkdetail/fuli";
    static constexpr double kRowHeight = 44;
    // The folded table: the header and three levels.
    static constexpr double kFoldedTableHeight = 176;

    ~KSWelfareVC() override;
    const char* className() const override { return "KSWelfareVC"; }
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void loadData();
    void doFanliBtnClick(platform::ui::Button* button);
    void showFuliOrClose(platform::ui::Button* button);
    void doVipBtnClick(platform::ui::Button* button);

    // The rows, the header row first once a reply came (empty before).
    const ge::ValueVector& dataSource() const { return _dataSource; }

    size_t numberOfRows(platform::ui::TableView* table) override;
    double heightForRow(platform::ui::TableView* table, size_t row) override;
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;

    // The cards and their parts.
    platform::ui::View *fanliView = nullptr, *fuliView = nullptr, *vipView = nullptr;
    platform::ui::Label* fanliL = nullptr;
    KSShowLabel* fuliL = nullptr;
    platform::ui::Button *fanliBtn = nullptr, *fuliBtn = nullptr, *vipBtn = nullptr;
    platform::ui::TableView* tableView = nullptr;
    // The heights and spaces the cards are laid out by.
    double fuliH = 0, fuliBottom = 16, tableViewH = kRowHeight, tableViewBottom = 0;

private:
    void _initUI();
    // Three lines of the benefit text, rounded up.
    double foldedFuliHeight() const;
    // Places the cards one under another by the heights above.
    void layoutCards();

    ge::RefPtr<platform::ui::ScrollView> _content;
    ge::ValueVector _dataSource;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
