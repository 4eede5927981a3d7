/*
 * Answers the user centre's requests from state held in memory: players with their small accounts,
 * coupons with their stock, gifts, and what each small account has claimed. serveOn registers one
 * handler per served path, and these handlers share one state object and lead to answer. There the
 * sender is checked first by account name and token, then a branch chosen by path reads or changes
 * the state and builds the reply. Claims are keyed by small account id, not by player, so two
 * small accounts of one player claim separately. A single mutex covers the whole of an answer as
 * well as the setters and getters that tests use.
 */
#include "ChannelUserCentre.h"

#include <algorithm>
#include <cstdlib>

#include "LocalChannelServer.h"

namespace channeltest {
namespace {

// A whole number of the text, or nothing for anything else.
std::optional<long long> number(const std::string& text) {
    // strtoll consumes nothing from an empty text and leaves end on the terminator, which the
    // check below would take for a valid 0.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    // Any leftover character rejects the whole text: "12" gives 12, "12a" gives nothing. A value
    // out of range comes back as the nearest long long limit.
    if (!end || *end != '\0') return std::nullopt;
    return value;
}

// The length is counted in UTF-16 units, not bytes: eight Chinese characters (24 bytes) just fit,
// while an emoji outside the basic plane takes two of the eight.
bool validName(const std::string& name) { return utf16Length(name) >= 1 && utf16Length(name) <= 8; }

// The reply shape shared by most branches: a is 1 for success and 0 for a refusal, b is the
// message.
ge::Value status(int a, const std::string& b) { return ge::Value(ge::ValueMap{{"a", ge::Value(a)}, {"b", ge::Value(b)}}); }

// The scrambled paths (the S transport); the rest are form posts answered
// with JSON.
bool scrambledPath(const std::string& path) {
    return path == "Sdkdetailxiaov2/getcoupon" || path == "Sdkdetailxiaov2/getcouponall" ||
           path == "Sdkhome/myxiaohao" || path == "Sdkhome/editxiaohao" || path == "loginxiao/addxiaohao" ||
           path == "Card1/receive";
}

// Picks the transport from the path alone, so refusals and successes of one path go out in the
// same encoding. Branches of answer should build replies through this rather than directly.
ChannelReply replyFor(const std::string& path, ge::Value value) {
    return scrambledPath(path) ? ChannelReply::scrambled(std::move(value)) : ChannelReply::json(std::move(value));
}

}  // namespace

const std::vector<std::string>& ChannelUserCentre::paths() {
    // This list is both what serveOn registers and what answer accepts. A new branch in answer
    // stays unreachable until its path is added here, and scrambledPath decides its encoding.
    static const std::vector<std::string> served = {
        "Sdkdetailxiaov2/couponlists", "Sdkdetailxiaov2/getcoupon", "Sdkdetailxiaov2/getcouponall",
        "Sdkhomexiao/mycoupon",        "Sdkdetailxiao/record",      "Sdkdetailxiao/allRecord",
        "Sdkhome/myxiaohao",           "Sdkhome/editxiaohao",       "loginxiao/addxiaohao",
        "Sdkdetail1/card",             "Card1/receive"};
    return served;
}

std::shared_ptr<ChannelUserCentre> ChannelUserCentre::serveOn(LocalChannelServer& server) {
    auto state = std::make_shared<ChannelUserCentre>();
    for (const std::string& path : paths()) {
        // Each handler keeps its own shared_ptr, so the state outlives the pointer given to the
        // caller for as long as the server holds a handler.
        server.answer(path, [state](const ChannelRequest& request) {
            // The 404 stands in when answer returns nullopt, which it does for a path it does not
            // serve.
            return state->answer(request).value_or(ChannelReply::json(ge::Value(ge::ValueMap{}), 404));
        });
    }
    return state;
}

void ChannelUserCentre::addPlayer(const std::string& name, const std::string& token, std::vector<SmallAccount> small) {
    std::lock_guard<std::mutex> hold(_mutex);
    // Adding a known name replaces its token and small accounts. Coupons and gifts already claimed
    // stay, since they are stored under small account ids.
    _players[name] = {token, std::move(small)};
}

void ChannelUserCentre::addCoupon(Coupon coupon) {
    std::lock_guard<std::mutex> hold(_mutex);
    _coupons.push_back(std::move(coupon));
}

void ChannelUserCentre::addGift(Gift gift) {
    std::lock_guard<std::mutex> hold(_mutex);
    _gifts.push_back(std::move(gift));
}

void ChannelUserCentre::setPageSize(int rows) {
    std::lock_guard<std::mutex> hold(_mutex);
    // At least one row per page, because the page count in answer divides by this value.
    _pageSize = std::max(1, rows);
}

void ChannelUserCentre::setOwnedState(long long smallId, long long cid, const std::string& state) {
    std::lock_guard<std::mutex> hold(_mutex);
    // Writes the state directly, without touching the coupon's remaining count or checking that
    // the coupon or the account exists. An entry in any state counts as held, so it also blocks a
    // later claim.
    _owned[smallId][cid] = state;
}

std::vector<ChannelUserCentre::SmallAccount> ChannelUserCentre::smallAccounts(const std::string& name) const {
    std::lock_guard<std::mutex> hold(_mutex);
    auto found = _players.find(name);
    // Returns a copy, so the caller can read it after the lock is gone; an unknown player gives an
    // empty list.
    return found == _players.end() ? std::vector<SmallAccount>{} : found->second.small;
}

std::map<long long, std::string> ChannelUserCentre::owned(long long smallId) const {
    std::lock_guard<std::mutex> hold(_mutex);
    auto found = _owned.find(smallId);
    return found == _owned.end() ? std::map<long long, std::string>{} : found->second;
}

int ChannelUserCentre::remaining(long long cid) const {
    std::lock_guard<std::mutex> hold(_mutex);
    const Coupon* found = coupon(cid);
    // An unknown coupon gives -1, which keeps it apart from 0, a coupon whose stock is used up.
    return found ? found->remaining : -1;
}

std::string ChannelUserCentre::codeFor(const std::string& giftId, long long smallId) {
    // The code is derived, not stored: gift "g1" for small account 7 is always "GIFT-g1-7", so a
    // test can predict what the gift list will show.
    return "GIFT-" + giftId + "-" + std::to_string(smallId);
}

// Like the other private helpers, takes no lock: the caller must already hold _mutex, which is not
// recursive. The returned pointer leads into _players and is meant for use under that same lock.
ChannelUserCentre::Player* ChannelUserCentre::player(const ChannelRequest& request, const char* nameKey) {
    auto found = _players.find(request.text(nameKey));
    // The token proves the sender is the account's owner.
    if (found == _players.end() || found->second.token.empty() || request.text("token") != found->second.token)
        return nullptr;
    // An unknown name, a player stored with an empty token and a wrong token all end in nullptr
    // above, so the reply does not tell them apart.
    return &found->second;
}

ChannelUserCentre::SmallAccount* ChannelUserCentre::smallOf(Player& owner, const std::string& id) {
    // Searches only the owner's accounts, so the id of another player's small account is refused
    // just like one that does not exist.
    std::optional<long long> wanted = number(id);
    if (!wanted) return nullptr;
    for (SmallAccount& small : owner.small)
        if (small.id == *wanted) return &small;
    return nullptr;
}

const ChannelUserCentre::Coupon* ChannelUserCentre::coupon(long long cid) const {
    // With duplicate cids the first one added is found. The pointer leads into the vector, which
    // addCoupon may reallocate, so it must not be kept beyond the lock.
    for (const Coupon& each : _coupons)
        if (each.cid == cid) return &each;
    return nullptr;
}

bool ChannelUserCentre::claimable(const Coupon& coupon, long long smallId) const {
    auto found = _owned.find(smallId);
    // Presence of the cid is what counts, whatever its state: a used coupon is still held and
    // cannot be claimed again.
    const bool held = found != _owned.end() && found->second.count(coupon.cid);
    return !held && coupon.remaining > 0;
}

ge::Value ChannelUserCentre::couponValue(const Coupon& coupon, long long smallId) const {
    // The same coupon yields different rows for different small accounts, because is_get depends
    // on who holds it.
    auto found = _owned.find(smallId);
    const bool held = found != _owned.end() && found->second.count(coupon.cid);
    return ge::Value(ge::ValueMap{{"gamename", ge::Value(coupon.gamename)},
                                  {"time", ge::Value(coupon.time)},
                                  {"cid", ge::Value(static_cast<double>(coupon.cid))},
                                  {"coupon_money", ge::Value(coupon.couponMoney)},
                                  {"pay_money", ge::Value(coupon.payMoney)},
                                  {"is_get", ge::Value(held ? "1" : "0")},
                                  {"end_time", ge::Value(coupon.endTime)},
                                  {"condition", ge::Value(coupon.condition)},
                                  {"remain_counts", ge::Value(coupon.remaining)}});
}

std::optional<ChannelReply> ChannelUserCentre::answer(const ChannelRequest& request) {
    // Held until the reply is built, so checking the stock, lowering it and recording the owner
    // form one step. Nothing below may call a public method that locks, such as owned or
    // remaining, or it would deadlock.
    std::lock_guard<std::mutex> hold(_mutex);
    const std::string& path = request.path;
    if (std::find(paths().begin(), paths().end(), path) == paths().end()) return std::nullopt;
    const bool adding = path == "loginxiao/addxiaohao";
    // The add request carries the account name in "z" and the new nickname in "x"; the other paths
    // use "username".
    Player* owner = player(request, adding ? "z" : "username");
    if (!owner) {
        // The add path answers with code and msg instead of a and b, so its refusals need their
        // own shape.
        if (adding) return replyFor(path, ge::Value(ge::ValueMap{{"code", ge::Value(0)}, {"msg", ge::Value("登录已失效")}}));
        return replyFor(path, status(0, "登录已失效"));
    }
    const std::string gid = request.text("gid");

    if (path == "Sdkhome/myxiaohao") {
        ge::ValueVector rows;
        for (const SmallAccount& small : owner->small)
            rows.push_back(ge::Value(ge::ValueMap{{"username", ge::Value(small.username)},
                                                  {"nickname", ge::Value(small.nickname)},
                                                  {"lasttime", ge::Value(small.lastUsed ? "1" : "0")},
                                                  {"rolename", ge::Value(small.rolename)},
                                                  {"rolelevel", ge::Value(small.rolelevel)},
                                                  {"zonename", ge::Value(small.zonename)}}));
        return replyFor(path, ge::Value(ge::ValueMap{{"a", ge::Value(1)}, {"b", ge::Value("")}, {"c", ge::Value(rows)}}));
    }
    if (adding) {
        const std::string nickname = request.text("x");
        if (!validName(nickname))
            return replyFor(path, ge::Value(ge::ValueMap{{"code", ge::Value(0)}, {"msg", ge::Value("名称不合法")}}));
        const std::string name = request.text("z");
        // The username is numbered by the count after adding: a player "ann01" with one small
        // account gets "ann01_x2". The id comes from a counter shared by all players.
        owner->small.emplace_back(_nextSmallId++, name + "_x" + std::to_string(owner->small.size() + 1), nickname);
        return replyFor(path, ge::Value(ge::ValueMap{{"code", ge::Value(1)}, {"msg", ge::Value("")}}));
    }
    if (path == "Sdkhome/editxiaohao") {
        const std::string nickname = request.text("nickname");
        if (!validName(nickname)) return replyFor(path, status(0, "昵称不合法"));
        for (SmallAccount& small : owner->small) {
            // Matched by username, unlike the branches further down, which look the account up by
            // its numeric id.
            if (small.username != request.text("xiaohao")) continue;
            small.nickname = nickname;
            return replyFor(path, status(1, "修改成功"));
        }
        return replyFor(path, status(0, "小号不存在"));
    }

    // The rest name a small account of the player, or (records) none.
    if (path == "Sdkdetailxiao/record" || path == "Sdkdetailxiao/allRecord") {
        const std::optional<long long> cid = number(request.text("cid"));
        const bool one = path == "Sdkdetailxiao/record";
        // Past this check cid holds a value whenever one is true, which makes the *cid in the loop
        // below valid.
        if (one && (!cid || !coupon(*cid))) return replyFor(path, status(0, "抵扣券不存在"));
        ge::ValueVector items;
        for (const SmallAccount& small : owner->small) {
            bool open = false;
            // An account counts as open when at least one matching coupon can still be claimed:
            // the coupon named by cid for a single record, or any coupon of the game for
            // allRecord.
            for (const Coupon& each : _coupons)
                if ((one ? each.cid == *cid : each.gid == gid) && claimable(each, small.id)) open = true;
            items.push_back(ge::Value(ge::ValueMap{{"nickname", ge::Value(small.nickname)},
                                                   {"status", ge::Value(open ? "未领" : "已领")},
                                                   {"id", ge::Value(static_cast<double>(small.id))}}));
        }
        return replyFor(path, ge::Value(ge::ValueMap{{"a", ge::Value(1)}, {"b", ge::Value("")}, {"c", ge::Value(items)}}));
    }
    // From here on the branches need a small account of this player, so it is resolved once for
    // all of them.
    SmallAccount* small = smallOf(*owner, request.text("xiaohao_id"));
    if (!small) return replyFor(path, status(0, "小号不存在"));

    if (path == "Sdkdetailxiaov2/couponlists") {
        ge::ValueVector rows;
        for (const Coupon& each : _coupons)
            if (each.gid == gid) rows.push_back(couponValue(each, small->id));
        return replyFor(path, ge::Value(ge::ValueMap{
                                  {"a", ge::Value(1)}, {"b", ge::Value("")}, {"c", ge::Value(ge::ValueMap{{"data", ge::Value(rows)}})}}));
    }
    if (path == "Sdkdetailxiaov2/getcoupon") {
        const std::optional<long long> cid = number(request.text("cid"));
        auto found = std::find_if(_coupons.begin(), _coupons.end(), [&](const Coupon& c) { return cid && c.cid == *cid; });
        if (found == _coupons.end()) return replyFor(path, status(0, "抵扣券不存在"));
        // Checked before the stock, so an account that took the last coupon is told it already has
        // it rather than that none are left.
        if (_owned[small->id].count(found->cid)) return replyFor(path, status(0, "已领取过该抵扣券"));
        if (found->remaining <= 0) return replyFor(path, status(0, "抵扣券已领完"));
        --found->remaining;
        _owned[small->id][found->cid] = kUsable;
        return replyFor(path, status(1, "领取成功"));
    }
    if (path == "Sdkdetailxiaov2/getcouponall") {
        int claimed = 0;
        for (Coupon& each : _coupons) {
            // Skips coupons already held or used up instead of failing, so a partial claim still
            // succeeds; only a run that claims nothing is refused.
            if (each.gid != gid || !claimable(each, small->id)) continue;
            --each.remaining;
            _owned[small->id][each.cid] = kUsable;
            ++claimed;
        }
        return replyFor(path, claimed ? status(1, "领取成功") : status(0, "没有可领取的抵扣券"));
    }
    if (path == "Sdkhomexiao/mycoupon") {
        ge::ValueVector all;
        const std::string wanted = request.text("status");
        for (const auto& [cid, state] : _owned[small->id]) {
            const Coupon* held = coupon(cid);
            // An owned cid with no matching coupon, which setOwnedState can create, is left out of
            // the list.
            if (held && held->gid == gid && state == wanted) all.push_back(couponValue(*held, small->id));
        }
        // Rounds up: with 10 rows a page, 21 coupons make 3 pages and none make 0.
        const int pages = int((all.size() + size_t(_pageSize) - 1) / size_t(_pageSize));
        const long long asked = number(request.text("pagecode")).value_or(1);
        ge::ValueVector rows;
        // A page outside the range gives no rows. With 21 coupons, page 3 starts at index 20 and
        // holds one row.
        if (asked >= 1 && asked <= pages) {
            const size_t from = size_t(asked - 1) * size_t(_pageSize);
            for (size_t i = from; i < all.size() && i < from + size_t(_pageSize); ++i) rows.push_back(all[i]);
        }
        // now_page is clamped to the real pages, so asking for page 5 of 3 reports 3 with an empty
        // list.
        return replyFor(path, ge::Value(ge::ValueMap{{"lists", ge::Value(rows)},
                                                     {"now_page", ge::Value(int(std::clamp<long long>(asked, 0, pages)))},
                                                     {"total_page", ge::Value(pages)}}));
    }
    if (path == "Sdkdetail1/card") {
        const std::optional<long long> category = number(request.text("lx"));
        ge::ValueVector rows;
        for (const Gift& gift : _gifts) {
            // Without a numeric "lx" no gift matches and the list is empty.
            if (!category || gift.category != *category) continue;
            const bool got = _received.count({gift.id, small->id}) > 0;
            ge::ValueMap row{{"id", ge::Value(gift.id)},
                             {"name", ge::Value(gift.name)},
                             {"status", ge::Value(got ? 1 : 0)},
                             {"excerpt", ge::Value(gift.excerpt)},
                             {"end_time", ge::Value(gift.endTime)},
                             {"card_context", ge::Value(gift.content)}};
            // The code appears only once the small account has received the gift.
            if (got) row["code"] = ge::Value(codeFor(gift.id, small->id));
            rows.push_back(ge::Value(row));
        }
        // This reply is a bare array, without the a and b fields of the other lists.
        return replyFor(path, ge::Value(rows));
    }
    if (path == "Card1/receive") {
        const std::string id = request.text("cardid");
        auto found = std::find_if(_gifts.begin(), _gifts.end(), [&](const Gift& g) { return g.id == id; });
        if (found == _gifts.end()) return replyFor(path, status(0, "礼包不存在"));
        // The insert is both the check and the record: it fails when this pair of gift and small
        // account is already there. Gifts have no stock, so nothing is counted down.
        if (!_received.insert({id, small->id}).second) return replyFor(path, status(0, "已领取过该礼包"));
        return replyFor(path, status(1, "领取成功"));
    }
    return std::nullopt;
}

}  // namespace channeltest
