#pragma once
// Buying a product through the platform's store: look the product up,
// queue the payment, report the purchase to the SDK server's order check,
// have the store receipt verified by the receipt-verification service
// (settings "StoreVerifyURL" and "StoreSandboxVerifyURL") and report each
// stage to the completion handler:
//   0 purchased, verification starting   1 failed     2 cancelled
//   3 verification failed                4 verified   5 payments not allowed
// A purchased transaction is finished only once its receipt was verified:
// an answer with HTTP status 200, "status" 0 and the transaction among the
// receipt's purchases ("transaction_id"); anything else is code 3,
// so a purchase whose verification failed stays in the store's queue and is
// verified again when the queue hands it back. Main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Value.h"
#include "store/Store.h"

class YMApplePay {
public:
    using Handle = std::function<void(int64_t code, const ge::Value& data)>;

    static YMApplePay* shareIAPManager();

    void addPurchWithProductID(const std::optional<std::string>& productId, const std::string& cpOrder,
                               Handle completeHandle);
    void handleActionWithType(int64_t code, const ge::Value& data);

    // Store callbacks.
    void productsRequestDidReceiveResponse(const std::vector<platform::store::Product>& products,
                                           const std::vector<std::string>& invalidIdentifiers);
    void paymentQueueUpdatedTransactions(const std::vector<platform::store::PaymentTransaction*>& transactions);

    // Steps.
    void completeTransaction(platform::store::PaymentTransaction* transaction);
    void failedTransaction(platform::store::PaymentTransaction* transaction);
    void verifyPurchaseWithPaymentTransaction(platform::store::PaymentTransaction* transaction, bool isTestServer);
    void retquestApplePay(const std::string& receipt, const std::string& transactionId, const std::string& goodsId);
    void removeAllUncompleteTransactionBeforeStartNewTransaction();

    const std::string& purchID() const { return _purchID; }
    const std::string& cpOredrid() const { return _cpOredrid; }
    int64_t PayisSuccess() const { return _payIsSuccess; }
    // Drops the handler and the purchase state and observes the store
    // afresh (tests; a process keeps one purchaser).
    void resetForTesting();

private:
    YMApplePay();
    std::string _purchID;
    Handle _handle;
    std::string _cpOredrid;
    int64_t _payIsSuccess = -1;
    int _observer = 0;
};
