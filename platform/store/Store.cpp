/*
 * Simulates in-app purchases from a catalogue, a script of outcomes and a transaction queue.
 * addPayment queues a transaction, announces it to the observers, then applies the next outcome in
 * a later main-queue task and announces it again; the transaction stays queued until
 * finishTransaction or reset. Deferred tasks carry the generation of their creation and do nothing
 * once reset has raised it.
 */
#include "store/Store.h"

#include <algorithm>

#include "foundation/MainQueue.h"
#include "foundation/PrivateFiles.h"

namespace platform::store {

Store& Store::shared() {
    static Store store;
    return store;
}

void Store::requestProducts(const std::vector<std::string>& identifiers, ProductsAnswer answer) {
    ++_productRequests;
    std::vector<Product> products;
    std::vector<std::string> invalid;
    // Identifiers are sorted into known and invalid at call time, so later catalogue changes do
    // not alter this answer. An identifier asked for twice is answered twice.
    for (const std::string& id : identifiers) {
        auto found = std::find_if(_catalogue.begin(), _catalogue.end(),
                                  [&](const Product& p) { return p.productIdentifier == id; });
        if (found != _catalogue.end()) products.push_back(*found);
        else invalid.push_back(id);
    }
    unsigned generation = _generation;
    MainQueue::shared().async([this, generation, products, invalid, answer = std::move(answer)] {
        if (generation == _generation && answer) answer(products, invalid);
    });
}

int Store::addObserver(Observer observer) {
    // Tokens count up and reset does not restart them, so a token from before a reset does not
    // match a newer observer.
    int token = _nextObserver++;
    _observers.emplace_back(token, std::move(observer));
    return token;
}

void Store::removeObserver(int token) {
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(),
                                    [&](const auto& entry) { return entry.first == token; }),
                     _observers.end());
}

void Store::announce(const std::vector<PaymentTransaction*>& changed) {
    // The references keep the transactions alive until the task runs, even if they are finished
    // and leave the queue meanwhile.
    std::vector<ge::RefPtr<PaymentTransaction>> keep(changed.begin(), changed.end());
    unsigned generation = _generation;
    MainQueue::shared().async([this, generation, keep] {
        if (generation != _generation) return;
        std::vector<PaymentTransaction*> list;
        for (auto& t : keep) list.push_back(t.get());
        // The list is copied because an observer may add or remove observers while it runs; one
        // removed during this loop is still called this time. Observers added after the change but
        // before this task do hear of it.
        auto observers = _observers;
        for (auto& [token, observer] : observers)
            if (observer) observer(list);
    });
}

void Store::addPayment(const Product& product) {
    auto transaction = ge::RefPtr<PaymentTransaction>::adopt(new PaymentTransaction());
    transaction->_identifier = "T" + std::to_string(_nextTransaction++);
    transaction->_product = product.productIdentifier;
    _queue.push_back(transaction);
    // Queued ahead of the outcome task, since observers read the state when their task runs: they
    // see Purchasing only if this task runs before the outcome is set.
    announce({transaction.get()});
    // The outcome is taken now, not in the task, so outcomes go to payments in the order of the
    // addPayment calls.
    auto outcome = _script.empty() ? std::make_pair(TransactionState::Purchased, 0) : _script.front();
    if (!_script.empty()) _script.pop_front();
    unsigned generation = _generation;
    MainQueue::shared().async([this, generation, transaction, outcome] {
        if (generation != _generation) return;
        transaction->_state = outcome.first;
        transaction->_error = outcome.second;
        announce({transaction.get()});
    });
}

std::vector<PaymentTransaction*> Store::transactions() const {
    std::vector<PaymentTransaction*> list;
    for (auto& t : _queue) list.push_back(t.get());
    return list;
}

void Store::finishTransaction(PaymentTransaction* transaction) {
    auto found = std::find(_queue.begin(), _queue.end(), transaction);
    // A transaction that is not in the queue, such as one already finished, is ignored, so it is
    // not recorded twice.
    if (found == _queue.end()) return;
    // The identifier is read before the erase, which may release the last reference to the
    // transaction.
    _finished.push_back(transaction->transactionIdentifier());
    _queue.erase(found);
}

std::string Store::receiptPath() const { return files::privateFolder("StoreReceipt") + "receipt"; }

bool Store::setReceipt(const std::optional<std::string>& bytes) {
    if (!bytes) return files::removeFile(receiptPath());
    return files::ensurePrivateFolder(files::privateFolder("StoreReceipt")) &&
           files::writePrivateFile(receiptPath(), *bytes);
}

void Store::refreshReceipt(std::function<void(bool ok)> done) {
    unsigned generation = _generation;
    MainQueue::shared().async([this, generation, done = std::move(done)] {
        if (generation != _generation) return;
        // The first test keeps an unscripted refresh from passing nullopt to setReceipt, which
        // would remove the existing receipt. The script is read when the task runs, so one set
        // after the call still counts.
        bool ok = _refreshReceipt && setReceipt(_refreshReceipt);
        if (done) done(ok);
    });
}

// Observers are not told; the app finds the transaction through transactions(). The returned
// pointer does not own it, and the queue's reference ends with finishTransaction or reset.
PaymentTransaction* Store::addPendingTransaction(const std::string& productId, TransactionState state) {
    auto transaction = ge::RefPtr<PaymentTransaction>::adopt(new PaymentTransaction());
    transaction->_identifier = "T" + std::to_string(_nextTransaction++);
    transaction->_product = productId;
    transaction->_state = state;
    _queue.push_back(transaction);
    return transaction.get();
}

// The receipt file and the two counters for observers and transactions are left as they are.
void Store::reset() {
    ++_generation;
    _canMakePayments = true;
    _catalogue.clear();
    _script.clear();
    _queue.clear();
    _observers.clear();
    _finished.clear();
    _refreshReceipt.reset();
    _productRequests = 0;
}

}  // namespace platform::store
