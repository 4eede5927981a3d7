#pragma once
// The network-availability monitor: the current reachability of the
// internet route. There is no monitoring here: the status is reachable
// unless a test (or a console command) switches it.
#include <atomic>

namespace platform {

enum class NetworkStatus : int {
    NotReachable = 0,
    ReachableViaWiFi = 1,
    ReachableViaWWAN = 2,
};

class Reachability {
public:
    static NetworkStatus internetStatus() { return s_status.load(); }
    static void setSimulatedStatus(NetworkStatus status) { s_status.store(status); }

private:
    static inline std::atomic<NetworkStatus> s_status{NetworkStatus::ReachableViaWiFi};
};

}  // namespace platform
