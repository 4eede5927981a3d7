#pragma once
// The resource pavilion's records and cells: an activity of the resource
// list (ZygLeftModel, ZygLeftCell; ZyglandesLeftCell in the landscape
// grid), a goods item of the selected activity
// (ZygRigthCellCollectionViewCell) and a sponsor privilege with its own
// countdown (ZztqModel, ZztqCell; ZztqLandsCell in landscape).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Value.h"
#include "operations/giftbag/GiftBagModels.h"
#include "views/Clock.h"
#include "views/Controls.h"
#include "views/ImageLoader.h"
#include "views/TableView.h"

namespace pavilion {

namespace ui = platform::ui;

// The three looks of a buy/receive button: bought and received (disabled
// "已领取"), bought ("一键领取"), neither ("购买领取").
void showReceived(ui::Button* button);
void showReceivable(ui::Button* button, const char* title);
// An offer whose time is up and that was not bought: nothing to buy any
// more, so the button is disabled.
constexpr const char* kEndedTitle = "已结束";
void showEnded(ui::Button* button);

// One entry of the resource activity list.
struct ZygLeftModel {
    int32_t activity_id = 0;
    int32_t is_free = 0;
    ge::Value logo, price, title;

    void initWithDict(const ge::ValueMap& dict);
    static ZygLeftModel ZygLeftDict(const ge::ValueMap& dict);
};

// A row of the portrait activity list: logo, title and price on a
// background that shows the selection.
class ZygLeftCell : public ui::ReusableCell {
public:
    static constexpr const char* kReuseIdentifier = "zygleftcell";
    ZygLeftCell();
    const char* kindName() const override { return "ZygLeftCell"; }
    void setMdate(const ZygLeftModel& model);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }

    ge::RefPtr<ui::View> root_view;
    ge::RefPtr<ui::RemoteImageView> icon_img;
    ge::RefPtr<ui::Label> title_label, price_label;
    int32_t zygpson = 0;
    // The row the cell shows, and what a tap on it does (the list's owner
    // selects the row).
    size_t row = 0;
    std::function<void(ZygLeftCell*)> tapped;

private:
    bool _selected = false;
};

// An item of the landscape activity grid: logo, title and price ("元") on
// a 90-point square whose picture shows the selection. The goods line lies
// below the clipped square, out of sight.
class ZyglandesLeftCell : public ui::ReusableCell {
public:
    static constexpr const char* kReuseIdentifier = "ZYGLEFTBCELL";
    ZyglandesLeftCell();
    const char* kindName() const override { return "ZyglandesLeftCell"; }
    void setZyglbmodel(const giftbag::GroupModel& model);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }

    giftbag::GroupModel zyglbmodel;
    ge::RefPtr<ui::View> bg_View;
    ge::RefPtr<ui::RemoteImageView> icon;
    ge::RefPtr<ui::Label> Title_label, Godsname_label, good_pric;

private:
    bool _selected = false;
};

// A goods item of the selected activity: icon on its frame, count, name.
class ZygRigthCellCollectionViewCell : public ui::ReusableCell {
public:
    static constexpr const char* kReuseIdentifier = "zyg_rigth_cell";
    ZygRigthCellCollectionViewCell();
    const char* kindName() const override { return "ZygRigthCellCollectionViewCell"; }
    void setZygRightMode(const giftbag::GroupModel& model);

    ge::RefPtr<ui::View> root_view, img_bg_view;
    ge::RefPtr<ui::RemoteImageView> img_view;
    ge::RefPtr<ui::Label> title_label, goods_num_label;
};

// One sponsor privilege ("activity_info" of a privilege list entry).
struct ZztqModel {
    ge::Value activity_id, activity_intro, count_down_minute, count_down_start, end_time, is_buy, is_free,
        is_receive, logo, price, title, turntable_num;
    std::vector<ge::ValueMap> rootlist, sublist;

    void initWithDict(const ge::ValueMap& dict);
    static ZztqModel ZztqDict(const ge::ValueMap& dict);
};

class ZztqCellDelegate {
public:
    virtual ~ZztqCellDelegate() = default;
    virtual void zztqItemImageClick(const ZztqModel& model) = 0;
};

// A privilege row: title, main goods, daily goods, the time left and the
// buy/receive button. Each configuration stops the previous countdown
// before it starts its own; `setTime` stops it from outside.
class ZztqCell : public ui::ReusableCell {
public:
    static constexpr const char* kReuseIdentifier = "zztqcell";
    explicit ZztqCell(double screenWidth);
    ~ZztqCell() override;
    const char* kindName() const override { return "ZztqCell"; }

    void setMZztqdate(const ZztqModel& model);
    void getDataroot(const ge::Value& activityId, const ge::Value& logo, const ge::Value& price,
                     const ge::Value& title);
    void activeCountDownAction();
    void setTime();
    void zztqBtnOnclick();
    // The delegate is not held; `alive` says whether it still exists.
    void setDelegate(ZztqCellDelegate* delegate, std::weak_ptr<bool> alive);
    bool isCounting() const { return activeTimer != nullptr; }

    ZztqModel mZztqdate;
    int64_t secondsCountDown = 0;
    int32_t isTime = 0;
    int32_t is_buy = 0;
    int32_t is_receive = 0;
    ge::RefPtr<ui::Timer> activeTimer;
    ge::RefPtr<ui::View> root_view, title_view_bg, logo_view_bg;
    ge::RefPtr<ui::Label> title_label, goodsname_label, ljlq_label, mrlq_label, root_goodsname_label,
        sublist_goodsname_label, djs_label;
    ge::RefPtr<ui::RemoteImageView> goods_icon;
    ge::RefPtr<ui::Button> btn_isbug;

private:
    ZztqCellDelegate* _delegate = nullptr;
    std::weak_ptr<bool> _delegateAlive;

protected:
    // The background panel `panelWidth` wide; the rest placed for a screen
    // `screenWidth` wide.
    ZztqCell(double screenWidth, double panelWidth);
};

using ZztqLandsCellDelegate = ZztqCellDelegate;

// The landscape privilege row: the portrait row with a panel as wide as the
// cell is made; the pavilion constrains the panel and the button.
class ZztqLandsCell : public ZztqCell {
public:
    ZztqLandsCell(double screenWidth, double cellWidth) : ZztqCell(screenWidth, cellWidth) {}
    const char* kindName() const override { return "ZztqLandsCell"; }
};

}  // namespace pavilion
