#pragma once
// What the two forms of the resource pavilion share (portrait
// ResourcePavilion, landscape ResourcePavilionView): the requests and their
// replies, the turntables' draws and spins, the privilege tab and the
// reward pop. Each form builds its own views and says, through the hooks
// below, how its resource tab, its refusals and its pops look.
//
// A turntable draw asks the server first and then turns the wheel to the
// slot of the first prize won; the reward pop shows when the wheel stops.
// Replies are applied on the main queue and dropped once the pavilion is
// closed or when a newer request of the same kind is under way.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/Value.h"
#include "operations/pavilion/PavilionCells.h"
#include "views/Controls.h"
#include "views/TableView.h"
#include "views/ViewController.h"
#include "views/Window.h"

class PopDialog;

namespace pavilion {

class PavilionBase : public ui::ViewController, public ui::TableViewDataSource, public ui::CollectionViewDataSource,
                     public ZztqCellDelegate {
public:
    // The disc's rotation animations, per turntable.
    static constexpr const char* kWelfareSpinKey = "rotationAnimation";
    static constexpr const char* kSuperSpinKey = "rotationAnimation2";
    static constexpr double kSpinDuration = 3.0;
    // The most prizes a wheel shows.
    static constexpr size_t kSlots = 8;

    PavilionBase();
    ~PavilionBase() override;

    // --- closing ----------------------------------------------------------------
    void choseImage();

    // --- resource tab -------------------------------------------------------------
    void getZygData();
    void getZygInfoData(const ge::Value& activityId, int32_t index);
    void zyglqOnclick();
    void receiveSourceGift();

    // --- turntables -----------------------------------------------------------------
    void getflzpData();
    void setFlzp();
    void Flzp_o_onclick();
    void Flzp_w_onclick();
    void getCjzpData();
    void setcjzp();
    // Starts a draw of `pay_num` on the welfare (1) or super (2) wheel:
    // nothing while one runs.
    void getTurntable(int32_t count, int32_t clicktype);
    void flzp_wenhao();
    void cjzp_wenhao();
    // The rotation that brings slot `slot` under the pointer, after four turns.
    static float spinToValue(int32_t circleAngle);
    // The random source of stop angles for prizes not on the wheel.
    void seedRandom(uint32_t seed) { _random.seed(seed); }

    // --- privileges -------------------------------------------------------------------
    void getzztqData();
    void zztqItemImageClick(const ZztqModel& model) override;
    void ReceivePrivilegeGif(const ge::Value& activityId);
    // Shows the received goods (1) or the prizes won (2), then loads the
    // shown tab again when `refresh` says so.
    void toPop(int32_t type, bool refresh = true);

    // --- state --------------------------------------------------------------------------
    int32_t itemCrity = 0;
    ui::Window* window = nullptr;

    std::vector<ge::ValueMap> zygleftDataArray, zygleftDataInfoArray;
    ge::ValueMap zygDic;
    std::string zygxq_goods_id, zygxq_amount;
    // The selected activity as the order and the receive send it.
    ge::Value zygxq_activity_id;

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
    ge::RefPtr<ui::TableView> zztq_tableview;

    // A turntable's views (welfare `flzp`, super `cjzp`); the landscape form
    // has no pointer or centre pictures.
    struct Wheel {
        ge::RefPtr<ui::ImageView> zp_bg, bs_d, zsz_img, zxyt_bg, zxyt_xiao_bg, zxyt_zhizhen_bg, ysbj_img, ysbj_key,
            botome_xx_bj, wenhao;
        ge::RefPtr<ui::Label> ysbj_key_num_label, hjxx_label;
        ge::RefPtr<ui::Button> btn_o, btn_w;
    };
    Wheel flzp, cjzp;

protected:
    enum class Kind { List, Detail, Welfare, Super, Privileges, Other, Count };
    using Handler = void (PavilionBase::*)(const ge::Value& data);

    // How a form writes prizes onto its discs: the label's anchor, its
    // colour and the icon's anchor.
    struct SlotStyle {
        double labelAnchorY;
        ui::Color labelColour;
        double iconAnchorY;
    };

    // --- hooks of the forms -----------------------------------------------------------
    virtual void listLoaded(const ge::Value& data) = 0;
    virtual void detailLoaded(const ge::Value& data) = 0;
    // Whether the selected activity's detail has arrived (its button may act).
    virtual bool hasDetail() const = 0;
    virtual SlotStyle slotStyle(bool super) const = 0;
    // The super tab's reply beyond prizes, counts and news (portrait: the box).
    virtual void superLoaded(const ge::Value&) {}
    // A draw refused for too few draws left.
    virtual void refuseDraw() = 0;
    virtual ge::RefPtr<PopDialog> makeRewardPop() const = 0;
    // Stops what counts down in the form when the pavilion closes.
    virtual void stopTimers() {}

    // Posts a request; `handler` gets "data" of a code-"1" reply, `failed`
    // any other reply or a failed transfer. Nothing runs once the pavilion
    // is closed, or for a reply of a kind whose newer request is under way.
    void send(const std::string& path, const ge::ValueMap& parameters, Kind kind, Handler handler,
              Handler failed = nullptr);
    // Drops a detail reply still under way (the list it belonged to was replaced).
    void dropPendingDetail() { ++_generation[size_t(Kind::Detail)]; }
    // The activity of the detail request under way (a detail reply answers it:
    // older ones are dropped), as its list entry carried it.
    const ge::Value& requestedActivityId() const { return _requestedActivity; }
    // The detail's order values: goods id and amount of the main goods.
    void storeOrderValues(const ge::Value& mainGoods);
    void loadShownTab();
    // Checks the draws left (n draws need n) and starts the draw, or refuses.
    void drawButton(int32_t count, int32_t clicktype);
    // Hands out privilege row `row` in `cell`; the table asks through the forms.
    void configurePrivilegeCell(ZztqCell* cell, size_t row);
    std::shared_ptr<bool> alive() const { return _alive; }

private:
    void sourceReceived(const ge::Value& data);
    void flzpLoaded(const ge::Value& data);
    void cjzpLoaded(const ge::Value& data);
    void drawn(const ge::Value& data);
    void drawFailed(const ge::Value& reply);
    void zztqLoaded(const ge::Value& data);
    void privilegeReceived(const ge::Value& data);
    void fillWheel(Wheel& wheel, std::vector<ge::RefPtr<ui::View>>& slots, const std::vector<ge::ValueMap>& prizes,
                   const SlotStyle& style);
    void order(const ge::Value& activity, const ge::Value& goodsId, const ge::Value& amount,
               std::function<void()> whenFree);
    void openOdds(const std::vector<ge::ValueMap>& prizes);

    std::shared_ptr<bool> _alive;  // false once the pavilion is closed or gone
    uint64_t _generation[size_t(Kind::Count)] = {};
    int32_t _spinType = 0;
    ge::Value _requestedActivity;
    std::mt19937 _random{std::random_device{}()};
};

}  // namespace pavilion
