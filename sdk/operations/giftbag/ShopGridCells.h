#pragma once
// The cards of the shop's grid: a sponsor gift (name, picture with count,
// "name x count") and an infinite-pay tier (price, and a glow over the card
// for tiers that can be chosen).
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
