/*
 * Posts the pavilion's requests through send(), whose handlers store the reply and refresh the
 * wheels, the privilege table or the pops. A draw passes through drawButton, getTurntable, drawn
 * and the spin's stop callback, with `isAnimation` held from the request until the stop or a
 * failure. A purchase goes through order(), which turns a free order into a claim and a paid one
 * into a payment that closes the pavilion. The shared `_alive` flag tells late callbacks that the
 * screen is closed, and a counter per request kind tells a reply whether it is still the latest.
 */
#include "operations/pavilion/PavilionBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/SdkLog.h"
#include "operations/core/PreservationData.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/giftbag/GiftDialogs.h"
#include "operations/giftbag/ShopViews.h"
#include "operations/pavilion/PizViewController.h"
#include "operations/pay/Biz.h"
#include "operations/widgets/SdkPresentation.h"

using giftbag::addStored;
using giftbag::dictionaries;
using giftbag::field;
using giftbag::int32Value;
using giftbag::shownText;

namespace pavilion {

namespace {

constexpr const char* kList = "/v1/game/sourceActList?";
constexpr const char* kDetail = "/v1/game/sourceActInfo?";
constexpr const char* kReceiveSource = "/v1/game/receiveSourceGift?";
constexpr const char* kWelfareInfo = "/v1/game/welfareTurntableActInfo?";
constexpr const char* kWelfarePlay = "/v1/game/welfareTurntablePlay?";
constexpr const char* kSuperInfo = "/v1/game/superTurntableActInfo?";
constexpr const char* kSuperPlay = "/v1/game/superTurntablePlay?";
constexpr const char* kPrivileges = "/v1/game/privilegeActList?";
constexpr const char* kReceivePrivilege = "/v1/game/receivePrivilegeGift?";
constexpr double kDegree = 0.017453292519943295;

// Stored role values that go with the claims and the draws; the list and info requests send just
// the server id.
const std::initializer_list<const char*> kRoleFields = {"server_name", "role_id",   "role_name", "role_balance",
                                                        "role_level",  "vip_level", "party_name"};

// Without a stored uid the key is left out, so no null goes to the server.
void addUid(ge::ValueMap& parameters) {
    ge::Value uid = PreservationData::loadNSStringValueWithKey("uid");
    if (!uid.isNull()) parameters["chl_uid"] = uid;
}

std::string decimal(int64_t value) { return std::to_string(value); }

// A member's text ("%@"), read in place.
std::string memberText(const ge::ValueMap& map, const char* key) {
    // A missing key gives an empty text, and find() adds no entry to the map.
    auto it = map.find(key);
    return it == map.end() ? std::string() : shownText(it->second);
}

// The first prize of a draw on the wheel: the slot whose prize has the
// same goods id, or else the same name; -1 when it is not on the wheel.
int slotOfPrize(const std::vector<ge::ValueMap>& wheel, const std::vector<ge::ValueMap>& won) {
    if (won.empty()) return -1;
    ge::Value first(won.front());
    const std::string id = shownText(field(first, "goods_id"));
    const std::string name = shownText(field(first, "goods_name"));
    // fillWheel draws no more than kSlots prizes, so a match beyond them would have no place on
    // the disc.
    const size_t slots = std::min(wheel.size(), PavilionBase::kSlots);
    // The whole wheel is searched by id before names are tried. An empty id is skipped, or it
    // would match a slot whose own id reads empty. With duplicates the lowest slot wins.
    if (!id.empty())
        for (size_t i = 0; i < slots; ++i)
            if (shownText(field(ge::Value(wheel[i]), "goods_id")) == id) return int(i);
    if (!name.empty())
        for (size_t i = 0; i < slots; ++i)
            if (shownText(field(ge::Value(wheel[i]), "goods_name")) == name) return int(i);
    return -1;
}

}  // namespace

// Takes degrees and returns radians: 90 gives 1.571 + 25.133 = 26.704, a quarter turn after four
// full ones.
float PavilionBase::spinToValue(int32_t angle) {
    return static_cast<float>(angle * kDegree + (360 * kDegree) * 4);
}

PavilionBase::PavilionBase() : _alive(std::make_shared<bool>(true)) {}

// Anyone who still holds the flag through alive() reads false from here on.
PavilionBase::~PavilionBase() { *_alive = false; }

// --- closing -----------------------------------------------------------------------

void PavilionBase::choseImage() {
    // A second close does nothing, so the timers and the dismissal are handled once.
    if (!*_alive) return;
    *_alive = false;  // replies that come later are dropped
    stopTimers();
    // Privilege cells count down on their own: they stop with the screen.
    if (zztqcell) zztqcell->setTime();
    // `zztqcell` is just the cell configured last; the other rows on screen are found through the
    // table.
    if (zztq_tableview)
        for (auto& sub : zztq_tableview->subviews())
            if (auto* cell = dynamic_cast<ZztqCell*>(sub.get())) cell->setTime();
    // Climbs to the screen that nobody presented, so the dismissal starts at the bottom of the
    // chain and not at this screen alone.
    ui::ViewController* root = this;
    while (root->presentingViewController()) root = root->presentingViewController();
    // Dismissing may drop the last outside reference to this object, so one is held until the
    // method returns.
    ge::RefPtr<PavilionBase> keep(this);
    root->dismissViewController(true);
}

// Tabs 1 to 4 are resource, welfare wheel, super wheel and privileges; another value, such as the
// initial 0, loads nothing.
void PavilionBase::loadShownTab() {
    switch (itemCrity) {
        case 1: getZygData(); break;
        case 2: getflzpData(); break;
        case 3: getCjzpData(); break;
        case 4: getzztqData(); break;
        default: break;
    }
}

// --- requests ------------------------------------------------------------------------

void PavilionBase::send(const std::string& path, const ge::ValueMap& privateParameters, Kind kind,
                            Handler handler, Handler failed) {
    // The request writer adds the session's token.
    const ge::ValueMap& parameters = privateParameters;
    const size_t slot = size_t(kind);
    // Two list requests get, say, 1 and 2; when the reply to 1 arrives, the counter reads 2 and
    // the reply is dropped.
    const uint64_t generation = ++_generation[slot];
    // Keeps the object in memory until the reply comes, even after closing. That is why the
    // callbacks must ask `_alive` and cannot take existence as a sign that the screen is open.
    ge::RefPtr<PavilionBase> self(this);
    std::weak_ptr<bool> alive = _alive;
    auto current = [self, alive, slot, generation, kind] {
        auto live = alive.lock();
        if (!live || !*live) return false;
        // Claims and draws are sent as Other: each changes something on the server, so a later one
        // must not make an earlier reply disappear.
        return kind == Kind::Other || self->_generation[slot] == generation;
    };
    TKNetWorkManager::shareManager()->post(
        path, parameters, window,
        [self, current, handler, failed](const ge::Value& reply) {
            if (!current()) return;  // closed, or a newer request of the kind is under way
            // The code is compared as text. A reply with another code goes whole to `failed`,
            // while the handler gets just its "data".
            if (shownText(field(reply, "code")) == "1") (self.get()->*handler)(field(reply, "data"));
            else if (failed) (self.get()->*failed)(reply);
        },
        [self, current, failed](const ge::Value& error) {
            if (current() && failed) (self.get()->*failed)(error);
        });
}

// --- resource tab ---

void PavilionBase::getZygData() {
    ge::ValueMap parameters{{"acttype", ge::Value(5)}};
    addStored(parameters, {"server_id"});
    send(kList, parameters, Kind::List, &PavilionBase::listLoaded);
}

void PavilionBase::getZygInfoData(const ge::Value& activityId, int32_t) {
    // Set before sending, so the form's detailLoaded can tell which activity the reply belongs to.
    _requestedActivity = activityId;
    ge::ValueMap parameters{{"activity_id", activityId}};
    addStored(parameters, {"server_id"});
    send(kDetail, parameters, Kind::Detail, &PavilionBase::detailLoaded);
}

void PavilionBase::zyglqOnclick() {
    if (!hasDetail()) return;  // the selected activity's detail has not arrived
    // A gift already bought is claimed directly; otherwise an order comes first, and the claim
    // follows if the server calls the order free.
    if (int32Value(field(ge::Value(zygDic), "is_buy")) != 0) {
        receiveSourceGift();
        return;
    }
    // The bare `this` holds because order() runs the callback while its own reference keeps the
    // pavilion.
    order(zygxq_activity_id, ge::Value(zygxq_goods_id), ge::Value(zygxq_amount),
          [this] { receiveSourceGift(); });
}

void PavilionBase::order(const ge::Value& activity, const ge::Value& goodsId, const ge::Value& amount,
                         std::function<void()> whenFree) {
    ge::RefPtr<PavilionBase> self(this);
    std::weak_ptr<bool> alive = _alive;
    Biz::sharedInstance()->doGiftorider(
        activity, goodsId, amount, ge::Value(""), window,
        [self, alive, whenFree](const ge::ValueMap& reply) {
            auto live = alive.lock();
            if (!live || !*live) return;
            // A free order needs no payment: the caller's claim runs and the pavilion stays open.
            if (shownText(field(field(ge::Value(reply), "data"), "is_free")) == "1") {
                whenFree();
                return;
            }
            // The payment gets the whole reply, not just its "data". It starts before choseImage,
            // which marks the pavilion closed and drops later replies.
            Biz::sharedInstance()->giftPay(reply);
            self->choseImage();
        },
        [](const ge::Value&) {});
}

void PavilionBase::receiveSourceGift() {
    // Both claim requests spell this key "activityid"; the detail and draw requests use
    // "activity_id".
    ge::ValueMap parameters{{"activityid", zygxq_activity_id}};
    addStored(parameters, {"server_id"});
    addUid(parameters);
    addStored(parameters, kRoleFields);
    send(kReceiveSource, parameters, Kind::Other, &PavilionBase::sourceReceived);
}

void PavilionBase::sourceReceived(const ge::Value& data) {
    // Stored first because toPop(1) reads this member; its default refresh then reloads the shown
    // tab after the claim.
    PopgiftDateArray = dictionaries(field(data, "goodslist"));
    toPop(1);
}

// --- turntables ----------------------------------------------------------------------------

void PavilionBase::getflzpData() {
    ge::ValueMap parameters{{"acttype", ge::Value(4)}};
    addStored(parameters, {"server_id"});
    send(kWelfareInfo, parameters, Kind::Welfare, &PavilionBase::flzpLoaded);
}

namespace {
// One title per line in the server's order; an empty "win_list" clears the label's text.
std::string newsOf(const ge::Value& data) {
    std::string news;
    for (const ge::ValueMap& win : dictionaries(field(data, "win_list")))
        news += shownText(field(ge::Value(win), "title")) + " \n";
    return news;
}
}  // namespace

void PavilionBase::flzpLoaded(const ge::Value& data) {
    mFlzpDateArray = dictionaries(field(data, "prop_list"));
    // A draw does not lower this count locally; the reload after the spin brings the new one.
    flzp_turntable_num = int32Value(field(data, "turntable_num"));
    flzp_activity_id = int32Value(field(data, "activity_id"));
    flzp.ysbj_key_num_label->setText(decimal(flzp_turntable_num));
    flzp.hjxx_label->setText(newsOf(data));
    setFlzp();
}

void PavilionBase::setFlzp() { fillWheel(flzp, flzpSlots, mFlzpDateArray, slotStyle(false)); }
void PavilionBase::setcjzp() { fillWheel(cjzp, cjzpSlots, mCjzpDateArray, slotStyle(true)); }

void PavilionBase::fillWheel(Wheel& w, std::vector<ge::RefPtr<ui::View>>& slots,
                             const std::vector<ge::ValueMap>& prizes, const SlotStyle& style) {
    // The previous prizes go: the disc shows the latest list only.
    for (auto& old : slots) old->removeFromSuperview();
    // Each prize adds two views, label and icon, so a full wheel holds 16 entries that the next
    // fill must remove.
    slots.clear();
    // Sizes come from `zp_bg` but the prizes are added to `bs_d`, so both must have the same size
    // for the slots to circle the disc's centre.
    const double H = w.zp_bg->frame().height;
    const size_t count = std::min(prizes.size(), kSlots);
    for (size_t i = 0; i < count; ++i) {
        const ge::ValueMap& prize = prizes[i];
        // An eighth of a turn in radians per slot: slot 2 stands at 1.571, or 90 degrees.
        const double angle = double(i) * 0.7853981633974483;
        // The width is an eighth of the circumference of a disc of diameter H. For H = 320 that is
        // about 126 points, with a height of 204.
        auto label = ui::Label::create({0, 200, M_PI * H / 8, H * 3 / 5 + 12});
        label->setAnchorPoint({0.5, style.labelAnchorY});
        label->setCenter({H / 2, H / 2});
        label->setText(memberText(prize, "goods_name"));
        label->setTextColor(style.labelColour);
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setFont(ui::Font::boldSystem(12));
        label->setRotation(angle);
        label->setUserInteractionEnabled(false);
        auto icon = ui::RemoteImageView::create({0, 0, 40, 40});
        icon->setImageURL(memberText(prize, "icon"));
        icon->setCenter({H / 2, H / 2});
        icon->setAnchorPoint({0.5, style.iconAnchorY});
        icon->setRotation(angle);
        icon->setUserInteractionEnabled(false);
        // Children of the turning disc, so the prizes move with it during the spin.
        w.bs_d->addSubview(label.get());
        w.bs_d->addSubview(icon.get());
        slots.emplace_back(label.get());
        slots.emplace_back(icon.get());
    }
    // A wheel without prizes has nothing to draw.
    w.btn_o->setEnabled(count > 0);
    w.btn_w->setEnabled(count > 0);
}

void PavilionBase::drawButton(int32_t count, int32_t clicktype) {
    // getTurntable sends this member and ignores its own count argument, so it must be set before
    // the call.
    pay_num = count;
    const int32_t left = clicktype == 1 ? flzp_turntable_num : cjzp_turntable_num;
    // With 3 draws left a single draw goes through and a draw of 5 is refused before a request is
    // sent.
    if (left < count) {
        refuseDraw();
        return;
    }
    getTurntable(pay_num, clicktype);
}

void PavilionBase::Flzp_o_onclick() { drawButton(1, 1); }
void PavilionBase::Flzp_w_onclick() { drawButton(5, 1); }

void PavilionBase::getTurntable(int32_t, int32_t clicktype) {
    if (isAnimation || (clicktype != 1 && clicktype != 2)) return;
    isAnimation = true;  // no second draw until this one's wheel has stopped
    // The reply does not say which wheel was drawn, so drawn() reads it here. One value is enough
    // because `isAnimation` admits one draw at a time across both wheels.
    _spinType = clicktype;
    const bool welfare = clicktype == 1;
    ge::ValueMap parameters{{"activity_id", ge::Value(decimal(welfare ? flzp_activity_id : cjzp_activity_id))},
                            {"play_num", ge::Value(decimal(pay_num))}};
    addStored(parameters, {"server_id"});
    addStored(parameters, kRoleFields);
    send(welfare ? kWelfarePlay : kSuperPlay, parameters, Kind::Other, &PavilionBase::drawn,
         &PavilionBase::drawFailed);
}

// Without this a failed request would leave the flag set and block further draws on both wheels.
void PavilionBase::drawFailed(const ge::Value&) { isAnimation = false; }

void PavilionBase::drawn(const ge::Value& data) {
    // Kept in a member because the pop reads it seconds later, when the wheel stops.
    zpDateArray = dictionaries(field(data, "goodslist"));
    const bool welfare = _spinType == 1;
    int slot = slotOfPrize(welfare ? mFlzpDateArray : mCjzpDateArray, zpDateArray);
    // A prize that is not on the wheel still needs a stopping place, so a random slot from 0 to 7
    // is taken; the pop shows the real prizes.
    if (slot < 0) slot = std::uniform_int_distribution<int>(0, int(kSlots) - 1)(_random);
    // Slot i stands i × 45° clockwise from the pointer: turning the disc by
    // the rest of the circle brings it under the pointer.
    circleAngle = (int(kSlots) - slot) % int(kSlots) * 45;
    sdk_log::debug("turnAngle = %d", circleAngle);
    ui::View::RotationAnimation spin;
    // Slot 3 gives (8 - 3) % 8 * 45 = 225 degrees. Slot 0 gives 0, and the four added turns still
    // make the disc spin.
    spin.toValue = spinToValue(circleAngle);
    spin.duration = kSpinDuration;
    spin.easeOut = true;
    spin.keepsEndState = true;
    // The disc keeps its animation: the call holds no reference to the
    // pavilion, only the token that says it is still there.
    std::weak_ptr<bool> alive = _alive;
    // The callback's argument is ignored: a spin that was cut short also frees the flag and shows
    // the prizes.
    spin.didStop = [this, alive, welfare](bool) {
        auto live = alive.lock();
        if (!live) return;  // the pavilion is gone
        isAnimation = false;
        if (!*live) return;  // closed
        // The prizes show once the wheel has stopped; the wheel that turned
        // loads again.
        toPop(2, false);
        // The pop was told not to refresh, because the user may have changed tabs during the spin
        // and the shown tab need not be this wheel's.
        if (welfare) getflzpData();
        else getCjzpData();
    };
    (welfare ? flzp : cjzp).bs_d->addRotationAnimation(welfare ? kWelfareSpinKey : kSuperSpinKey, std::move(spin));
}

void PavilionBase::getCjzpData() {
    ge::ValueMap parameters{{"acttype", ge::Value(12)}};
    addStored(parameters, {"server_id"});
    send(kSuperInfo, parameters, Kind::Super, &PavilionBase::cjzpLoaded);
}

void PavilionBase::cjzpLoaded(const ge::Value& data) {
    mCjzpDateArray = dictionaries(field(data, "prop_list"));
    cjzp_turntable_num = int32Value(field(data, "turntable_num"));
    cjzp_activity_id = int32Value(field(data, "activity_id"));
    cjzp.hjxx_label->setText(newsOf(data));
    // The form's own part runs with the prizes, count and activity id already set, but before the
    // wheel is filled.
    superLoaded(data);
    cjzp.ysbj_key_num_label->setText(decimal(cjzp_turntable_num));
    setcjzp();
}

void PavilionBase::flzp_wenhao() { openOdds(mFlzpDateArray); }
void PavilionBase::cjzp_wenhao() { openOdds(mCjzpDateArray); }

// Gets the full list, including prizes past the eighth that the disc leaves out.
void PavilionBase::openOdds(const std::vector<ge::ValueMap>& prizes) {
    auto pop = ui::make<PizViewController>();
    pop->piz_start = prizes;
    sdk_screens::presentOverContext(sdk_screens::topController(), pop.get());
}

// --- privileges ---------------------------------------------------------------------------------

void PavilionBase::getzztqData() {
    ge::ValueMap parameters{{"acttype", ge::Value(13)}};
    addStored(parameters, {"server_id"});
    send(kPrivileges, parameters, Kind::Privileges, &PavilionBase::zztqLoaded);
}

void PavilionBase::zztqLoaded(const ge::Value& data) {
    listdata = dictionaries(field(data, "list"));
    mZztqDateArray.clear();
    for (const ge::ValueMap& entry : listdata) {
        ge::Value info = field(ge::Value(entry), "activity_info");
        // An entry without a map still adds an empty one, so row n means the same privilege in
        // both arrays, as configurePrivilegeCell expects.
        mZztqDateArray.push_back(info.getType() == ge::Value::Type::MAP ? info.asValueMap() : ge::ValueMap());
    }
    zztq_tableview->reloadData();
}

void PavilionBase::zztqItemImageClick(const ZztqModel& model) {
    if (int32Value(model.is_buy) != 0) {
        ReceivePrivilegeGif(model.activity_id);
        return;
    }
    if (model.rootlist.empty()) return;  // nothing to order
    const ge::Value main(model.rootlist.front());
    // Copied because `model` belongs to the cell, which may show another privilege by the time the
    // order's reply arrives.
    const ge::Value activity = model.activity_id;
    order(activity, ge::Value(decimal(int32Value(field(main, "goodsid")))), field(main, "price"),
          [this, activity] { ReceivePrivilegeGif(activity); });
}

void PavilionBase::ReceivePrivilegeGif(const ge::Value& activityId) {
    ge::ValueMap parameters{{"activityid", activityId}};
    addStored(parameters, {"server_id"});
    addUid(parameters);
    addStored(parameters, kRoleFields);
    send(kReceivePrivilege, parameters, Kind::Other, &PavilionBase::privilegeReceived);
}

void PavilionBase::privilegeReceived(const ge::Value& data) {
    PopgiftDateArray = dictionaries(field(data, "goodslist"));
    toPop(1);
}

void PavilionBase::toPop(int32_t type, bool refresh) {
    ge::RefPtr<PopDialog> dialog = makeRewardPop();
    // A type other than 1 shows the drawn prizes.
    if (type == 1) {
        dialog->type = 1;
        dialog->ItemdataArray = PopgiftDateArray;
    } else {
        dialog->type = 2;
        dialog->ItemdataArray = zpDateArray;
    }
    sdk_screens::presentOverContext(sdk_screens::topController(), dialog.get());
    if (refresh) loadShownTab();
}

void PavilionBase::storeOrderValues(const ge::Value& main) {
    // Without main goods both order values become empty, so those of the activity selected before
    // do not linger.
    zygxq_goods_id = main.isNull() ? std::string() : decimal(int32Value(field(main, "goodsid")));
    // Three decimals are written, so a price of 6 becomes "6.000". The largest float needs 39
    // digits before the point, which fits in 64 characters.
    char amount[64] = "";
    if (!main.isNull())
        std::snprintf(amount, sizeof amount, "%.3f",
                      double(static_cast<float>(giftbag::doubleValue(field(main, "price")))));
    zygxq_amount = amount;
}

void PavilionBase::configurePrivilegeCell(ZztqCell* cell, size_t row) {
    zztqcell = cell;
    // `row` must be below the size of both arrays, since neither access is checked. This call also
    // starts the cell's countdown.
    cell->setMZztqdate(ZztqModel::ZztqDict(mZztqDateArray[row]));
    const ge::Value entry(listdata[row]);
    // The title comes from the list entry, not from its "activity_info".
    cell->getDataroot(field(entry, "activity_id"), field(entry, "logo"), field(entry, "price"), field(entry, "title"));
    // The cell gets the closing flag with the pointer, so a tap after closing does not reach the
    // pavilion.
    cell->setDelegate(this, _alive);
}

}  // namespace pavilion
