#pragma once
// The cards of the shop's grids: a sponsor gift (name, picture with count,
// "name x count"), an infinite-pay tier (price, and a glow over the card
// for tiers that can be chosen) and an item of a pick list (picture with
// count, name; a tap on the picture reports the item).
#include "operations/giftbag/GiftBagModels.h"
#include "views/GifView.h"
#include "views/ImageLoader.h"
#include "views/TableView.h"

namespace ui = platform::ui;

class ZzlbCell : public ui::ReusableCell {
public:
    explicit ZzlbCell(double screenWidth);
    const char* kindName() const override { return "ZzlbCell"; }
    void setZzlbmodel(const giftbag::GroupModel& model);

    giftbag::GroupModel zzlbmodel;
    ge::RefPtr<ui::View> bg_View, img_bg_View;
    ge::RefPtr<ui::Label> Title_label, Godsname_label, good_num;
    ge::RefPtr<ui::RemoteImageView> icon;
};

class WxscCell : public ui::ReusableCell {
public:
    explicit WxscCell(double screenWidth);
    const char* kindName() const override { return "WxscCell"; }
    void setMWxscModel(const giftbag::WxscModel& model);

    ge::RefPtr<ui::View> bg_View;
    ge::RefPtr<ui::Label> price_label;
    ge::RefPtr<ui::GifView> webView;  // the glow
};

class SxlbPocCellDelegate {
public:
    virtual ~SxlbPocCellDelegate() = default;
    virtual void popItemImageClick(const giftbag::GroupModel& model) = 0;
};

class SxlbPocCell : public ui::ReusableCell {
public:
    explicit SxlbPocCell(std::string reuseIdentifier = "SxlbPocCell");
    const char* kindName() const override { return "SxlbPocCell"; }
    void setModel(const giftbag::GroupModel& model);
    void pop_onclick();

    giftbag::GroupModel model;
    SxlbPocCellDelegate* delegate = nullptr;  // not owned: the list that shows the cell
    ge::RefPtr<ui::View> bg_View;
    ge::RefPtr<ui::RemoteImageView> Image_View;
    ge::RefPtr<ui::Label> title_View, num_View;
};
