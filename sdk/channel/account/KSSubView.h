#pragma once
// The small-account picker of the login screen: the logged-in account's
// small accounts for this game, one row each, an add button, and the
// report of the chosen one to the server. Only a choice the server accepts
// reaches `loginBlock`; a refusal ends in an alert and the picker leaves,
// so that the player logs in anew.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Value.h"
#include "views/Controls.h"
#include "views/InFlight.h"
#include "views/TableView.h"
#include "views/ViewController.h"

// One small account as the list reply gives it.
struct KSSubViewModel {
    ge::Value xiaohao_id;  // the record's "id"
    std::optional<std::string> nickname, username, sign, login_time, lasttime;
    // Null for a record that is not a dictionary.
    static std::shared_ptr<KSSubViewModel> fromValue(const ge::Value& record);
    // The records of a list; entries that are not dictionaries are skipped.
    static std::vector<std::shared_ptr<KSSubViewModel>> listFromValue(const ge::Value& list);
};

class KSSubViewCell : public platform::ui::ReusableCell {
public:
    static constexpr const char* kIdentifier = "KSSubViewCell";
    KSSubViewCell();
    platform::ui::Label* nameL() const { return _name.get(); }
    platform::ui::Label* lastL() const { return _last.get(); }

private:
    ge::RefPtr<platform::ui::Label> _name, _last;
};

class KSSubView : public platform::ui::View, public platform::ui::TableViewDataSource {
public:
    static constexpr double kWidth = 300, kHeight = 310, kRowHeight = 55;
    static constexpr size_t kMaxNicknameLength = 8;

    static ge::RefPtr<KSSubView> create();
    KSSubView();
    ~KSSubView() override;

    platform::ui::TableView* tableView() const { return _table.get(); }
    platform::ui::Label* nameL() const { return _name.get(); }
    platform::ui::ImageView* iconView() const { return _icon.get(); }
    const std::vector<std::shared_ptr<KSSubViewModel>>& dataSource() const { return _rows; }

    // The controller that presents the picker's alerts; it owns the picker
    // and clears this before it goes.
    platform::ui::ViewController* myVC = nullptr;
    std::function<void(const std::shared_ptr<KSSubViewModel>& chosen)> loginBlock;

    // Shows the account's name and asks for its small accounts.
    void loadData();
    // The add button: asks for a nickname of 1 to 8 characters.
    void addSub();
    void addSubNameWithName(const std::string& nickname);
    // A tapped row: reports the choice and hands it on when accepted.
    void didSelectRow(size_t row);
    void checkLoginDataWithModel(const std::shared_ptr<KSSubViewModel>& model,
                                 platform::ui::InFlightGuard::HoldPtr hold);
    void showAlterWithTitle(const std::string& message);
    // Empties the list and leaves the panel.
    void doLogout();

    size_t numberOfRows(platform::ui::TableView* table) override;
    double heightForRow(platform::ui::TableView*, size_t) override { return kRowHeight; }
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;

private:
    void presentAlert(platform::AlertController* alert);
    // One add or choice at a time: the add button is off while either is out.
    platform::ui::InFlightGuard _sending;
    ge::RefPtr<platform::ui::TableView> _table;
    ge::RefPtr<platform::ui::Label> _name;
    ge::RefPtr<platform::ui::ImageView> _icon;
    std::vector<std::shared_ptr<KSSubViewModel>> _rows;
    // Replies that arrive after the picker is gone find this false.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
