/*
 * Turns the shared Reachability status into reports to a single handler. report puts each one on
 * the main queue, stamped with the current generation; starting and stopping raise the generation,
 * so reports queued earlier are dropped when their turn comes. changeStatus writes to Reachability
 * first and reports what it then reads back.
 */
#include "network/NetworkMonitor.h"

#include "foundation/MainQueue.h"
#include "network/Reachability.h"

namespace platform {

namespace {

// The two enums number WiFi and WWAN the other way round (1 and 2 against 2 and 1), so a plain
// cast would swap them.
NetworkReachabilityStatus fromReachability(NetworkStatus status) {
    switch (status) {
        case NetworkStatus::NotReachable:
            return NetworkReachabilityStatus::NotReachable;
        case NetworkStatus::ReachableViaWWAN:
            return NetworkReachabilityStatus::ReachableViaWWAN;
        case NetworkStatus::ReachableViaWiFi:
            return NetworkReachabilityStatus::ReachableViaWiFi;
    }
    return NetworkReachabilityStatus::Unknown;
}

}  // namespace

NetworkMonitor& NetworkMonitor::shared() {
    static NetworkMonitor monitor;
    return monitor;
}

NetworkReachabilityStatus NetworkMonitor::status() const {
    return fromReachability(Reachability::internetStatus());
}

void NetworkMonitor::startMonitoring(StatusHandler handler) {
    _handler = std::move(handler);
    _monitoring = true;
    // Raised before report, so that a report queued for the previous handler cannot reach the new
    // one while the new report carries the current number.
    ++_generation;
    report(status());
}

void NetworkMonitor::stopMonitoring() {
    _monitoring = false;
    _handler = nullptr;
    ++_generation;
}

void NetworkMonitor::changeStatus(NetworkReachabilityStatus status) {
    const NetworkReachabilityStatus before = this->status();
    switch (status) {
        case NetworkReachabilityStatus::NotReachable:
        // NetworkStatus has no unknown value, so Unknown is stored as NotReachable and status()
        // reads it back as that.
        case NetworkReachabilityStatus::Unknown:
            Reachability::setSimulatedStatus(NetworkStatus::NotReachable);
            break;
        case NetworkReachabilityStatus::ReachableViaWWAN:
            Reachability::setSimulatedStatus(NetworkStatus::ReachableViaWWAN);
            break;
        case NetworkReachabilityStatus::ReachableViaWiFi:
            Reachability::setSimulatedStatus(NetworkStatus::ReachableViaWiFi);
            break;
    }
    // Compares the stored results, not the argument: going from NotReachable to Unknown changes
    // nothing and reports nothing.
    if (_monitoring && this->status() != before) report(this->status());
}

void NetworkMonitor::report(NetworkReachabilityStatus status) {
    const unsigned generation = _generation;
    MainQueue::shared().async([this, status, generation] {
        if (!_monitoring || generation != _generation || !_handler) return;
        StatusHandler handler = _handler;  // the handler may stop the monitor
        handler(status);
    });
}

void NetworkMonitor::reset() { stopMonitoring(); }

}  // namespace platform
