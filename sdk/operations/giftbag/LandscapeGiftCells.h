#pragma once
// The cells of the landscape gift-bag shop and its dialogs: the timed-gift
// row (the shop's own row, re-framed, with the block the shop hands picks
// back through), the purchase-limit row with its sideways strip of goods
// (the portrait row's goods cells),
// the sponsor card, and the reward dialog's item cell (the pick dialog uses
// the shop's prop cell).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "operations/giftbag/GiftBagModels.h"
#include "operations/giftbag/GiftDialogs.h"
#include "operations/giftbag/GroupCell.h"
#include "operations/giftbag/ShopGridCells.h"
#include "operations/giftbag/XglbCells.h"
#include "views/Controls.h"
#include "views/ImageLoader.h"
#include "views/TableView.h"

namespace ui = platform::ui;

using GroupLandseCellTableDelegate = GroupCellDelegate;

// A timed-gift row of the landscape shop: three fixed slots, the buy button
// placed by constraints at the row's right, the gift's headline centred in
// its title bar.
class GroupLandseCellTableViewCell : public GroupCell {
public:
    explicit GroupLandseCellTableViewCell(double screenWidth);
    const char* kindName() const override { return "GroupLandseCellTableViewCell"; }
    void setModel(const giftbag::GroupModel& model);

    // Set by the table's owner: it delivers a pick (true) for this row.
    std::function<void(bool picked, const giftbag::GroupModel& item)> selectBlock;
};

class XglbLandesCellDelegate {
public:
    virtual ~XglbLandesCellDelegate() = default;
    virtual void xglbBuyItemClick(const std::string& activityId, const std::string& goodsid,
                                  const std::string& aomunt) = 0;
};

// A purchase-limit gift: title strip, goods strip, time left, buy button.
class XglbLandesCell : public ui::ReusableCell, public ui::CollectionViewDataSource {
public:
    // `screenWidth`: the main screen's; `width`: the cell's own.
    XglbLandesCell(double screenWidth, double width);
    const char* kindName() const override { return "XglbLandesCell"; }

    void setXglbmodel(const giftbag::XglbModel& model);
    // The gift's goods ("goods_list" entries); the strip shows them at once.
    void setItemmodel(const std::vector<ge::ValueMap>& items);
    const std::vector<ge::ValueMap>& itemmodel() const { return _items; }
    void setCollectionViewOffsetX(double offset) { collectionViewOffsetX = offset; }
    void xglbBtnOnclick();

    // Milliseconds since 1970, whole seconds, for the time left (tests
    // replace it).
    static std::function<int64_t()> nowMilliseconds;

    size_t numberOfItems(ui::CollectionView* strip) override;
    ge::RefPtr<ui::ReusableCell> cellForItem(ui::CollectionView* strip, size_t item) override;
    // Keeps where the player scrolled the strip to.
    void scrollViewDidScroll(ui::CollectionView* strip) override;

    XglbLandesCellDelegate* delegate = nullptr;  // not owned: the shop outlives its rows
    double collectionViewOffsetX = 0;
    int32_t xglb_activity_id = 0, xglb_goods_id = 0, xglb_aomunt = 0;

    ge::RefPtr<ui::View> backView, title_bg_View;
    ge::RefPtr<ui::CollectionView> collectionView;
    ge::RefPtr<ui::Label> title_label, end_time;
    ge::RefPtr<ui::Button> Btnpay;

private:
    std::vector<ge::ValueMap> _items;
};

// A sponsor-gift card: name, picture with its count, "name x count"; the
// card is 150 × 150 at the item's top left.
class MZzlbCellLandes : public ui::ReusableCell {
public:
    MZzlbCellLandes();
    const char* kindName() const override { return "MZzlbCellLandes"; }
    void setZzlbmodel(const giftbag::GroupModel& model);

    giftbag::GroupModel zzlbmodel;
    ge::RefPtr<ui::View> bg_View, img_bg_View;
    ge::RefPtr<ui::Label> Title_label, Godsname_label, good_num;
    ge::RefPtr<ui::RemoteImageView> icon;
};

// An entry of the landscape reward dialog: a received gift or a prize. Its
// picture takes no taps, so a tap on it closes the dialog like the panel.
class PopzpLandesCell : public SxlbPocCell {
public:
    PopzpLandesCell();
    const char* kindName() const override { return "PopzpLandesCell"; }
    void setModel(const PopDialogModel& model);
    void setGiftmodel(const giftbag::PopgiftModel& model);

private:
    void show(const ge::Value& icon, const ge::Value& name, const ge::Value& count);
};
