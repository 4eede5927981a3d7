/*
 * Turns a payment order or an account query into a map of short request keys, posts it and sorts
 * the reply into a success or a failed block. A request function fills the map from its arguments
 * and the ShareVale session, then hands it to send with one closure for a decoded reply and one
 * for a lost one; the paid check goes through PostCouponURL instead. The session is read while the
 * request is built, so its values must be set before the call. The same key can carry different
 * values at different endpoints, so keys have to be changed endpoint by endpoint.
 */
#include "channel/net/KSPayAPI.h"

#include "app/DeviceInfo.h"
#include "channel/core/ShareVale.h"
#include "channel/net/NetWorkManager.h"

namespace KSPayAPI {
namespace {

constexpr const char* kServerError = "服务器错误";
constexpr const char* kNoConnection = "无法连接服务器";
constexpr const char* kTransportCode = "501";
constexpr const char* kAlreadyPaid = "11";

ShareVale* session() { return ShareVale::sharedInstance(); }
Text idfa() { return platform::DeviceInfo::current().advertisingIdentifier; }

// Only an absent value is skipped: an empty string is still sent with its key. The assignment
// replaces an earlier value, which doAlipayAppPay relies on for "h".
void put(ge::ValueMap& p, const char* key, const Text& value) {
    if (value) p[key] = ge::Value(*value);
}
// Field operations send "" for an absent value.
void field(ge::ValueMap& p, const char* key, const Text& value) { p[key] = ge::Value(value.value_or("")); }

// A missing key gives nullopt instead of the "(null)" that ks_reply::text would return, so a
// failed block can tell that the server sent no message.
Text textAt(const ge::Value& reply, const char* key) {
    ge::Value value = ks_reply::field(reply, key);
    if (value.isNull()) return std::nullopt;
    return ks_reply::text(value);
}

// A missing or unreadable status reads as 0 and so cannot pass for 1, the success status.
long long statusAt(const ge::Value& reply, const char* key) { return ks_reply::integer(ks_reply::field(reply, key)); }

// Sends a scrambled request; a reply that does not decode counts as lost.
void send(const std::string& url, const ge::ValueMap& p, std::function<void(const ge::Value&)> replied,
          std::function<void()> lost) {
    // The closures hold their own copies of the blocks, in case the reply arrives after the
    // caller's arguments are gone. The transport's error text is dropped; the lost block supplies
    // its own message.
    NetWorkManager::sharedInstance()->POST(
        url, p,
        [replied, lost](const std::optional<ge::Value>& reply) {
            if (reply) {
                replied(*reply);
            } else if (lost) {
                lost();
            }
        },
        [lost](const std::string&) {
            if (lost) lost();
        });
}

// Only the pointer is captured, so the text must outlive the request. The callers pass the
// constants above, which live as long as the program.
std::function<void()> lostWith(Failed failed, const char* text) {
    return [failed, text] {
        if (failed) failed(std::string(text));
    };
}

// A lost request has no reply status to pass on, so "501" takes its place as the block's second
// argument.
std::function<void()> lostWithCode(FailedWithCode failed) {
    return [failed] {
        if (failed) failed(std::string(kServerError), std::string(kTransportCode));
    };
}

// doWalletPay sets its other keys around this call; the order of the puts does not matter as long
// as no key is set twice.
void commonShop(ge::ValueMap& p) {
    put(p, "j", session()->gameID());
    put(p, "os", std::string("ios"));
}

// The keys the per-method payments share (platform coin, voucher, star coin).
ge::ValueMap coinPayment(const KSOrder& order, const char* method) {
    // Here "c" is the session's idfaStr and "x" the role, while h5Payment sends the user name
    // under "c" and the order number under "x". This set does not send order.orderNumber at all.
    ge::ValueMap p;
    put(p, "z", std::string(method));
    put(p, "p", order.money);
    put(p, "xx", order.discount);
    put(p, "b", order.realMoney);
    put(p, "cid", order.cid);
    put(p, "sb", order.sb);
    put(p, "c", session()->idfaStr());
    put(p, "d", session()->appID());
    put(p, "e", session()->chanelid());
    put(p, "f", session()->userName());
    put(p, "x", order.roleId);
    put(p, "y", order.cpExtend);
    put(p, "j", session()->gameID());
    put(p, "k", order.productName);
    put(p, "tr", session()->subUserName());
    put(p, "h", order.serverId);
    put(p, "l", order.productDesc);
    put(p, "os", std::string("ios"));
    return p;
}

// The keys of the H5 payment, shared by the app payments.
ge::ValueMap h5Payment(const KSOrder& order, const Text& payType) {
    // Letters are reassigned against coinPayment: "j" is the app ID here and the game ID there,
    // "y" the product description here and cpExtend there, which moves to "n". A line copied from
    // one set to the other would send its value under the wrong key. "sb" is left to the callers
    // that add it.
    ge::ValueMap p;
    put(p, "z", payType);
    put(p, "p", order.money);
    put(p, "xx", order.discount);
    put(p, "b", order.realMoney);
    put(p, "cid", order.cid);
    put(p, "c", session()->userName());
    put(p, "d", order.roleId);
    put(p, "e", order.serverId);
    put(p, "f", session()->gameID());
    put(p, "x", order.orderNumber);
    put(p, "y", order.productDesc);
    put(p, "j", session()->appID());
    put(p, "k", session()->chanelid());
    put(p, "tr", session()->subUserName());
    put(p, "h", idfa());
    put(p, "l", order.productName);
    put(p, "n", order.cpExtend);
    put(p, "os", std::string("ios"));
    return p;
}

// Model is deduced from the type of the success block, and its responseWithDic builds the result.
// The block must therefore arrive as a std::function; a bare lambda would give the compiler
// nothing to deduce Model from.
template <class Model>
void coinPay(const char* path, const char* method, const KSOrder& order, Success<Model> success, FailedWithCode failed) {
    send(
        ks_net::urlFor(path), coinPayment(order, method),
        [success, failed](const ge::Value& reply) {
            if (statusAt(reply, "z") == 1) {
                if (success) success(Model::responseWithDic(reply));
            } else if (failed) {
                // The status goes along as text, so an order that is already paid arrives with
                // code "11" beside the server's message from "c".
                failed(textAt(reply, "c"), textAt(reply, "z"));
            }
        },
        lostWithCode(failed));
}

// The top-ups: status "z", message "b".
ge::ValueMap topUp(const Text& type, const Text& money, const Text& orderNumber) {
    // In this set "b" is the amount to top up and "xx" the client's order number, the same key
    // under which doCheckOrderPaid later asks about it.
    ge::ValueMap p;
    put(p, "z", type);
    put(p, "b", money);
    put(p, "xx", orderNumber);
    put(p, "c", session()->userName());
    put(p, "os", std::string("ios"));
    put(p, "h", idfa());
    put(p, "j", session()->gameID());
    put(p, "k", session()->chanelid());
    return p;
}

// Stricter than statusAt alone: "01" and "1abc" both parse to 1 but fail the text comparison,
// while "1", 1 and 1.0 pass.
bool textOne(const ge::Value& reply, const char* key) {
    // The status is "1" as text; a numeric 1 is read the same way.
    return statusAt(reply, key) == 1 && ks_reply::text(ks_reply::field(reply, key)) == "1";
}

}  // namespace

void doCommonPay(const KSOrder& order, const Text& payType, Success<CommonPayRes> success, Failed failed) {
    ge::ValueMap p;
    put(p, "z", payType);
    put(p, "b", order.realMoney);
    put(p, "f", session()->userName());
    put(p, "x", order.roleId);
    put(p, "h", order.serverId);
    put(p, "j", session()->gameID());
    put(p, "os", std::string("ios"));
    put(p, "tr", session()->subUserName());
    // "xx" is the order number here, not the discount that coinPayment, h5Payment and doWalletPay
    // put under that key. This request sends neither order.discount nor order.sb.
    put(p, "xx", order.orderNumber);
    put(p, "c", session()->idfaStr());
    put(p, "d", session()->appID());
    put(p, "e", session()->chanelid());
    put(p, "k", order.productName);
    put(p, "l", order.productDesc);
    put(p, "y", order.cpExtend);
    put(p, "p", order.money);
    put(p, "cid", order.cid);
    send(
        ks_net::urlFor("Unipay/pay"), p,
        [success, failed](const ge::Value& reply) {
            long long code = statusAt(reply, "code");
            if (code == 1) {
                if (success) success(CommonPayRes::responseWithDic(reply));
            } else if (failed) {
                // For code 11 the text "11" replaces the server's message, so the block can
                // recognise a paid order by comparing it. Other codes pass "msg" on, or nullopt
                // when it is missing.
                failed(code == 11 ? Text(kAlreadyPaid) : textAt(reply, "msg"));
            }
        },
        lostWith(failed, kServerError));
}

void doBuyWalletWithMoney(const Text& money, const Text& type, const Text& orderNumber, Success<AlipayInfo> success,
                          Failed failed) {
    // The caller chooses the payment type here, while the two platform-coin top-ups below fix it
    // to "zfb" and "wx".
    send(
        ks_net::urlFor("Wallet/pay"), topUp(type, money, orderNumber),
        [success, failed](const ge::Value& reply) {
            if (statusAt(reply, "z") != 1) {
                if (failed) failed(textAt(reply, "b"));
                return;
            }
            auto info = std::make_shared<AlipayInfo>();
            // The same mapping as AlipayInfo::responseWithDic, written out; a change to one has to
            // be repeated in the other if both top-ups are to read alike.
            info->signStr = ks_reply::field(reply, "c");
            if (success) success(info);
        },
        lostWith(failed, kServerError));
}

void doBuyPtbByAlipayWithMoney(const Text& money, const Text& orderNumber, Success<AlipayInfo> success, Failed failed) {
    send(
        ks_net::urlFor("Alipay/alipay"), topUp(std::string("zfb"), money, orderNumber),
        [success, failed](const ge::Value& reply) {
            if (statusAt(reply, "z") != 1) {
                if (failed) failed(textAt(reply, "b"));
                return;
            }
            if (success) success(AlipayInfo::responseWithDic(reply));
        },
        lostWith(failed, kServerError));
}

void doBuyPtbByWxWithMoney(const Text& money, const Text& orderNumber, Success<NotifyServer> success, Failed failed) {
    send(
        ks_net::urlFor("Wxh5ptb/wxpay"), topUp(std::string("wx"), money, orderNumber),
        [success, failed](const ge::Value& reply) {
            if (statusAt(reply, "z") != 1) {
                if (failed) failed(textAt(reply, "b"));
                return;
            }
            // Filled by hand, so notify->code keeps its default, whereas
            // NotifyServer::responseWithDic would also set it from "z".
            auto notify = std::make_shared<NotifyServer>();
            notify->url = ks_reply::field(reply, "c");
            notify->messge = ks_reply::field(reply, "b");
            if (success) success(notify);
        },
        lostWith(failed, kServerError));
}

namespace {

// The reply's word on an order: "z" a whole number (or its digits), 1 for
// paid. Anything else, "z" missing included, says nothing.
OrderPaid paidAnswer(const ge::Value& reply) {
    // The type is examined first because statusAt turns a missing or unreadable "z" into 0, which
    // would then pass for the server saying "not paid".
    const ge::Value z = ks_reply::field(reply, "z");
    bool stated = false;
    switch (z.getType()) {
        case ge::Value::Type::BYTE:
        case ge::Value::Type::INTEGER: stated = true; break;
        case ge::Value::Type::STRING: {
            const std::string& digits = z.asString();
            // Nine digits at most keep the number well inside the integer range. Signs, blanks and
            // decimal points are refused: "1" and "001" give Paid, "0" gives NotPaid, while "-1",
            // " 1" and "1.0" give Unknown.
            stated = !digits.empty() && digits.size() <= 9 && digits.find_first_not_of("0123456789") == std::string::npos;
            break;
        }
        default: break;
    }
    if (!stated) return OrderPaid::Unknown;
    return statusAt(reply, "z") == 1 ? OrderPaid::Paid : OrderPaid::NotPaid;
}

}  // namespace

void doCheckOrderPaid(const Text& orderNumber, std::function<void(OrderPaid answer)> answer) {
    // The order in question goes with the player: another paid order of the
    // player's does not settle this one.
    ge::ValueMap p;
    // An absent name or order number is sent as "" rather than left out, unlike in the requests
    // built with put.
    p["z"] = ge::Value(session()->userName().value_or(""));
    p["xx"] = ge::Value(orderNumber.value_or(""));
    // PostCouponURL gets the bare path, without ks_net::urlFor. A decoded reply, an undecoded one
    // and an error each lead to answer, so the three outcomes all reach the caller.
    NetWorkManager::sharedInstance()->PostCouponURL(
        "Pay/getUserSuccess", p,
        [answer](const std::optional<ge::Value>& reply) {
            if (answer) answer(reply ? paidAnswer(*reply) : OrderPaid::Unknown);
        },
        [answer](const std::string&) {
            if (answer) answer(OrderPaid::Unknown);
        });
}

void doGetSdkInfo(std::function<void(const ge::Value& data)> info, Failed failed) {
    ge::ValueMap p;
    put(p, "z", session()->appID());
    put(p, "x", std::string("ios"));
    put(p, "v", std::string("12"));
    put(p, "g", session()->gameID());
    put(p, "f", session()->chanelid());
    // The reply closure does not hold failed, which runs only when the request is lost. A reply
    // with another code ends silently, so a caller must not wait for one of the two blocks.
    send(
        ks_net::urlFor("Service/getkefu"), p,
        [info](const ge::Value& reply) {
            if (statusAt(reply, "code") == 1 && info) info(ks_reply::field(reply, "data"));
        },
        lostWith(failed, kServerError));
}

void doWalletPay(const KSOrder& order, Success<DiscountPayWay> success, Failed failed) {
    ge::ValueMap p;
    put(p, "b", order.realMoney);
    put(p, "f", session()->userName());
    put(p, "x", order.roleId);
    put(p, "h", order.serverId);
    commonShop(p);
    put(p, "tr", session()->subUserName());
    put(p, "xx", order.discount);
    // Taken from the device information, where coinPayment and doCommonPay send the session's
    // idfaStr under "c".
    put(p, "c", idfa());
    put(p, "d", session()->appID());
    put(p, "e", session()->chanelid());
    put(p, "k", order.productName);
    put(p, "l", order.productDesc);
    put(p, "y", order.cpExtend);
    put(p, "p", order.money);
    put(p, "cid", order.cid);
    send(
        ks_net::urlFor("TtbpayBillionv2/wallet"), p,
        [success, failed](const ge::Value& reply) {
            if (statusAt(reply, "z") == 1) {
                if (success) success(DiscountPayWay::responseWithDic(reply));
            } else if (failed) {
                failed(textAt(reply, "c"));
            }
        },
        lostWith(failed, kServerError));
}

void doH5Pay(const KSOrder& order, const Text& payType, Success<NotifyServer> success, Failed failed) {
    send(
        ks_net::urlFor("H5pay/pay"), h5Payment(order, payType),
        [success, failed](const ge::Value& reply) {
            long long status = statusAt(reply, "z");
            if (status == 1) {
                auto notify = std::make_shared<NotifyServer>();
                notify->url = ks_reply::field(reply, "c");
                notify->messge = ks_reply::field(reply, "b");
                if (success) success(notify);
            } else if (failed) {
                failed(status == 11 ? Text(kAlreadyPaid) : textAt(reply, "b"));
            }
        },
        lostWith(failed, kServerError));
}

// The url goes to the transport as given, without ks_net::urlFor, so the caller decides the
// endpoint; doWxPay works the same way.
void doAlipayAppPay(const KSOrder& order, const std::string& url, Success<AlipayInfo> success, Failed failed) {
    ge::ValueMap p = h5Payment(order, std::string("zfb"));
    // h5Payment has already set "h" from the device. A present idfaStr overwrites it, and an
    // absent one leaves the device's value in place, since put skips nullopt.
    put(p, "h", session()->idfaStr());
    put(p, "sb", order.sb);
    send(
        url, p,
        [success, failed](const ge::Value& reply) {
            long long status = statusAt(reply, "z");
            if (status == 1) {
                if (success) success(AlipayInfo::responseWithDic(reply));
            } else if (failed) {
                failed(status == 11 ? Text(kAlreadyPaid) : textAt(reply, "b"));
            }
        },
        lostWith(failed, kServerError));
}

void doWxPay(const KSOrder& order, const std::string& url, Success<NotifyServer> success, Failed failed) {
    ge::ValueMap p = h5Payment(order, std::string("wx"));
    put(p, "sb", order.sb);
    send(
        url, p,
        [success, failed](const ge::Value& reply) {
            // This reply is laid out differently from that of doH5Pay, although the request shares
            // its keys: status in "code", address in "data" and message in "msg", instead of "z",
            // "c" and "b".
            long long code = statusAt(reply, "code");
            if (code == 1) {
                auto notify = std::make_shared<NotifyServer>();
                notify->url = ks_reply::field(reply, "data");
                if (success) success(notify);
            } else if (failed) {
                // A reply that is not a dictionary, or is an empty one, has no "msg" to show, so
                // it is reported with the same text as a lost request.
                bool empty = reply.getType() != ge::Value::Type::MAP || reply.asValueMap().empty();
                failed(empty ? Text(kServerError) : code == 11 ? Text(kAlreadyPaid) : textAt(reply, "msg"));
            }
        },
        lostWith(failed, kServerError));
}

void doPtbPay(const KSOrder& order, Success<PtbPay> success, FailedWithCode failed) {
    // This call and the next two differ only in path, method word and model. The method word
    // travels as "z" in the request, while "z" in the reply is the status.
    coinPay("TtbpayBillionv3/ttbnew", "ptb", order, std::move(success), std::move(failed));
}

void doDjqPay(const KSOrder& order, Success<DiscountPayWay> success, FailedWithCode failed) {
    coinPay("TtbpayBillion/djqpay", "djq", order, std::move(success), std::move(failed));
}

void doStarsPay(const KSOrder& order, Success<DiscountPayWay> success, FailedWithCode failed) {
    coinPay("TtbpayBillion/starcoinpay", "xb", order, std::move(success), std::move(failed));
}

void GetMyPtbMoneyWithsuccess(Success<GetMyPtbResult> success, Failed failed) {
    ge::ValueMap p;
    // This field is the local writer, which stores a value in the request; ks_reply::field reads
    // one from a reply. The prefix tells them apart.
    field(p, "z", session()->appID());
    field(p, "b", session()->userName());
    send(
        ks_net::urlFor("Ttbpay/getTTB"), p,
        [success, failed](const ge::Value& reply) {
            if (textOne(reply, "z")) {
                if (success) success(GetMyPtbResult::responseWithDic(reply));
            } else if (failed) {
                failed(textAt(reply, "c"));
            }
        },
        lostWith(failed, kNoConnection));
}

void GetMyDiscountMoneyWithsuccess(Success<GetMyDiscountResult> success, Failed failed) {
    ge::ValueMap p;
    field(p, "z", session()->appID());
    field(p, "b", session()->userName());
    // Without a game ID in the session the key still goes out, holding "".
    field(p, "c", session()->gameID());
    send(
        ks_net::urlFor("Ttbpay/getDJQ"), p,
        [success, failed](const ge::Value& reply) {
            if (textOne(reply, "z")) {
                if (success) success(GetMyDiscountResult::responseWithDic(reply));
            } else if (failed) {
                failed(textAt(reply, "c"));
            }
        },
        lostWith(failed, kNoConnection));
}

void payRecordsWithStatus(const Text& status, const Text& page, Success<OrderRecords> success, Failed failed) {
    ge::ValueMap p;
    field(p, "z", session()->userName());
    field(p, "b", session()->appID());
    // Status and page are passed on as given; no default page is filled in when the caller leaves
    // it absent.
    field(p, "c", status);
    field(p, "d", page);
    send(
        ks_net::urlFor("pay/payRecords"), p,
        [success, failed](const ge::Value& reply) {
            if (textOne(reply, "code")) {
                if (success) success(OrderRecords::responseWithDic(reply));
            } else if (failed) {
                failed(textAt(reply, "msg"));
            }
        },
        lostWith(failed, kNoConnection));
}

void GetPayWayssuccess(std::function<void(const ge::Value& d)> success, Failed failed) {
    ge::ValueMap p;
    field(p, "z", session()->appID());
    field(p, "b", session()->gameID());
    field(p, "h", idfa());
    field(p, "os", std::string("ios"));
    send(
        ks_net::urlFor("Pay/getPayWay"), p,
        [success, failed](const ge::Value& reply) {
            if (!textOne(reply, "code")) {
                if (failed) failed(textAt(reply, "msg"));
                return;
            }
            ge::Value ways = ks_reply::field(reply, "data");
            // A status of 1 without a list calls neither block, so failed cannot serve as the sign
            // that no pay way was found.
            if (ways.getType() != ge::Value::Type::VECTOR) return;
            for (const ge::Value& way : ways.asValueVector()) {
                // The number 2 and the text "2" both match. Returning at the first match keeps
                // success to a single call when several entries qualify; a match without "d"
                // passes a null value.
                if (ks_reply::integer(ks_reply::field(way, "z")) == 2) {
                    if (success) success(ks_reply::field(way, "d"));
                    return;
                }
            }
        },
        lostWith(failed, kNoConnection));
}

void getGameDetailInfosuccess(std::function<void(const ge::Value& data)> success, Failed failed) {
    ge::ValueMap p;
    field(p, "z", session()->appID());
    field(p, "b", session()->gameID());
    send(
        ks_net::urlFor("d"), p,
        [success, failed](const ge::Value& reply) {
            if (textOne(reply, "code")) {
                // Hands over the inner "data", null if the key is missing.
                // GameDetail::responseWithDic looks up "data" itself, so it needs the whole reply
                // and not this value.
                if (success) success(ks_reply::field(reply, "data"));
            } else if (failed) {
                failed(textAt(reply, "msg"));
            }
        },
        lostWith(failed, kNoConnection));
}

// Returns without touching its blocks, as does the function below, so a caller must not wait for
// either of them.
void getGiffCodeForInfoid(const Text&, std::function<void()>, Failed) {}

void GetGamePresentHtmlsuccess(std::function<void()>, Failed) {}

}  // namespace KSPayAPI
