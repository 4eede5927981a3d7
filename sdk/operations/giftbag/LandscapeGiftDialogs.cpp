/*
 * Lays out the landscape pick dialog and reward dialog on one shared panel and supplies the cells
 * of their grids. Each viewDidLoad hands buildPanel its title, top offset and tap handler;
 * buildPanel creates the views, makes the dialog the grid's data source and loads the grid at its
 * end. The item array therefore has to be ready before buildPanel is called. In the pick dialog a
 * tap on a prop's picture travels from the cell to popItemImageClick, while the reward dialog's
 * cells report nothing.
 */
#include "operations/giftbag/LandscapeGiftDialogs.h"

#include "operations/giftbag/ShopViews.h"
#include "operations/widgets/SdkPresentation.h"
#include "views/Layout.h"

namespace {

// The panel, its close mark, title and grid, placed by constraints; the
// panel's top is `top` points below the screen's.
void buildPanel(GiftItemsDialog* dialog, const char* title, double top, std::function<void()> tapped) {
    const double W = sdk_screens::screenWidth(), H = sdk_screens::screenHeight();
    ui::View* root = dialog->view();
    root->setFrame({0, 0, W, H});

    dialog->root_view = ui::View::create();
    dialog->root_view->layer().contents = ui::Image::named("gm_store_chose_porp.png");
    dialog->root_view->setClipsToBounds(true);
    dialog->root_view->setAccessibilityId("root_view");
    // The handler is copied into the recogniser and outlives this call. Both callers capture their
    // dialog as a raw pointer, so the panel must not be kept and tapped after the dialog is gone.
    dialog->root_view->addGestureRecognizer(
        ui::TapGestureRecognizer::create([tapped](ui::GestureRecognizer*) { tapped(); }).get());
    dialog->root_back_img = ui::ImageView::create(ui::Image::named("gm_store_close.png").get());
    dialog->root_back_img->setUserInteractionEnabled(false);  // a tap on it reaches the panel
    dialog->root_title = ui::Label::create();
    dialog->root_title->setFont(sdk_screens::helveticaBold(14));
    dialog->root_title->setTextColor(giftbag::kBrown);
    dialog->root_title->setTextAlignment(ui::TextAlignment::Center);
    dialog->root_title->setUserInteractionEnabled(false);
    dialog->collectionView = ui::CollectionView::create();
    dialog->collectionView->setBackgroundColor(ui::Color::white(1));
    ui::FlowLayout grid;
    // On a screen 800 wide the panel is 400 and the grid 390, which holds three items a row: 3 ×
    // 95 plus 4 gaps of 3 is 297, while a fourth would need 395.
    grid.itemSize = {95, 95};
    grid.minimumLineSpacing = grid.minimumInteritemSpacing = 3;
    grid.insetTop = grid.insetLeft = grid.insetBottom = grid.insetRight = 3;
    dialog->collectionView->setLayout(grid);
    dialog->collectionView->setDataSource(dialog);

    root->addSubview(dialog->root_view.get());
    ui::View* panel = dialog->root_view.get();
    panel->addSubview(dialog->root_back_img.get());
    panel->addSubview(dialog->root_title.get());
    panel->addSubview(dialog->collectionView.get());
    // With H = 400 the panel is 200 + 100 = 300 high. Constraints name other views, so every view
    // is added to its parent before any is set.
    ui::constrain(panel).height(H / 2 + H / 4).width(W / 2).left(root, W / 4).top(root, top);
    // The close mark keeps to the panel's top, the title spans the panel.
    ui::constrain(dialog->root_back_img.get()).size(40, 40).right(panel, -5);
    ui::constrain(dialog->root_title.get()).height(15).widthOf(panel).top(panel, 10);
    ui::constrain(dialog->collectionView.get())
        .top(dialog->root_title.get(), 35)
        .left(panel, 5)
        .right(panel, -5)
        .bottom(panel, -30);
    dialog->root_title->setText(title);
    // The grid was created without a frame, so the constraints are resolved first and the reload
    // then works with its real size.
    root->layoutIfNeeded();
    dialog->collectionView->reloadData();
}

}  // namespace

void XslbAdditemLandes::viewDidLoad() {
    prepareItems();  // only the gift's own props, in their order
    // Guarded because front() on an empty vector is undefined; with no props the model keeps its
    // default state and the grid is empty.
    if (!xslbItemdataArray.empty()) model = giftbag::GroupModel::groupModelWithDict(xslbItemdataArray.front());
    const double H = sdk_screens::screenHeight();
    // An eighth above, three quarters of panel and an eighth below centre it: 50 + 300 + 50 for H
    // = 400.
    buildPanel(this, panelTitle(), H / 8, [this] { panelTapped(); });
}

ge::RefPtr<ui::ReusableCell> XslbAdditemLandes::cellForItem(ui::CollectionView* grid, size_t item) {
    if (item >= xslbItemdataArray.size()) return nullptr;
    ge::RefPtr<ui::ReusableCell> reused = grid->dequeueReusableCell("test");
    // Valid as long as this grid is given nothing but SxlbPocCell under "test".
    ge::RefPtr<SxlbPocCell> cell(static_cast<SxlbPocCell*>(reused.get()));
    if (!cell) cell = ui::make<SxlbPocCell>("test");
    cell->setModel(giftbag::GroupModel::groupModelWithDict(xslbItemdataArray[item]));
    // Set for reused cells as well as new ones; a cell without a delegate ignores taps on its
    // picture.
    cell->delegate = this;
    return ge::RefPtr<ui::ReusableCell>(cell.get());
}

// This override fulfils the cell delegate's pure virtual method and passes the pick to the
// portrait dialog's handling. The call is qualified with the base class, since an unqualified one
// would call itself forever.
void XslbAdditemLandes::popItemImageClick(const giftbag::GroupModel& picked) {
    XslbAdditemPopViewController::popItemImageClick(picked);
}

void PopLandesDialog::viewDidLoad() {
    const double H = sdk_screens::screenHeight();
    // H/4 - H/8 is H/8, the same top as the pick dialog's.
    buildPanel(this, panelTitle(), H / 4 - H / 8, [this] { panelTapped(); });
}

ge::RefPtr<ui::ReusableCell> PopLandesDialog::cellForItem(ui::CollectionView* grid, size_t item) {
    if (item >= ItemdataArray.size()) return nullptr;
    ge::RefPtr<ui::ReusableCell> reused = grid->dequeueReusableCell("test");
    ge::RefPtr<PopzpLandesCell> cell(static_cast<PopzpLandesCell*>(reused.get()));
    if (!cell) cell = ui::make<PopzpLandesCell>();
    // Type 1 entries are received gifts and every other type is read as a prize; the two
    // dictionaries go through different models but end in the same three views.
    if (type == 1)
        cell->setGiftmodel(giftbag::PopgiftModel::PopgiftDict(ItemdataArray[item]));
    else
        cell->setModel(PopDialogModel::PopDialogDict(ItemdataArray[item]));
    return ge::RefPtr<ui::ReusableCell>(cell.get());
}
