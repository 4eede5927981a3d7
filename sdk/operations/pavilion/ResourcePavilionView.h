#pragma once
// The resource pavilion, landscape form: a panel with a column of four tab
// buttons and one container per tab, all placed by constraints. The
// resource tab shows its activities as a grid (a touch going down on an
// item loads that activity's detail) beside the chosen activity's goods
// lines and its buy button; the turntables and the privilege list work as
// in portrait (PavilionBase). There is no countdown and no treasure box,
// and the payment notification is not observed.
//
// The turntables' views keep the portrait names of PavilionBase::Wheel:
// the question mark `flzp_gz` is `flzp.wenhao`, the single and the five
// draws `flzp_d_lc` and `flzp_w_lc` are `flzp.btn_o` and `flzp.btn_w`.
#include "operations/pavilion/PavilionBase.h"

namespace pavilion {

class ResourcePavilionView : public PavilionBase {
public:
    const char* className() const override { return "ResourcePavilionView"; }
    void viewDidLoad() override;

    // --- building (each once, from viewDidLoad) ----------------------------------
    void initZygView();
    void initFlzpView();
    void initCjzpView();
    void initZztView();
    void isButtonOnliction();

    // --- tabs ------------------------------------------------------------------------
    void ZygBtn_onclick();
    void FlzpBtn_onclick();
    void CjzpBtn_onclick();
    void ZztqpBtn_onclick();

    // --- turntables ------------------------------------------------------------------
    void cjzp_d_lc_onclick();
    void cjzp_w_lc_onclick();

    // --- lists and grids ---------------------------------------------------------------
    size_t numberOfRows(ui::TableView* table) override;
    double heightForRow(ui::TableView* table, size_t row) override;
    ge::RefPtr<ui::ReusableCell> cellForRow(ui::TableView* table, size_t row) override;
    size_t numberOfItems(ui::CollectionView* grid) override;
    ge::RefPtr<ui::ReusableCell> cellForItem(ui::CollectionView* grid, size_t item) override;
    void didHighlightItem(ui::CollectionView* grid, size_t item) override;

    // --- state ---------------------------------------------------------------------------
    std::vector<ge::ValueMap> zygRightDataInfoArray;
    // The grid item whose activity was asked for last (shown selected).
    size_t selectedItem = 0;

    // The screen.
    ge::RefPtr<ui::View> rootView, rootViewImg, rootZygView, rootFlzpView, rootCjzpView, rootZztqView;
    ge::RefPtr<ui::ImageView> rootColse;
    ge::RefPtr<ui::Button> ZygBtn, FlzpBtn, CjzpBtn, ZztqpBtn;
    ge::RefPtr<ui::Label> title_vip_jy, title_zyg_zp_num;
    // The resource tab.
    ge::RefPtr<ui::View> ZygleftView, ZygrightView;
    ge::RefPtr<ui::CollectionView> ZygrightCollection;
    ge::RefPtr<ui::Button> ZygBtnPay;
    ge::RefPtr<ui::Label> zyg_info_title, zyg_info_ljlq, zyg_info_ljlq_info, zyg_info_mrlq, zyg_info_mrlq_info;
    ge::RefPtr<ui::RemoteImageView> zyg_info_img;

protected:
    void listLoaded(const ge::Value& data) override;
    void detailLoaded(const ge::Value& data) override;
    bool hasDetail() const override { return _hasDetail; }
    SlotStyle slotStyle(bool super) const override;
    void refuseDraw() override;
    ge::RefPtr<PopDialog> makeRewardPop() const override;

private:
    void showTab(int32_t tab);
    void buildWheel(Wheel& wheel, ui::View* container, bool super);
    void markSelected();

    bool _hasDetail = false;
};

}  // namespace pavilion
