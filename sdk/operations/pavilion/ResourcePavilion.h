#pragma once
// The resource pavilion, portrait form: four tabs over the game — resource
// offers bought or received with a countdown to their end, the welfare and
// the super turntable, and sponsor privileges. Every tab loads from the SDK
// server when chosen; goods handed out show in the reward pop.
//
// A turntable draw asks the server first and then turns the wheel to the
// slot of the first prize won; the reward pop shows when the wheel stops.
// Replies are applied on the main queue and dropped once the pavilion is
// closed or when a newer request of the same kind is under way. Countdowns
// run on epoch seconds and stop when the pavilion closes.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Value.h"
#include "operations/pavilion/PavilionCells.h"
#include "views/Clock.h"
#include "views/Controls.h"
#include "views/TableView.h"
#include "views/ViewController.h"
#include "views/Window.h"

class HCCountdown;

namespace pavilion {

// The frames of the portrait screen differ by screen height; these are the
// heights with frames of their own. Other heights take the nearest class
// below them (the smallest class for smaller screens).
int layoutClassForHeight(double height);

class ResourcePavilion : public ui::ViewController, public ui::TableViewDataSource, public ui::CollectionViewDataSource,
                         public ZztqCellDelegate {
public:
    // The disc's rotation animations, per turntable.
    static constexpr const char* kWelfareSpinKey = "rotationAnimation";
    static constexpr const char* kSuperSpinKey = "rotationAnimation2";
    static constexpr double kSpinDuration = 3.0;
    // The most prizes a wheel shows.
    static constexpr size_t kSlots = 8;

    ResourcePavilion();
    ~ResourcePavilion() override;
    const char* className() const override { return "ResourcePavilion"; }
    void viewDidLoad() override;

    // --- tabs and closing ---------------------------------------------------
    void zygBtnOnclick();
    void flzpBtnOnclick();
    void cjzpBtnOnclick();
    void zztqBtnOnclick();
    void choseImage();
    void creatOrderCallBack();

    // --- resource tab ---------------------------------------------------------
    void getZygData();
    void getZygInfoData(const ge::Value& activityId, int32_t index);
    void zyglqOnclick();
    void receiveSourceGift();
    void activeCountDownAction();
    // A tap on row `row` of the activity list.
    void selectActivity(size_t row);

    // --- turntables -------------------------------------------------------------
    void getflzpData();
    void setFlzp();
    void Flzp_o_onclick();
    void Flzp_w_onclick();
    void getCjzpData();
    void setcjzp();
    void cjzp_o_onclick();
    void cjzp_w_onclick();
    void cjzp_bx();
    void reveiveSuperCumulativeReward();
    // Starts a draw of `pay_num` on the welfare (1) or super (2) wheel:
    // nothing while one runs.
    void getTurntable(int32_t count, int32_t clicktype);
    void flzp_wenhao();
    void cjzp_wenhao();
    void showAlertControllerWithMessage(const std::string& message);
    // The rotation that brings slot `slot` under the pointer, after four turns.
    static float spinToValue(int32_t circleAngle);
    // The random source of stop angles for prizes not on the wheel.
    void seedRandom(uint32_t seed) { _random.seed(seed); }

    // --- privileges ----------------------------------------------------------------
    void getzztqData();
    void zztqItemImageClick(const ZztqModel& model) override;
    void ReceivePrivilegeGif(const ge::Value& activityId);
    // Shows the received goods (1) or the prizes won (2), then loads the
    // shown tab again when `refresh` says so.
    void toPop(int32_t type, bool refresh = true);

    // --- lists and grids ---------------------------------------------------------------
    size_t numberOfRows(ui::TableView* table) override;
    double heightForRow(ui::TableView* table, size_t row) override;
    ge::RefPtr<ui::ReusableCell> cellForRow(ui::TableView* table, size_t row) override;
    size_t numberOfItems(ui::CollectionView* grid) override;
    ge::RefPtr<ui::ReusableCell> cellForItem(ui::CollectionView* grid, size_t item) override;

    // --- state ------------------------------------------------------------------------
    int32_t itemCrity = 0;
    int layoutClass = 0;
    ui::Window* window = nullptr;

    std::vector<ge::ValueMap> zygleftDataArray, zygleftDataInfoArray, zygleftDataInfosublistArray;
    ge::ValueMap zygDic;
    std::string zygxq_activity_id, zygxq_goods_id, zygxq_amount;
    std::unique_ptr<HCCountdown> countdown;
    ge::RefPtr<ui::Timer> activeTimer;
    int64_t secondsCountDown = 0;
    size_t selectedRow = 0;

    std::vector<ge::ValueMap> PopgiftDateArray, zpDateArray;
    std::vector<ge::ValueMap> mFlzpDateArray, mCjzpDateArray;
    int32_t flzp_turntable_num = 0, flzp_activity_id = 0;
    int32_t cjzp_turntable_num = 0, cjzp_activity_id = 0;
    int32_t circleAngle = 0, pay_num = 0;
    bool isAnimation = false;
    // The slot views of each wheel's current prizes.
    std::vector<ge::RefPtr<ui::View>> flzpSlots, cjzpSlots;

    std::vector<ge::ValueMap> listdata, mZztqDateArray;
    ge::RefPtr<ZztqCell> zztqcell;

    // Views of the screen.
    ge::RefPtr<ui::View> root_view, zyg_title_stack, zyg_view, flzp_view, cjzp_view, zztq_view;
    ge::RefPtr<ui::ImageView> zyg_back_Image, zyg_title_img, zyg_zyg_hd, zyg_flzp_hd, zyg_cjzp_hd, zyg_zztq_hd;
    ge::RefPtr<ui::Button> zyg_btn, zyg_flzp, zyg_cjzp, zyg_zztq;
    ge::RefPtr<ui::Label> zyg_btomm_root_title;
    ge::RefPtr<ui::TableView> zztq_tableview;
    // The resource tab.
    ge::RefPtr<ui::View> zyg_left_view, zyg_right_view, zyg_right_root_view;
    ge::RefPtr<ui::TableView> zyg_left_tableview;
    ge::RefPtr<ui::Label> zyg_ljlq_label, zyg_mrlq_label, zyg_right_root_title, zyg_right_root_goods_num,
        zyg_djs_label;
    ge::RefPtr<ui::RemoteImageView> zyg_right_root_image;
    ge::RefPtr<ui::CollectionView> zyg_right_collection;
    ge::RefPtr<ui::Button> zyg_btn_isbuy;
    // The turntables (welfare, then super).
    struct Wheel {
        ge::RefPtr<ui::ImageView> zp_bg, bs_d, zsz_img, zxyt_bg, zxyt_xiao_bg, zxyt_zhizhen_bg, ysbj_img, ysbj_key,
            botome_xx_bj, wenhao;
        ge::RefPtr<ui::Label> ysbj_key_num_label, hjxx_label;
        ge::RefPtr<ui::Button> btn_o, btn_w;
    };
    Wheel flzp, cjzp;
    ge::RefPtr<ui::View> cjzp_jdtbj, cjzp_jdt;
    ge::RefPtr<ui::ImageView> cjzp_bx_img, cjzp_bx_hd;
    ge::RefPtr<ui::Label> cjzp_bx_label;

private:
    enum class Kind { List, Detail, Welfare, Super, Privileges, Other, Count };
    using Handler = void (ResourcePavilion::*)(const ge::Value& data);
    void buildViews();
    void buildResourceTab(double W);
    void buildWheel(Wheel& wheel, ui::View* container, bool super, double W);
    void showTab(int32_t tab);
    // Posts a request; `handler` gets "data" of a code-"1" reply, `failed`
    // any other reply or a failed transfer. Nothing runs once the pavilion
    // is closed, or for a reply of a kind whose newer request is under way.
    void send(const std::string& path, const ge::ValueMap& parameters, Kind kind, Handler handler,
              Handler failed = nullptr);
    void listLoaded(const ge::Value& data);
    void detailLoaded(const ge::Value& data);
    void sourceReceived(const ge::Value& data);
    void flzpLoaded(const ge::Value& data);
    void cjzpLoaded(const ge::Value& data);
    void drawn(const ge::Value& data);
    void drawFailed(const ge::Value& reply);
    void boxClaimed(const ge::Value& data);
    void zztqLoaded(const ge::Value& data);
    void privilegeReceived(const ge::Value& data);
    void fillWheel(Wheel& wheel, std::vector<ge::RefPtr<ui::View>>& slots, const std::vector<ge::ValueMap>& prizes);
    void drawButton(int32_t count, int32_t clicktype);
    void loadShownTab();
    void stopCountdown();
    void order(const ge::Value& activity, const ge::Value& goodsId, const ge::Value& amount,
               std::function<void()> whenFree);
    void closeAfterOrder();
    void openOdds(const std::vector<ge::ValueMap>& prizes);

    std::shared_ptr<bool> _alive;  // false once the pavilion is closed or gone
    uint64_t _generation[size_t(Kind::Count)] = {};
    int32_t _spinType = 0;
    bool _hasDetail = false;
    bool _observing = false;
    std::mt19937 _random{std::random_device{}()};
};

}  // namespace pavilion
