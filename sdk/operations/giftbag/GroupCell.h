#pragma once
// A row of the timed-gift list: the gift's picture, count and name, a buy
// button titled with the price, and three item slots the player fills by
// picking. Slot taps and the buy tap go to the delegate; the row's picks
// live in its record, so a reused cell shows exactly its record.
#include <cstdint>
#include <string>

#include "operations/giftbag/GiftBagModels.h"
#include "operations/widgets/SdkWidgets.h"
#include "views/Controls.h"
#include "views/ImageLoader.h"
#include "views/TableView.h"

namespace ui = platform::ui;

class GroupCell;

class GroupCellDelegate {
public:
    virtual ~GroupCellDelegate() = default;
    virtual void invoiceRecordsListCellBtnClick(ui::Button* sender, const std::string& lable01,
                                                const std::string& lable02, const std::string& lable03,
                                                const std::string& subids, const std::string& goodsid,
                                                const std::string& amount) = 0;
    // Optional: a delegate that does not pick items leaves it out.
    virtual bool respondsToShowSelectMenu() const { return true; }
    virtual void showSelectMenu(GroupCell* cell, int32_t goodsid, int64_t row, int64_t column, int64_t column01,
                                int64_t column02, int64_t column03) = 0;
};

class GroupCell : public ui::ReusableCell {
public:
    static constexpr const char* kEmptySlot = "道具";

    // Builds the row for a screen `screenWidth` points wide.
    explicit GroupCell(double screenWidth);
    const char* kindName() const override { return "GroupCell"; }

    void setModel(const giftbag::GroupModel& model);
    const giftbag::GroupModel& model() const { return _model; }
    GroupCellDelegate* delegate = nullptr;  // not owned: the controller outlives its rows
    ui::TableView* tableView = nullptr;     // not owned: the table that shows this cell

    void payBtnOnclick();
    void slotOnclick(int slot);

    int32_t s_goodsid_01 = 0, s_goodsid_02 = 0, s_goodsid_03 = 0;

    ge::RefPtr<ui::View> title_bg_View, body_bg_View, xslb_stack, xslb_left_img_bj;
    ge::RefPtr<ui::Label> xslb_title_layout, xslb_root_num;
    ge::RefPtr<JFLabel> xslb_root_title;
    ge::RefPtr<ui::RemoteImageView> xslb_left_img;
    ge::RefPtr<ui::ImageView> xslb_item_jiahao;
    ge::RefPtr<ui::Button> xslb_item_button;
    ge::RefPtr<ui::View> slotView[3];
    ge::RefPtr<ui::ImageView> slotBackground[3];
    ge::RefPtr<ui::Label> slotLabel[3];
    ge::RefPtr<ui::Label> slotCount[3];
    ge::RefPtr<ui::RemoteImageView> slotPicture[3];

private:
    void emptySlots();
    int32_t& slotId(int slot);
    giftbag::GroupModel _model;
    ge::RefPtr<ui::Image> image3, image_item;
};
