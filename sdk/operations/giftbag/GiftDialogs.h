#pragma once
// The shop's two item dialogs, one panel over a dimmed backdrop: the prop
// pick dialog ("选择道具"), whose icon taps hand one prop back with the
// row it was opened for, and the reward dialog ("奖励道具"), which shows
// what was just received and tells its delegate when it is closed. A tap
// on the panel outside the grid closes either.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "operations/giftbag/GiftBagModels.h"
#include "views/Controls.h"
#include "views/ImageLoader.h"
#include "views/TableView.h"
#include "views/ViewController.h"

namespace ui = platform::ui;

// A reward record: eight texts, filled by name.
struct PopDialogModel {
    ge::Value goods_id, goods_name, goods_num, icon, price, title, valuable, probability;

    void initWithDict(const ge::ValueMap& dict);
    static PopDialogModel PopDialogDict(const ge::ValueMap& dict);
};

// An item of a dialog's grid: icon over its frame, count, name.
class PopItemCell : public ui::ReusableCell {
public:
    // `screenWidth` gives the cell's width; a picking cell's icon takes taps.
    PopItemCell(double screenWidth, bool picks);
    const char* kindName() const override { return "PopItemCell"; }
    void show(const ge::Value& icon, const ge::Value& name, const ge::Value& count);

    ge::RefPtr<ui::View> bg_View;
    ge::RefPtr<ui::RemoteImageView> Image_View;
    ge::RefPtr<ui::Label> title_View, num_View;
    giftbag::GroupModel model;      // the pick dialog's record of this cell
    std::function<void()> onPick;   // the pick dialog's icon tap
};

// The panel both dialogs share.
class GiftItemsDialog : public ui::ViewController, public ui::CollectionViewDataSource {
public:
    void viewDidLoad() override;
    ge::RefPtr<ui::View> root_view;
    ge::RefPtr<ui::ImageView> root_back_img;
    ge::RefPtr<ui::Label> root_title;
    ge::RefPtr<ui::CollectionView> collectionView;

protected:
    virtual const char* panelTitle() const = 0;
    virtual void panelTapped() = 0;
    virtual void prepareItems() {}
};

class XslbAdditemPopViewDelegate {
public:
    virtual ~XslbAdditemPopViewDelegate() = default;
    virtual void transferData(const giftbag::GroupModel& picked, int index) = 0;
};

class XslbAdditemPopViewController : public GiftItemsDialog {
public:
    const char* className() const override { return "XslbAdditemPopViewController"; }
    std::vector<ge::ValueMap> xslbItemdataArray;
    int32_t root_goodsid = 0;
    int64_t index = 0;
    // The delegate, used while `alive` holds true (the delegate may go first).
    void setDelegate(XslbAdditemPopViewDelegate* delegate, std::weak_ptr<bool> alive);

    size_t numberOfItems(ui::CollectionView* grid) override;
    ge::RefPtr<ui::ReusableCell> cellForItem(ui::CollectionView* grid, size_t item) override;
    void popItemImageClick(const giftbag::GroupModel& model);

protected:
    const char* panelTitle() const override { return "选择道具"; }
    void panelTapped() override { dismissViewController(true); }
    void prepareItems() override;  // keeps only the gift's own props

private:
    XslbAdditemPopViewDelegate* _delegate = nullptr;
    std::weak_ptr<bool> _delegateAlive;
    bool _picked = false;
};

class PopDialogDelegate {
public:
    virtual ~PopDialogDelegate() = default;
    virtual void poptransferData(const std::string& text) = 0;
};

class PopDialog : public GiftItemsDialog {
public:
    const char* className() const override { return "PopDialog"; }
    int32_t type = 0;  // 1: gift records; otherwise reward records
    std::vector<ge::ValueMap> ItemdataArray;
    void setDelegate(PopDialogDelegate* delegate, std::weak_ptr<bool> alive);

    size_t numberOfItems(ui::CollectionView* grid) override;
    ge::RefPtr<ui::ReusableCell> cellForItem(ui::CollectionView* grid, size_t item) override;

protected:
    const char* panelTitle() const override { return "奖励道具"; }
    void panelTapped() override;

private:
    PopDialogDelegate* _delegate = nullptr;
    std::weak_ptr<bool> _delegateAlive;
    bool _closed = false;
};
