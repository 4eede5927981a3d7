/*
 * Builds two dialogs on one shared panel, a titled background with a three-column grid of icons:
 * one returns the item the player taps, the other shows a list of rewards and closes on a tap of
 * the panel. The shared viewDidLoad first lets the dialog prepare its items, then lays out the
 * views and reloads the grid, which asks the dialog for its count and cells. Items, type and
 * delegate therefore have to be set before the view loads. Each dialog reports to its delegate
 * once at most and then dismisses itself, and it calls the delegate only while the alive flag
 * handed over with it is still true.
 */
#include "operations/giftbag/GiftDialogs.h"

#include "operations/widgets/SdkPresentation.h"

using giftbag::shownText;

namespace {
const ui::Color kBrown{132 / 255.0, 53 / 255.0, 21 / 255.0, 1};
// Both dialogs register their cells under this name and cast what they dequeue to PopItemCell
// without a check, so no other cell class may use it in these grids.
const char* kCellIdentifier = "test";
}  // namespace

void PopDialogModel::initWithDict(const ge::ValueMap& dict) {
    std::pair<const char*, ge::Value PopDialogModel::*> fields[] = {
        {"goods_id", &PopDialogModel::goods_id}, {"goods_name", &PopDialogModel::goods_name},
        {"goods_num", &PopDialogModel::goods_num}, {"icon", &PopDialogModel::icon},
        {"price", &PopDialogModel::price},        {"title", &PopDialogModel::title},
        {"valuable", &PopDialogModel::valuable},  {"probability", &PopDialogModel::probability}};
    // Same rule as the other gift records: a null or missing key leaves the member alone, so
    // calling this on a filled record merges into it.
    for (auto& [name, member] : fields) {
        auto found = dict.find(name);
        if (found != dict.end() && !found->second.isNull()) this->*member = found->second;
    }
}

PopDialogModel PopDialogModel::PopDialogDict(const ge::ValueMap& dict) {
    PopDialogModel model;
    model.initWithDict(dict);
    return model;
}

// W is the screen's width, not the cell's. The picks flag is fixed at construction and decides
// whether the icon reacts to taps at all.
PopItemCell::PopItemCell(double W, bool picks) : ui::ReusableCell(kCellIdentifier) {
    // Repeats the grid's item width from viewDidLoad, where w is W - 40 and an item is (w - 32) /
    // 3. For W = 390 both give 106, which centres the 60-point icon at x = 23. Change one and the
    // title and icon no longer line up with the item.
    const double c = std::max(0.0, ((W - 40) - 20 - 12) / 3);
    title_View = ui::Label::create({0, 60, c, 20});
    title_View->setTextAlignment(ui::TextAlignment::Center);
    title_View->setUserInteractionEnabled(false);
    addSubview(title_View.get());
    bg_View = ui::View::create({c / 2 - 30, 0, 60, 60});
    bg_View->layer().contents = ui::Image::named("gm_store_prop_bg.png");
    bg_View->setClipsToBounds(true);
    addSubview(bg_View.get());
    num_View = ui::Label::create({0, 45, 60, 10});
    num_View->setFont(ui::Font::system(10));
    num_View->setTextAlignment(ui::TextAlignment::Right);
    num_View->setTextColor({0, 1, 1, 1});
    num_View->setUserInteractionEnabled(false);
    bg_View->addSubview(num_View.get());
    Image_View = ui::RemoteImageView::create({5, 5, 50, 50});
    Image_View->setUserInteractionEnabled(true);
    Image_View->setAccessibilityId("Image_View");
    if (picks)
        Image_View->addGestureRecognizer(ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) {
                                             // onPick is looked up at the time of the tap, so a
                                             // reused cell can be given a new handler without
                                             // touching the recognizer, and a cell with none
                                             // ignores the tap.
                                             if (onPick) onPick();
                                         }).get());
    bg_View->addSubview(Image_View.get());
}

// Sets text, image and count together on each call, so a reused cell keeps nothing from its
// previous item; absent values show as empty text.
void PopItemCell::show(const ge::Value& icon, const ge::Value& name, const ge::Value& count) {
    Image_View->setImageURL(shownText(icon));
    title_View->setText(shownText(name));
    title_View->setFont(ui::Font::system(12));
    title_View->setTextColor(ui::Color::black());
    num_View->setText(shownText(count));
}

void GiftItemsDialog::viewDidLoad() {
    // Has to come first: the reload at the end reads the list this call may shorten.
    prepareItems();
    const double W = sdk_screens::screenWidth(), H = sdk_screens::screenHeight();
    // On a 390 by 844 screen w is 350, h is 302, x is 20 and y is 271. h serves only to centre the
    // panel; the panel itself is 20 points taller, at 322.
    const double w = W - 40, h = H / 2 - 120, x = W / 2 - w / 2, y = H / 2 - h / 2;
    collectionView = ui::CollectionView::create({x + 10, y + 40, std::max(0.0, w - 20), std::max(0.0, H / 2 - 190)});
    collectionView->setBackgroundColor(ui::Color::white(1));
    // Three items of (w - 32) / 3 leave 12 of the grid's w - 20 points for the 3-point spacing:
    // with w = 350, 3 * 106 + 12 = 330. The height of 80 is the cell's 60-point icon plus its
    // 20-point title.
    collectionView->setLayout({{std::max(0.0, (w - 32) / 3), 80}, 3, 3, 3, 3, 3, 3});
    collectionView->setDataSource(this);
    view()->addSubview(collectionView.get());

    root_view = ui::View::create({x, y, w, std::max(0.0, H / 2 - 100)});
    root_view->layer().contents = ui::Image::named("gm_store_chose_porp.png");
    root_view->setClipsToBounds(true);
    root_view->setAccessibilityId("root_view");
    root_view->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer*) { panelTapped(); }).get());
    root_back_img = ui::ImageView::create(ui::Image::named("gm_store_close.png").get());
    root_back_img->setFrame({w - 10, y - 10, 40, 40});
    // The close mark and the title take no touches, so a tap on them that lies over the panel
    // reaches root_view's recognizer.
    root_back_img->setUserInteractionEnabled(false);
    root_title = ui::Label::create({x, y + 5, w, 20});
    root_title->setText(panelTitle());
    root_title->setFont(sdk_screens::helveticaBold(14));
    root_title->setTextAlignment(ui::TextAlignment::Center);
    root_title->setTextColor(kBrown);
    root_title->setUserInteractionEnabled(false);
    view()->addSubview(root_view.get());
    view()->addSubview(root_back_img.get());
    view()->addSubview(root_title.get());
    view()->addSubview(collectionView.get());  // back on top of the panel
    collectionView->reloadData();
}

// The flag travels with the raw pointer because the pointer alone cannot show that its owner is
// gone; the weak reference does not keep the owner alive.
void XslbAdditemPopViewController::setDelegate(XslbAdditemPopViewDelegate* delegate, std::weak_ptr<bool> alive) {
    _delegate = delegate;
    _delegateAlive = std::move(alive);
}

// Narrows the list to the items whose parentid equals root_goodsid and overwrites it, so entries
// of other gifts are gone afterwards. The comparison is numeric, so a text "12" matches 12, and an
// entry without a parentid counts as 0.
void XslbAdditemPopViewController::prepareItems() {
    std::vector<ge::ValueMap> own;
    for (const ge::ValueMap& entry : xslbItemdataArray)
        if (giftbag::int32Value(giftbag::GroupModel::groupModelWithDict(entry).parentid) == root_goodsid)
            own.push_back(entry);
    xslbItemdataArray = std::move(own);
}

size_t XslbAdditemPopViewController::numberOfItems(ui::CollectionView*) { return xslbItemdataArray.size(); }

ge::RefPtr<ui::ReusableCell> XslbAdditemPopViewController::cellForItem(ui::CollectionView* grid, size_t item) {
    if (item >= xslbItemdataArray.size()) return nullptr;
    ge::RefPtr<ui::ReusableCell> reused = grid->dequeueReusableCell(kCellIdentifier);
    ge::RefPtr<PopItemCell> cell(static_cast<PopItemCell*>(reused.get()));
    if (!cell) cell = ui::make<PopItemCell>(sdk_screens::screenWidth(), true);
    cell->model = giftbag::GroupModel::groupModelWithDict(xslbItemdataArray[item]);
    cell->show(cell->model.icon, cell->model.goodsname, cell->model.goodsnum);
    PopItemCell* shown = cell.get();
    // Captures a plain pointer because the cell owns this handler; a counted reference would make
    // the cell hold itself and never be freed. The model is read at the tap, so it is the item
    // shown then.
    cell->onPick = [this, shown] { popItemImageClick(shown->model); };
    return ge::RefPtr<ui::ReusableCell>(cell.get());
}

void XslbAdditemPopViewController::popItemImageClick(const giftbag::GroupModel& model) {
    if (_picked) return;  // one pick per dialog, also while it closes
    _picked = true;
    // Holds the dialog through the callback and the dismissal, since the delegate may drop its own
    // reference while handling the pick.
    ge::RefPtr<XslbAdditemPopViewController> self(this);
    // The delegate hears of the pick before the dialog closes. If its owner is gone, the pick is
    // dropped but the dialog still closes.
    if (auto alive = _delegateAlive.lock(); alive && *alive && _delegate) _delegate->transferData(model, int(index));
    dismissViewController(true);
}

void PopDialog::setDelegate(PopDialogDelegate* delegate, std::weak_ptr<bool> alive) {
    _delegate = delegate;
    _delegateAlive = std::move(alive);
}

size_t PopDialog::numberOfItems(ui::CollectionView*) { return ItemdataArray.size(); }

ge::RefPtr<ui::ReusableCell> PopDialog::cellForItem(ui::CollectionView* grid, size_t item) {
    if (item >= ItemdataArray.size()) return nullptr;
    ge::RefPtr<ui::ReusableCell> reused = grid->dequeueReusableCell(kCellIdentifier);
    ge::RefPtr<PopItemCell> cell(static_cast<PopItemCell*>(reused.get()));
    if (!cell) cell = ui::make<PopItemCell>(sdk_screens::screenWidth(), false);
    // The type selects which key spelling is read: goodsname and goodsnum for 1, goods_name and
    // goods_num otherwise. With the wrong type the icon would still appear, but name and count
    // would be empty.
    if (type == 1) {
        giftbag::PopgiftModel gift = giftbag::PopgiftModel::PopgiftDict(ItemdataArray[item]);
        cell->show(gift.icon, gift.goodsname, gift.goodsnum);
    } else {
        PopDialogModel reward = PopDialogModel::PopDialogDict(ItemdataArray[item]);
        cell->show(reward.icon, reward.goods_name, reward.goods_num);
    }
    return ge::RefPtr<ui::ReusableCell>(cell.get());
}

void PopDialog::panelTapped() {
    if (_closed) return;  // one close, one reload
    // Set before the delegate is called, so a second tap during the callback or the closing
    // animation returns at the check above.
    _closed = true;
    ge::RefPtr<PopDialog> self(this);
    if (auto alive = _delegateAlive.lock(); alive && *alive && _delegate) _delegate->poptransferData("t");
    dismissViewController(true);
}
