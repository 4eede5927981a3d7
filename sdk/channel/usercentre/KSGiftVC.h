#pragma once
// "礼包": the gift bags of this game for the small account in use, one
// category at a time. A gift not yet received offers "领取" (the server
// hands out a code and the list is fetched again); a received one shows
// its code and "复制", which puts the code on the pasteboard.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Value.h"
#include "views/Controls.h"
#include "views/TableView.h"
#include "views/ViewController.h"

class KSGiftCell : public platform::ui::ReusableCell {
public:
    static constexpr const char* kIdentifier = "KSGiftCell";
    static constexpr const char* kReceivePath = "Card1/receive";

    KSGiftCell();
    ~KSGiftCell() override;
    const char* kindName() const override { return "KSGiftCell"; }
    // {"id", "name", "status" (received), "code", "card_context", "excerpt",
    // "end_time"}.
    void setDic(const ge::Value& gift);
    const ge::ValueMap& dic() const { return _dic; }
    // Copies a received gift's code, or asks the server for one.
    void doBtnClick();
    bool isReceived() const;

    platform::ui::Label *nameL, *showL, *timeL;
    platform::ui::Button* btn;
    // Asks the page to fetch the list again.
    std::function<void()> doRefrsh;

private:
    ge::ValueMap _dic;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class KSGiftVC : public platform::ui::ViewController, public platform::ui::TableViewDataSource {
public:
    static constexpr const char* kPath = "Sdkdetail1/card";
    static constexpr double kRowHeight = 120;

    KSGiftVC();
    ~KSGiftVC() override;
    const char* className() const override { return "KSGiftVC"; }
    void viewDidLoad() override;
    void viewWillLayoutSubviews();

    void loadData();
    // A category button (tag 10 + the category).
    void doBtnClick(platform::ui::Button* button);

    const ge::ValueVector& dataSource() const { return _dataSource; }
    // The list's height: every row's.
    double tableViewH() const { return _tableViewH; }

    platform::ui::View *giftView = nullptr, *btnsView = nullptr;
    platform::ui::Button *oneBtn = nullptr, *nowBtn = nullptr;
    platform::ui::TableView* tableView = nullptr;

    size_t numberOfRows(platform::ui::TableView* table) override;
    double heightForRow(platform::ui::TableView* table, size_t row) override;
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;

private:
    void setTableViewH(double height);
    ge::RefPtr<platform::ui::TableView> _tableView;
    ge::ValueVector _dataSource;
    double _tableViewH = 0;
    uint64_t _listRequests = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
