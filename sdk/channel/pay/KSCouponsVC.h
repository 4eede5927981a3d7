/*
 * Declares the coupon picker, the card it shows for a coupon and the data behind a card. A
 * dictionary becomes one KSCouponsModel, which travels by shared pointer from the picker's list
 * through a card to whoever receives the choice. Card and picker each carry a couponsBlock of the
 * same shape, so a choice can pass from one to the other. The picker is its own table data source,
 * so what the table shows follows _dataSource.
 */
#pragma once
// The coupon picker of the pay sheet: the player's coupons for the order's
// amount and pay way, one card each; a card the server marks unusable has
// its button disabled. Choosing a coupon hands it to the sheet and closes
// the picker; the server alone decides which coupons fit.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Value.h"
#include "views/Controls.h"
#include "views/TableView.h"
#include "views/ViewController.h"

struct KSCouponsModel {
    explicit KSCouponsModel(const ge::ValueMap& dictionary);
    // KSPayVC sends cid as the chosen coupon's id and builds its button title from two of the
    // others: pay_money "100" and coupon_money "10" give "满100减10".
    std::string gamename, cid, coupon_name, pay_money, coupon_money, av_time, av, gid;
};

class KSCouponsCell : public platform::ui::ReusableCell {
public:
    static constexpr const char* kReuseIdentifier = "KSCouponsCell";
    KSCouponsCell();
    const char* kindName() const override { return "KSCouponsCell"; }
    const std::shared_ptr<KSCouponsModel>& model() const { return _model; }
    void setModel(std::shared_ptr<KSCouponsModel> model);
    void btnClick();

    std::function<void(const std::shared_ptr<KSCouponsModel>&)> couponsBlock;
    // These accessors lend plain pointers; the RefPtr members below own the controls, so do not
    // keep one past the life of the cell.
    platform::ui::Label* nameL() const { return _nameL.get(); }
    platform::ui::Label* couponsL() const { return _couponsL.get(); }
    platform::ui::Label* moneyL() const { return _moneyL.get(); }
    platform::ui::Label* timeL() const { return _timeL.get(); }
    platform::ui::Label* showL() const { return _showL.get(); }
    platform::ui::Button* btn() const { return _btn.get(); }

private:
    std::shared_ptr<KSCouponsModel> _model;
    ge::RefPtr<platform::ui::View> _bgView;
    ge::RefPtr<platform::ui::Label> _nameL, _couponsL, _moneyL, _timeL, _showL;
    ge::RefPtr<platform::ui::Button> _btn;
};

class KSCouponsVC : public platform::ui::ViewController, public platform::ui::TableViewDataSource {
public:
    static constexpr double kRowHeight = 100;

    KSCouponsVC();
    ~KSCouponsVC() override;
    const char* className() const override { return "KSCouponsVC"; }
    void viewDidLoad() override;
    bool shouldAutorotate() const override { return false; }

    // KSPayVC fills money, paytype and couponsBlock before it presents the picker.
    std::string money;
    std::string paytype;
    std::function<void(const std::shared_ptr<KSCouponsModel>&)> couponsBlock;

    void loadData();
    void doCancel();
    void goToGameBox();
    const std::vector<std::shared_ptr<KSCouponsModel>>& dataSource() const { return _dataSource; }
    platform::ui::TableView* tableView() const { return _tableView.get(); }
    double left() const { return _left; }

    // Rows are indexes into _dataSource, so a change to the list needs a table reload.
    size_t numberOfRows(platform::ui::TableView*) override { return _dataSource.size(); }
    double heightForRow(platform::ui::TableView*, size_t) override { return kRowHeight; }
    ge::RefPtr<platform::ui::ReusableCell> cellForRow(platform::ui::TableView* table, size_t row) override;

private:
    std::vector<std::shared_ptr<KSCouponsModel>> _dataSource;
    ge::RefPtr<platform::ui::View> _couponsView;
    ge::RefPtr<platform::ui::TableView> _tableView;
    double _left = 10;
    bool _chosen = false;
    std::shared_ptr<bool> _alive;
};
