#pragma once
// "小号管理": the main account's small accounts for this game, each with
// its game role shown on demand; adding and renaming one (names of 1 to 8
// UTF-16 units), and a logout button through which the player changes small
// account at the next login. The page never logs in and writes no stored
// login value.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Value.h"
#include "views/Controls.h"
#include "views/InFlight.h"
#include "views/TableView.h"
#include "views/ViewController.h"

namespace platform {
class AlertController;
}

// One small account of the list reply (keys as the properties' names).
struct KSSuSubNameModel {
    std::string username, nickname, lasttime, rolename, rolelevel, zonename;
    // Expanded to show the role line (kept here, not sent).
    bool isShow = false;

    static std::shared_ptr<KSSuSubNameModel> fromValue(const ge::Value& element);
    bool isLastUsed() const;
};

class KSSuSuNameCell : public platform::ui::ReusableCell {
public:
    static constexpr const char* kIdentifier = "KSSuSuNameCell";
    KSSuSuNameCell();
    const char* kindName() const override { return "KSSuSuNameCell"; }
    void setModel(std::shared_ptr<KSSuSubNameModel> model);
    const std::shared_ptr<KSSuSubNameModel>& model() const { return _model; }
    // The arrow: expands or collapses the row and asks for it to be redrawn.
    void doBtnClick();
    void setBtnIsShow(bool show);
    void layoutSubviews() override;

    platform::ui::View *bgView, *titlesView;
    platform::ui::Label *nameL, *lastL, *roleL, *levelL, *serverL;
    platform::ui::Button* btn;
    // The arrow's distance from the row's bottom: 40 expanded, 10 not.
    double btnBottom = 10;
    size_t indexPath = 0;
    std::function<void(size_t row)> doRefreshBlock;

private:
    std::shared_ptr<KSSuSubNameModel> _model;
};

class KSSuSubNameVC : public platform::ui::ViewController, public platform::ui::TableViewDataSource {
public:
    static constexpr const char* kListPath = "Sdkhome/myxiaohao";
    static constexpr const char* kAddPath = "loginxiao/addxiaohao";
    static constexpr const char* kRenamePath = "Sdkhome/editxiaohao";
    static constexpr size_t kMaxNameLength = 8;

    KSSuSubNameVC();
    ~KSSuSubNameVC() override;
    const char* className() const override { return "KSSuSubNameVC"; }
    void viewDidLoad() override;

    void loadData();
    void addSubName();
    void addSubNameWithName(const std::string& name);
    void showEditSubnameAlterWithModel(const std::shared_ptr<KSSuSubNameModel>& model);
    void doEditSubNameWithModel(const std::shared_ptr<KSSuSubNameModel>& model, const std::string& nickname);
    void doLogout();

    const std::vector<std::shared_ptr<KSSuSubNameModel>>& dataSource() const { return _dataSource; }
    std::function<void()> logoutBlock;
    // The main account's avatar; set before the page loads.
    std::string iconUrl;

    platform::ui::ImageView* iconView = nullptr;
    platform::ui::Label* nameL = nullptr;
    platform::ui::TableView* tableView = nullptr;
    platform::ui::Button *addBtn = nullptr, *logoutBtn = nullptr;

    size_t numberOfRows(platform::ui::TableView* table) override;
    double heightForRow(platform::ui::TableView* table, size_t row) override;
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;
    void didSelectRow(platform::ui::TableView* table, size_t row) override;

private:
    // The add and rename dialogs: one field; "确认" runs `confirmed` with a
    // name of valid length, else shows "请输入有效字符".
    void presentNameAlert(const std::string& title, std::function<void(const std::string&)> confirmed);
    void toast(const std::string& text);

    ge::RefPtr<platform::ui::TableView> _tableView;
    std::vector<std::shared_ptr<KSSuSubNameModel>> _dataSource;
    uint64_t _listRequests = 0;
    // The add, until its reply: one add per confirm, the add button off meanwhile.
    platform::ui::InFlightGuard _adding;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
