#pragma once
// The resource pavilion, portrait form: four tabs over the game — resource
// offers bought or received with a countdown to their end, the welfare and
// the super turntable (with its treasure box), and sponsor privileges.
// Requests, draws and pops are PavilionBase's; this form lays its screen
// out by frames per screen height and counts down on epoch seconds,
// stopping when the pavilion closes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "operations/pavilion/PavilionBase.h"
#include "views/Clock.h"

class HCCountdown;

namespace pavilion {

// The frames of the portrait screen differ by screen height; these are the
// heights with frames of their own. Other heights take the nearest class
// below them (the smallest class for smaller screens).
int layoutClassForHeight(double height);

class ResourcePavilion : public PavilionBase {
public:
    ResourcePavilion();
    ~ResourcePavilion() override;
    const char* className() const override { return "ResourcePavilion"; }
    void viewDidLoad() override;

    // --- tabs and closing ---------------------------------------------------
    void zygBtnOnclick();
    void flzpBtnOnclick();
    void cjzpBtnOnclick();
    void zztqBtnOnclick();
    void creatOrderCallBack();

    // --- resource tab ---------------------------------------------------------
    void activeCountDownAction();
    // A tap on row `row` of the activity list.
    void selectActivity(size_t row);

    // --- turntables -------------------------------------------------------------
    void cjzp_o_onclick();
    void cjzp_w_onclick();
    void cjzp_bx();
    void reveiveSuperCumulativeReward();
    void showAlertControllerWithMessage(const std::string& message);

    // --- lists and grids ---------------------------------------------------------------
    size_t numberOfRows(ui::TableView* table) override;
    double heightForRow(ui::TableView* table, size_t row) override;
    ge::RefPtr<ui::ReusableCell> cellForRow(ui::TableView* table, size_t row) override;
    size_t numberOfItems(ui::CollectionView* grid) override;
    ge::RefPtr<ui::ReusableCell> cellForItem(ui::CollectionView* grid, size_t item) override;

    // --- state ------------------------------------------------------------------------
    int layoutClass = 0;

    std::vector<ge::ValueMap> zygleftDataInfosublistArray;
    std::unique_ptr<HCCountdown> countdown;
    ge::RefPtr<ui::Timer> activeTimer;
    int64_t secondsCountDown = 0;
    size_t selectedRow = 0;

    // Views of the screen.
    ge::RefPtr<ui::View> root_view, zyg_title_stack, zyg_view, flzp_view, cjzp_view, zztq_view;
    ge::RefPtr<ui::ImageView> zyg_back_Image, zyg_title_img, zyg_zyg_hd, zyg_flzp_hd, zyg_cjzp_hd, zyg_zztq_hd;
    ge::RefPtr<ui::Button> zyg_btn, zyg_flzp, zyg_cjzp, zyg_zztq;
    ge::RefPtr<ui::Label> zyg_btomm_root_title;
    // The resource tab.
    ge::RefPtr<ui::View> zyg_left_view, zyg_right_view, zyg_right_root_view;
    ge::RefPtr<ui::TableView> zyg_left_tableview;
    ge::RefPtr<ui::Label> zyg_ljlq_label, zyg_mrlq_label, zyg_right_root_title, zyg_right_root_goods_num,
        zyg_djs_label;
    ge::RefPtr<ui::RemoteImageView> zyg_right_root_image;
    ge::RefPtr<ui::CollectionView> zyg_right_collection;
    ge::RefPtr<ui::Button> zyg_btn_isbuy;
    // The super turntable's box.
    ge::RefPtr<ui::View> cjzp_jdtbj, cjzp_jdt;
    ge::RefPtr<ui::ImageView> cjzp_bx_img, cjzp_bx_hd;
    ge::RefPtr<ui::Label> cjzp_bx_label;

protected:
    void listLoaded(const ge::Value& data) override;
    void detailLoaded(const ge::Value& data) override;
    bool hasDetail() const override { return _hasDetail; }
    SlotStyle slotStyle(bool super) const override;
    void superLoaded(const ge::Value& data) override;
    void refuseDraw() override;
    ge::RefPtr<PopDialog> makeRewardPop() const override;
    void stopTimers() override { stopCountdown(); }

private:
    void buildViews();
    void buildResourceTab(double W);
    void buildWheel(Wheel& wheel, ui::View* container, bool super, double W);
    void showTab(int32_t tab);
    void boxClaimed(const ge::Value& data);
    void stopCountdown();

    bool _hasDetail = false;
    bool _observing = false;
};

}  // namespace pavilion
