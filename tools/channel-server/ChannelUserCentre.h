#pragma once
// The stateful part of the local channel server for the user centre's own
// lists: the coupons a small account may claim and those it owns, the
// small-account management (list, add, rename) and the gift bags with the
// codes handed out. Every request must carry the player's login token
// ("token") and may only name small accounts of that player: anything else
// is refused as a real server refuses it. Thread-safe: the server's thread
// calls it.
//
//   auto centre = ChannelUserCentre::serveOn(server);
//   centre->addPlayer("ann01", "tok-1", {{7, "ann01_x1", "小号一"}});
//   centre->addCoupon({12, "77", "10", "100"});
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/Value.h"

namespace channeltest {

struct ChannelReply;
struct ChannelRequest;
class LocalChannelServer;

class ChannelUserCentre {
public:
    struct SmallAccount {
        SmallAccount(long long smallId, std::string name, std::string nick, std::string role = "",
                     std::string level = "", std::string zone = "", bool last = false)
            : id(smallId), username(std::move(name)), nickname(std::move(nick)), rolename(std::move(role)),
              rolelevel(std::move(level)), zonename(std::move(zone)), lastUsed(last) {}
        long long id = 0;
        std::string username;
        std::string nickname;
        std::string rolename, rolelevel, zonename;
        bool lastUsed = false;
    };
    struct Coupon {
        Coupon(long long id, std::string game, std::string off, std::string least, int left = 100)
            : cid(id), gid(std::move(game)), couponMoney(std::move(off)), payMoney(std::move(least)), remaining(left) {}
        long long cid = 0;
        std::string gid;          // the game it is for
        std::string couponMoney;  // amount taken off
        std::string payMoney;     // least payment
        int remaining = 100;      // left to claim
        std::string gamename = "测试游戏";
        std::string time = "2026-01-01至2026-12-31";
        std::string endTime = "2026-12-31";
        std::string condition = "全场通用";
    };
    struct Gift {
        Gift(std::string giftId, int kind, std::string title)
            : id(std::move(giftId)), category(kind), name(std::move(title)) {}
        std::string id;
        int category = 0;  // "lx"
        std::string name;
        std::string excerpt = "礼包简介";
        std::string endTime = "2026-12-31";
        std::string content = "钻石x100";
    };
    // The states of an owned coupon ("status" of the owned list).
    static constexpr const char* kUsable = "1";
    static constexpr const char* kUsed = "2";
    static constexpr const char* kUnusable = "0";

    void addPlayer(const std::string& name, const std::string& token, std::vector<SmallAccount> small);
    void addCoupon(Coupon coupon);
    void addGift(Gift gift);
    // Owned coupons' page size.
    void setPageSize(int rows);
    // Marks a coupon a small account holds (claimed or not) as used, usable
    // or unusable.
    void setOwnedState(long long smallId, long long cid, const std::string& state);
    std::vector<SmallAccount> smallAccounts(const std::string& player) const;
    // The owned coupons of a small account: cid → state.
    std::map<long long, std::string> owned(long long smallId) const;
    int remaining(long long cid) const;
    // The code handed out for a gift to a small account.
    static std::string codeFor(const std::string& giftId, long long smallId);

    // Answers the user centre's paths from a new state, shared by the
    // server's handlers (a test that queues a reply for one of these paths
    // first drops its handler: `server.answer(path, {})`).
    static std::shared_ptr<ChannelUserCentre> serveOn(LocalChannelServer& server);
    static const std::vector<std::string>& paths();
    std::optional<ChannelReply> answer(const ChannelRequest& request);

private:
    struct Player {
        std::string token;
        std::vector<SmallAccount> small;
    };
    Player* player(const ChannelRequest& request, const char* nameKey);
    SmallAccount* smallOf(Player& owner, const std::string& id);
    const Coupon* coupon(long long cid) const;
    bool claimable(const Coupon& coupon, long long smallId) const;
    ge::Value couponValue(const Coupon& coupon, long long smallId) const;

    mutable std::mutex _mutex;
    std::map<std::string, Player> _players;
    std::vector<Coupon> _coupons;
    std::map<long long, std::map<long long, std::string>> _owned;  // small id → cid → state
    std::vector<Gift> _gifts;
    std::set<std::pair<std::string, long long>> _received;  // (gift id, small id)
    int _pageSize = 10;
    long long _nextSmallId = 500;
};

}  // namespace channeltest
