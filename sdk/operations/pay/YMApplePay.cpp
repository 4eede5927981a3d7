/*
 * Takes one store purchase from product lookup to receipt verification and tells the caller's
 * handler about each stage as a number. addPurchWithProductID stores the order number, handler and
 * product id, then asks for the product; the answer queues a payment, and from there the observer
 * registered in the constructor carries on, choosing the next step by transaction state. A bought
 * item goes through completeTransaction to the order check and then to verification. Those three
 * stored values are shared by all steps, and a callback uses whatever they hold when it runs, not
 * what they held when its request was sent.
 */
#include "operations/pay/YMApplePay.h"

#include "foundation/SdkLog.h"
#include "foundation/Crypto.h"
#include "foundation/Json.h"
#include "foundation/PrivateFiles.h"
#include "foundation/URLSession.h"
#include "operations/core/SdkSettings.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/facade/FacadeValues.h"

namespace store = platform::store;
namespace fv = facade_values;

namespace {

// Log wording only; the handler gets the number, not this text. handleActionWithType drops codes
// outside 0 to 5 before calling, so the empty default is just a fallback.
const char* codeText(int64_t code) {
    switch (code) {
        case 0: return "购买成功++++";
        case 1: return "购买失败";
        case 2: return "用户取消购买";
        case 3: return "订单校验失败";
        case 4: return "订单校验成功";
        case 5: return "不允许程序内付费";
        default: return "";
    }
}

// Whether a verification answer's receipt holds the transaction: its
// purchases ("receipt" -> "in_app", or "latest_receipt_info") name it by
// "transaction_id". A valid receipt of other purchases does not pay for it.
bool namesTransaction(const ge::Value& answer, const std::string& transactionId) {
    // An empty id identifies no purchase, so it is rejected before it can be compared with
    // anything.
    if (transactionId.empty()) return false;
    // Both places are searched and a match in either is enough. One that is absent or is not a
    // list fails the type check in the loop and is passed over.
    const ge::Value lists[] = {fv::member(fv::member(answer, "receipt"), "in_app"),
                               fv::member(answer, "latest_receipt_info")};
    for (const ge::Value& list : lists) {
        if (list.getType() != ge::Value::Type::VECTOR) continue;
        for (const ge::Value& purchase : list.asValueVector()) {
            if (fv::text(fv::member(purchase, "transaction_id")) == transactionId) return true;
        }
    }
    return false;
}

// Reads the file anew on each call, so a receipt that arrives after a refresh is seen by the next
// step. An empty optional means there is no readable receipt.
std::optional<std::string> readReceipt() { return platform::files::readFile(store::Store::shared().receiptPath()); }

}  // namespace

YMApplePay* YMApplePay::shareIAPManager() {
    // Created on the first call and never deleted, which keeps the `this` captured by the store
    // observer and the request callbacks valid. Store transactions are not observed before that
    // first call.
    static YMApplePay* instance = new YMApplePay();
    return instance;
}

YMApplePay::YMApplePay() {
    _observer = store::Store::shared().addObserver(
        [this](const std::vector<store::PaymentTransaction*>& transactions) {
            paymentQueueUpdatedTransactions(transactions);
        });
}

void YMApplePay::resetForTesting() {
    // The old observer goes first; with two registered, each transaction update would be handled
    // twice.
    store::Store::shared().removeObserver(_observer);
    _handle = nullptr;
    _purchID.clear();
    _cpOredrid.clear();
    // -1 lies outside the codes 0 to 5 and means that no stage has been reported yet.
    _payIsSuccess = -1;
    _observer = store::Store::shared().addObserver(
        [this](const std::vector<store::PaymentTransaction*>& transactions) {
            paymentQueueUpdatedTransactions(transactions);
        });
}

void YMApplePay::addPurchWithProductID(const std::optional<std::string>& productId, const std::string& cpOrder,
                                       Handle completeHandle) {
    // Runs before the members are replaced: with a receipt at hand, the leftover purchase's order
    // check still sends the earlier order number, and its code 0 goes to the earlier handler.
    removeAllUncompleteTransactionBeforeStartNewTransaction();
    _cpOredrid = cpOrder;
    // Without a product id nothing is requested, and completeHandle is neither stored nor called.
    if (!productId) return;
    // Stored before the permission check so that code 5 reaches this caller.
    _handle = std::move(completeHandle);
    if (!store::Store::shared().canMakePayments()) {
        handleActionWithType(5, ge::Value());
        return;
    }
    // Must be set before the request, because the response is matched against it.
    _purchID = *productId;
    store::Store::shared().requestProducts(
        {*productId}, [this](const std::vector<store::Product>& products, const std::vector<std::string>& invalid) {
            productsRequestDidReceiveResponse(products, invalid);
            sdk_log::debug("------------反馈信息结束-----------------");
        });
}

void YMApplePay::removeAllUncompleteTransactionBeforeStartNewTransaction() {
    auto queued = store::Store::shared().transactions();
    // Looks at the first queued transaction only, and acts on it only in the Purchased state; the
    // rest of the queue is left to the observer.
    if (queued.empty()) return;
    // A purchase left from before is verified (which finishes it once its
    // receipt checks out) rather than finished unverified.
    if (queued.front()->transactionState() == store::TransactionState::Purchased) completeTransaction(queued.front());
}

void YMApplePay::productsRequestDidReceiveResponse(const std::vector<store::Product>& products,
                                                   const std::vector<std::string>& invalidIdentifiers) {
    if (products.empty()) {
        sdk_log::debug("--------------没有商品------------------");
        handleActionWithType(1, ge::Value());  // the caller hears that nothing can be bought
        return;
    }
    for (const std::string& id : invalidIdentifiers) sdk_log::debug("productID:%s", id.c_str());
    sdk_log::debug("产品付费数量:%lu", static_cast<unsigned long>(products.size()));
    // Points into `products`, so it is valid only during this call. With products "a" and "b" and
    // _purchID "b", the loop passes "a" and stops at "b"; if neither matched, it would stay null
    // and the handler would hear code 1.
    const store::Product* chosen = nullptr;
    for (const store::Product& product : products) {
        if (product.productIdentifier == _purchID) {
            chosen = &product;
            break;
        }
    }
    if (!chosen) {
        handleActionWithType(1, ge::Value());
        return;
    }
    sdk_log::debug("%s %s %s %s", chosen->localizedDescription.c_str(), chosen->localizedTitle.c_str(), chosen->price.c_str(),
            chosen->productIdentifier.c_str());
    // Only queues the payment. Its outcome arrives later through paymentQueueUpdatedTransactions.
    store::Store::shared().addPayment(*chosen);
}

void YMApplePay::paymentQueueUpdatedTransactions(const std::vector<store::PaymentTransaction*>& transactions) {
    for (store::PaymentTransaction* transaction : transactions) {
        // Purchasing, Restored and Deferred report nothing to the handler. A deferred transaction
        // is left unfinished, to be handled when the store reports it in another state.
        switch (transaction->transactionState()) {
            case store::TransactionState::Purchasing: sdk_log::debug("商品添加进列表"); break;
            case store::TransactionState::Purchased: completeTransaction(transaction); break;
            case store::TransactionState::Failed: failedTransaction(transaction); break;
            case store::TransactionState::Restored:
                sdk_log::debug("已经购买过商品");
                store::Store::shared().finishTransaction(transaction);
                break;
            case store::TransactionState::Deferred: break;
        }
    }
}

void YMApplePay::completeTransaction(store::PaymentTransaction* transaction) {
    const std::string& product = transaction->productIdentifier();
    sdk_log::debug("交易结束 %s", product.c_str());
    // With no product id the order check is skipped and only the receipt is verified.
    if (product.empty()) {
        verifyPurchaseWithPaymentTransaction(transaction, false);
        return;
    }
    if (auto receipt = readReceipt()) {
        // The order check and the verification run independently: verification does not wait for
        // the check's answer or depend on it.
        retquestApplePay(platform::crypto::base64Encode(*receipt), transaction->transactionIdentifier(), product);
        verifyPurchaseWithPaymentTransaction(transaction, false);
        return;
    }
    // No receipt yet: ask for one, then verify.
    ge::RefPtr<store::PaymentTransaction> keep(transaction);
    // The refresh answers later, so `keep` holds the transaction until then. On success the whole
    // step starts again from the top, which rereads the receipt and only then sends the order
    // check.
    store::Store::shared().refreshReceipt([this, keep](bool ok) {
        sdk_log::debug("------------反馈信息结束-----------------");
        if (ok) completeTransaction(keep.get());
        else handleActionWithType(3, ge::Value());
    });
}

void YMApplePay::retquestApplePay(const std::string&, const std::string&, const std::string&) {
    ge::ValueMap parameters;
    parameters["orderid"] = _cpOredrid;
    parameters["acttype"] = 3;
    // Both answers are only logged; neither changes the purchase state nor reaches the handler.
    TKNetWorkManager::shareManager()->post(
        "/v1/order/checkOrder?", parameters, this,
        [](const ge::Value& reply) {
            sdk_log::warning("YMApplePay: the order check answered code \"%s\"", fv::text(fv::member(reply, "code")).c_str());
        },
        [](const ge::Value&) { sdk_log::warning("LOGIN-- the order check failed"); });
}

void YMApplePay::verifyPurchaseWithPaymentTransaction(store::PaymentTransaction* transaction, bool isTestServer) {
    auto receipt = readReceipt();
    if (!receipt) {
        handleActionWithType(3, ge::Value());
        return;
    }
    // Reported before the request is sent, so it does not mean the receipt was accepted. The
    // repeat against the test server comes through here too: a purchase that first gets status
    // "21007" and then passes reports 0, 0, 4.
    handleActionWithType(0, ge::Value());
    ge::ValueMap body;
    body["receipt-data"] = platform::crypto::base64Encode(*receipt);
    auto json = platform::json::write(ge::Value(body), false);
    const SdkSettings& settings = SdkSettings::current();
    const std::string& base = isTestServer ? settings.storeSandboxVerifyURL : settings.storeVerifyURL;
    // Reached after code 0 was reported, so a missing service address gives the handler 0 followed
    // by 3.
    if (!json || base.empty()) {
        if (base.empty()) sdk_log::warning("YMApplePay: no receipt-verification service is set");
        handleActionWithType(3, ge::Value());
        return;
    }
    platform::URLRequest request;
    request.method = "POST";
    // The base is joined as it stands; a trailing slash in the setting would be doubled.
    request.url = base + "/verifyReceipt";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = *json;
    request.timeoutInterval = 30;
    ge::RefPtr<store::PaymentTransaction> keep(transaction);
    platform::URLSession::dataTask(
        request, [this, keep, isTestServer](const std::string& data, const platform::HTTPURLResponse& response,
                                            const std::string& error) {
            // Only a whole answer counts: a server error's body proves nothing.
            if (!error.empty() || response.statusCode != 200) {
                handleActionWithType(3, ge::Value());
                return;
            }
            auto answer = platform::json::read(data);
            if (!answer || answer->getType() != ge::Value::Type::MAP) {
                handleActionWithType(3, ge::Value());
                return;
            }
            // The status is turned into text first, so the tests below compare strings.
            std::string status = fv::text(fv::member(*answer, "status"));
            sdk_log::debug("----验证结果 status %s (HTTP %ld)", status.c_str(), response.statusCode);
            // The isTestServer test limits the repeat to one. A "21007" from the test server
            // itself falls through to code 3 instead of looping.
            if (status == "21007" && !isTestServer) {
                verifyPurchaseWithPaymentTransaction(keep.get(), true);  // once, in the test environment
            } else if (status == "0" && namesTransaction(*answer, keep->transactionIdentifier())) {
                // Finished before the handler runs, since a handler that starts the next purchase
                // makes the queue be examined again.
                store::Store::shared().finishTransaction(keep.get());
                handleActionWithType(4, ge::Value());
            } else {
                handleActionWithType(3, ge::Value());
            }
        });
}

void YMApplePay::failedTransaction(store::PaymentTransaction* transaction) {
    // A cancellation gives 2, any other error 1. The transaction is then finished in both cases,
    // as there is no purchase to verify.
    handleActionWithType(transaction->errorCode() == store::kErrorPaymentCancelled ? 2 : 1, ge::Value());
    store::Store::shared().finishTransaction(transaction);
}

void YMApplePay::handleActionWithType(int64_t code, const ge::Value& data) {
    // Recorded before the range check: a code of 7 would show in PayisSuccess() but reach neither
    // the handler nor the log. The handler stays stored afterwards, because one purchase reports
    // several stages.
    _payIsSuccess = code;
    if (code < 0 || code > 5) return;
    if (_handle) {
        // Calls a copy, because the handler may start another purchase, which replaces _handle
        // while the old function is still running.
        Handle handle = _handle;
        handle(code, data);
    }
    sdk_log::debug("%s", codeText(code));
}
