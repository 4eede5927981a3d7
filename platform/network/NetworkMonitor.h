#pragma once
// The network-availability monitor: started with a status handler, it
// reports the current status once and then every change, on the main queue,
// until it is stopped. The status comes from the reachability source
// (network/Reachability.h); tests and the console change it through
// changeStatus, which also moves that source.
#include <functional>

namespace platform {

enum class NetworkReachabilityStatus : int {
    Unknown = -1,  // not determined
    NotReachable = 0,
    ReachableViaWWAN = 1,
    ReachableViaWiFi = 2,
};

class NetworkMonitor {
public:
    using StatusHandler = std::function<void(NetworkReachabilityStatus)>;

    static NetworkMonitor& shared();

    // Replaces the handler; the current status follows on the main queue.
    void startMonitoring(StatusHandler handler);
    // No report reaches the handler after this, also none already queued.
    void stopMonitoring();
    bool isMonitoring() const { return _monitoring; }
    NetworkReachabilityStatus status() const;

    // --- the stand-in's side ------------------------------------------------
    // A new status: reported to a running monitor when it differs.
    void changeStatus(NetworkReachabilityStatus status);
    // Stopped, no handler.
    void reset();

private:
    NetworkMonitor() = default;
    void report(NetworkReachabilityStatus status);

    StatusHandler _handler;
    bool _monitoring = false;
    unsigned _generation = 0;  // a stop drops the reports queued before it
};

}  // namespace platform
