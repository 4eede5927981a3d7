#pragma once
// A stand-in for the phone's in-app store, scripted by tests: a product
// catalogue, whether payments are allowed, a payment queue whose
// transactions move through the store's states as the script says, and the
// app's store receipt (a file of the writable folder). Every answer and
// state change reaches the caller on the main queue, as the store's
// callbacks do. Main thread.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Ref.h"
#include "core/RefPtr.h"

namespace platform::store {

enum class TransactionState { Purchasing, Purchased, Failed, Restored, Deferred };

// The store's error code for a payment the user cancelled.
constexpr int kErrorPaymentCancelled = 2;

struct Product {
    std::string productIdentifier;
    std::string localizedTitle;
    std::string localizedDescription;
    std::string price;
};

class PaymentTransaction : public ge::Ref {
public:
    const std::string& transactionIdentifier() const { return _identifier; }
    const std::string& productIdentifier() const { return _product; }
    TransactionState transactionState() const { return _state; }
    // The error code of a failed transaction (0 otherwise).
    int errorCode() const { return _error; }

private:
    friend class Store;
    std::string _identifier;
    std::string _product;
    TransactionState _state = TransactionState::Purchasing;
    int _error = 0;
};

class Store {
public:
    using Observer = std::function<void(const std::vector<PaymentTransaction*>& transactions)>;
    using ProductsAnswer = std::function<void(const std::vector<Product>& products,
                                              const std::vector<std::string>& invalidIdentifiers)>;

    static Store& shared();

    // --- what the app calls ----------------------------------------------------
    bool canMakePayments() const { return _canMakePayments; }
    // Answers on the main queue with the known products among the ids.
    void requestProducts(const std::vector<std::string>& identifiers, ProductsAnswer answer);
    // Observers hear every state change of the queue's transactions.
    int addObserver(Observer observer);
    void removeObserver(int token);
    // Queues a payment: a new transaction, purchasing, then the next
    // scripted outcome (purchased when none is scripted).
    void addPayment(const Product& product);
    // The transactions not finished yet, oldest first.
    std::vector<PaymentTransaction*> transactions() const;
    // Takes the transaction off the queue.
    void finishTransaction(PaymentTransaction* transaction);
    // The app's receipt file (it may not exist).
    std::string receiptPath() const;
    // Asks the store for a fresh receipt; `done` runs on the main queue
    // after the scripted refresh receipt (if any) was written.
    void refreshReceipt(std::function<void(bool ok)> done);

    // --- what tests script --------------------------------------------------
    void setCanMakePayments(bool can) { _canMakePayments = can; }
    void addProduct(const Product& product) { _catalogue.push_back(product); }
    // The outcome of the next payment: Purchased, Failed (with its error
    // code), Restored or Deferred.
    void scriptOutcome(TransactionState state, int errorCode = 0) { _script.push_back({state, errorCode}); }
    // Puts a transaction in the queue as if left from an earlier run.
    PaymentTransaction* addPendingTransaction(const std::string& productId, TransactionState state);
    // Writes (or, with nullopt, removes) the receipt file.
    bool setReceipt(const std::optional<std::string>& bytes);
    // What a refresh writes (nullopt: the refresh fails).
    void scriptRefreshReceipt(const std::optional<std::string>& bytes) { _refreshReceipt = bytes; }
    const std::vector<std::string>& finishedTransactions() const { return _finished; }
    // The identifier the next transaction will have (they stay unique across
    // resets), for answers that must name it.
    std::string nextTransactionIdentifier() const { return "T" + std::to_string(_nextTransaction); }
    int productRequests() const { return _productRequests; }
    void reset();

private:
    Store() = default;
    void announce(const std::vector<PaymentTransaction*>& changed);

    bool _canMakePayments = true;
    std::vector<Product> _catalogue;
    std::deque<std::pair<TransactionState, int>> _script;
    std::vector<ge::RefPtr<PaymentTransaction>> _queue;
    std::vector<std::pair<int, Observer>> _observers;
    std::vector<std::string> _finished;
    std::optional<std::string> _refreshReceipt;
    int _nextObserver = 1;
    int _nextTransaction = 1;
    int _productRequests = 0;
    unsigned _generation = 0;  // a reset drops answers still on the main queue
};

}  // namespace platform::store
