#pragma once
// A row of the purchase-limited gift list: the gift's title, a strip of its
// goods scrolled sideways, the time left and a buy button whose tap hands
// the gift's activity id, goods id and amount to the delegate. Also the
// strip's goods cell (picture, count, name), which the landscape row shares.
#include <cstdint>
#include <string>
#include <vector>

#include "operations/giftbag/GiftBagModels.h"
#include "views/Controls.h"
#include "views/ImageLoader.h"
#include "views/TableView.h"

namespace ui = platform::ui;

// One goods entry of a gift's strip.
class XglbItemColl : public ui::ReusableCell {
public:
    static constexpr const char* kReuseIdentifier = "CollectionCellID";
    XglbItemColl();
    const char* kindName() const override { return "XglbItemColl"; }
    void setXglbitemmodel(const giftbag::XglbItemModel& model);

    ge::RefPtr<ui::View> item_img_bg;
    ge::RefPtr<ui::RemoteImageView> icon;
    ge::RefPtr<ui::Label> good_num, goodnamelabel;
};

class XglbCellTableViewCellDelegate {
public:
    virtual ~XglbCellTableViewCellDelegate() = default;
    virtual void xglbBuyItemClick(const std::string& activityId, const std::string& goodsid,
                                  const std::string& aomunt) = 0;
};

class XglbCellTableViewCell : public ui::ReusableCell, public ui::CollectionViewDataSource {
public:
    static constexpr const char* kReuseIdentifier = "xglbCell";
    // Builds the row for a screen `screenWidth` points wide.
    explicit XglbCellTableViewCell(double screenWidth);
    const char* kindName() const override { return "XglbCellTableViewCell"; }

    // Shows the gift (the record is not kept): ids and amount for the buy
    // tap, the time left as of now, the strip at `collectionViewOffsetX`.
    void setXglbmodel(const giftbag::XglbModel& model);
    // The gift's goods (its "goods_list"); the strip shows them at once.
    void setItemmodel(std::vector<ge::ValueMap> items);
    void setCollectionViewOffsetX(double offset) { collectionViewOffsetX = offset; }
    void xglbBtnOnclick();

    size_t numberOfItems(ui::CollectionView* strip) override;
    ge::RefPtr<ui::ReusableCell> cellForItem(ui::CollectionView* strip, size_t item) override;
    void scrollViewDidScroll(ui::CollectionView* strip) override;

    int32_t xglb_activity_id = 0, xglb_goods_id = 0, xglb_aomunt = 0;
    std::vector<ge::ValueMap> itemmodel;
    double collectionViewOffsetX = 0;
    XglbCellTableViewCellDelegate* delegate = nullptr;  // not owned: the controller outlives its rows

    ge::RefPtr<ui::View> backView, title_bg_View;
    ge::RefPtr<ui::Label> title_label, end_time;
    ge::RefPtr<ui::CollectionView> collectionView;
    ge::RefPtr<ui::Button> Btnpay;
};
