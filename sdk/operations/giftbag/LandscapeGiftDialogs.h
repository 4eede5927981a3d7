#pragma once
// The landscape shop's two dialogs: the prop pick dialog and the reward
// dialog, on a panel placed by constraints (half the screen wide, three
// quarters high) with a grid of 95-point items. They keep the portrait
// dialogs' rules: the pick dialog offers only the gift's own props and hands
// back one pick; the reward dialog tells its delegate once when it closes.
#include "operations/giftbag/GiftDialogs.h"
#include "operations/giftbag/LandscapeGiftCells.h"

using XslbAdditemLandesDelegate = XslbAdditemPopViewDelegate;
using PopLandesDialogDelegate = PopDialogDelegate;

class XslbAdditemLandes : public XslbAdditemPopViewController, public SxlbPocCellDelegate {
public:
    const char* className() const override { return "XslbAdditemLandes"; }
    void viewDidLoad() override;
    ge::RefPtr<ui::ReusableCell> cellForItem(ui::CollectionView* grid, size_t item) override;
    void popItemImageClick(const giftbag::GroupModel& model) override;

    giftbag::GroupModel model;  // the first prop offered
};

class PopLandesDialog : public PopDialog {
public:
    const char* className() const override { return "PopLandesDialog"; }
    void viewDidLoad() override;
    ge::RefPtr<ui::ReusableCell> cellForItem(ui::CollectionView* grid, size_t item) override;
};
