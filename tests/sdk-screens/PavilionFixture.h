/*
 * Pins the clock, the saved role and the login, then has the local server answer the pavilion's
 * requests with well-formed default replies, so a test only replaces the reply it is about. The
 * reply builders return JSON text, which `json` wraps for the server. The same path constants
 * serve to set a reply and to count requests, and `sentBy` counts those that one action causes.
 * End times are given relative to `kNow`, the instant the clock is pinned to.
 */
#pragma once
// What the resource pavilion's tests share, portrait and landscape: the
// server's paths, canned replies of the resource tab and the turntables,
// and a fixture that serves them from the local SDK server.
#include <functional>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "operations/core/PreservationData.h"
#include "operations/facade/StatisticsSDKAPI.h"

namespace screentest {

constexpr const char* kList = "/v1/game/sourceActList?";
constexpr const char* kDetail = "/v1/game/sourceActInfo?";
constexpr const char* kReceive = "/v1/game/receiveSourceGift?";
constexpr const char* kOrder = "/v1/game/orderGift?";
constexpr const char* kWelfare = "/v1/game/welfareTurntableActInfo?";
constexpr const char* kWelfarePlay = "/v1/game/welfareTurntablePlay?";
constexpr const char* kSuper = "/v1/game/superTurntableActInfo?";
constexpr const char* kSuperPlay = "/v1/game/superTurntablePlay?";
constexpr const char* kBox = "/v1/game/reveiveSuperCumulativeReward?";
constexpr const char* kPrivileges = "/v1/game/privilegeActList?";
constexpr const char* kReceivePrivilege = "/v1/game/receivePrivilegeGift?";
constexpr long long kNow = 1700000000;

inline sdktest::CannedReply json(const std::string& body) { return {200, "application/json", body}; }

// `is_buy` goes out as a number and `is_receive` as text, so the reader has to take both kinds.
// `rootlist` is inserted unescaped and must be a complete JSON array; when it is empty, one
// default item stands in for it.
inline std::string detailReply(int isBuy, int isReceive, long long endTime, const std::string& rootlist = "") {
    return R"({"code":1,"data":{"activity_id":"25","is_buy":)" + std::to_string(isBuy) +
           R"(,"is_receive":")" + std::to_string(isReceive) + R"(","end_time":)" + std::to_string(endTime) +
           R"(,"rootlist":)" +
           (rootlist.empty() ? R"([{"goodsid":"1001","price":"19.99","goodsname":"Gem","goodsnum":"2.9"}])"
                             : rootlist) +
           R"(,"sublist":[{"goodsname":"A","goodsnum":3},{"goodsname":"B","goodsnum":5}]}})";
}

// Replies of the right code whose members have the wrong kinds, are
// missing, or are out of range.
inline std::vector<std::string> mutatedReplies() {
    // Each body is valid JSON with code 1, so neither the parser nor the code check can turn it
    // away before the members are read. The numbers include the largest 32-bit and the smallest
    // 64-bit integer, where careless arithmetic overflows.
    return {
        R"({"code":1,"data":[]})",
        R"({"code":1,"data":"x"})",
        R"({"code":1})",
        R"({"code":1,"data":{"list":"x","rootlist":{},"sublist":7,"prop_list":[null,5,"a",[]],"win_list":{}}})",
        R"({"code":1,"data":{"list":[1,"a",null,[]],"rootlist":[null],"goodslist":"x","end_time":"soon"}})",
        R"({"code":1,"data":{"list":[{"activity_info":"x"},{"activity_info":{"rootlist":[7],"end_time":[]}}]}})",
        R"({"code":1,"data":{"turntable_num":"1e99","activity_id":-1,"current_target_num":"-5",)"
        R"("total_played_num":2147483647,"end_time":-9223372036854775808}})",
        R"({"code":1,"data":{"prop_list":[{"goods_name":{"a":1},"icon":7}]}})",
    };
}

class PavilionFixture : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // With the clock pinned, the detail reply's end time of `kNow + 3661` is exactly 1 hour, 1
        // minute and 1 second away.
        SdkClock::setNowForTesting(kNow);
        PreservationData::saveNSStringValueWith(std::string("s-1"), "server_id");
        PreservationData::saveNSStringValueWith(std::string("r-7"), "role_id");
        PreservationData::saveNSStringValueWith(std::string("9"), "uid");
        logIn("tok-1");
        icon = solidPng(4, 4, 0, 200, 0);
        for (int i = 0; i < 8; ++i) server.reply("/icons/p" + std::to_string(i) + ".png", {200, "image/png", icon});
        // Ids and prices come both as numbers and as text, and the third entry has neither title
        // nor price.
        server.reply(kList, json(R"({"code":1,"data":{"list":[{"activity_id":25,"title":"Pack","price":"12.346"},)"
                                 R"({"activity_id":"26","title":"Big","price":12},{"activity_id":27}]}})"));
        server.reply(kDetail, json(detailReply(0, 0, kNow + 3661)));
        server.reply(kWelfare, json(wheelReply(3, 8)));
        server.reply(kSuper, json(wheelReply(3, 8, R"(,"current_target_num":30,"total_played_num":12)")));
        // Code 0 leaves the privilege list refused until a test sets its own reply.
        server.reply(kPrivileges, json(R"({"code":0})"));
    }
    void TearDown() override {
        host = nullptr;
        ScreensFixture::TearDown();
    }
    // `extra` lands inside `data` behind `win_list`, so it must begin with a comma. Prize i gets
    // id 100 + i and icon i % 8, because only eight icons are served: prize 9 is id 109 with
    // p1.png. The code is the text "1" here.
    std::string wheelReply(int draws, int prizes, const std::string& extra = "") {
        std::string list;
        for (int i = 0; i < prizes; ++i)
            list += std::string(i ? "," : "") + R"({"goods_id":)" + std::to_string(100 + i) + R"(,"goods_name":"P)" +
                    std::to_string(i) + R"(","probability":"12.5%","icon":")" + server.baseURL() + "/icons/p" +
                    std::to_string(i % 8) + R"(.png"})";
        return R"({"code":"1","data":{"activity_id":"41","turntable_num":)" + std::to_string(draws) +
               R"(,"prop_list":[)" + list + R"(],"win_list":[{"title":"a won P1"},{"title":"b won P2"}])" + extra +
               "}}";
    }
    // The number of requests to `path` after `action`.
    size_t sentBy(const char* path, const std::function<void()>& action) {
        // Earlier requests to the path stay recorded, so the result is a difference. Settling
        // before the second count lets requests that the action only queued arrive.
        size_t before = requestsTo(path).size();
        action();
        settle();
        return requestsTo(path).size() - before;
    }

    std::string icon;
    ge::RefPtr<ui::ViewController> host;
};


}  // namespace screentest
