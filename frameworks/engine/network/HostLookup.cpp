#include "network/HostLookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <deque>
#include <system_error>
#include <thread>
#include <utility>

#include "core/Log.h"

namespace ge::network {
namespace {

// The numeric form of each stream address of `results`, in their order,
// each once.
std::vector<std::string> numericAddresses(const addrinfo* results) {
    std::vector<std::string> addresses;
    for (const addrinfo* result = results; result; result = result->ai_next) {
        char text[NI_MAXHOST];
        if (getnameinfo(result->ai_addr, result->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) {
            continue;
        }
        bool seen = false;
        for (const std::string& address : addresses) seen = seen || address == text;
        if (!seen) addresses.emplace_back(text);
    }
    return addresses;
}

// getaddrinfo for stream sockets of any family, `extraFlags` added.
int lookUp(const std::string& host, int extraFlags, addrinfo** results) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = extraFlags;
    return getaddrinfo(host.c_str(), nullptr, &hints, results);
}

}  // namespace

// The look-ups waiting for a worker, and the workers: detached threads that
// take look-ups in order until none is left. At most kMaxRunning of them
// look up names someone still waits for; a worker whose look-up was
// cancelled while it ran (a socket closed during a slow look-up) stays in the
// system's call until it returns, but no longer counts: the next waiting
// look-up gets a worker at once. Workers in all stay within kMaxWorkers.
class HostLookupQueue {
public:
    static HostLookupQueue& instance() {
        // Never destroyed: a worker may still be inside a look-up while the
        // process ends, and comes back to the queue after it.
        static auto* queue = new HostLookupQueue();
        return *queue;
    }

    void add(std::shared_ptr<HostLookup> lookup) {
        std::lock_guard<std::mutex> lock(_mutex);
        _pending.push_back(std::move(lookup));
        startWorkerIfRoom();
    }

    // A look-up was cancelled: if a worker is inside it, that worker stops
    // counting, and a waiting look-up may take its place.
    void cancelled(HostLookup& lookup) {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!lookup._running || lookup._abandoned) return;
        lookup._abandoned = true;
        ++_abandoned;
        startWorkerIfRoom();
    }

private:
    // Under _mutex.
    bool hasRoom() const {
        return _workers - _abandoned < HostLookup::kMaxRunning && _workers < HostLookup::kMaxWorkers;
    }

    void startWorkerIfRoom() {
        if (_pending.empty() || !hasRoom()) return;
        try {
            std::thread(&HostLookupQueue::work).detach();
            ++_workers;
        } catch (const std::system_error& error) {
            // With no worker at all, nothing would ever end these look-ups.
            if (_workers > 0) return;
            ge::log("network: no thread to look host names up (%s)", error.what());
            for (const std::shared_ptr<HostLookup>& waiting : _pending) waiting->finish({}, "no thread to look it up");
            _pending.clear();
        }
    }

    static void work() {
        HostLookupQueue& queue = instance();
        std::unique_lock<std::mutex> lock(queue._mutex);
        // This worker counts again once its look-up returned: it goes on
        // while the running ones leave it room (abandoned workers that came
        // back may have taken the place of those started meanwhile).
        while (!queue._pending.empty() && queue._workers - queue._abandoned <= HostLookup::kMaxRunning) {
            std::shared_ptr<HostLookup> next = std::move(queue._pending.front());
            queue._pending.pop_front();
            next->_running = true;
            lock.unlock();
            // A look-up nobody waits for any more is not made.
            if (!next->cancelled()) next->run();
            lock.lock();
            next->_running = false;
            if (next->_abandoned) --queue._abandoned;
            lock.unlock();
            next.reset();
            lock.lock();
        }
        --queue._workers;
    }

    std::mutex _mutex;
    std::deque<std::shared_ptr<HostLookup>> _pending;  // under _mutex
    int _workers = 0;                                   // under _mutex: workers alive
    int _abandoned = 0;                                 // under _mutex: of them, inside a cancelled look-up
};

std::shared_ptr<HostLookup> HostLookup::start(const std::string& host) {
    auto lookup = std::make_shared<HostLookup>(host);
    addrinfo* results = nullptr;
    if (lookUp(host, AI_NUMERICHOST, &results) == 0) {
        lookup->finish(numericAddresses(results), "");
        freeaddrinfo(results);
        return lookup;
    }
    HostLookupQueue::instance().add(lookup);
    return lookup;
}

void HostLookup::run() {
    addrinfo* results = nullptr;
    const int status = lookUp(_host, 0, &results);
    if (status != 0) {
        // gai_strerror's texts are constants: safe on any thread.
        finish({}, status == EAI_SYSTEM ? "the system's look-up failed" : gai_strerror(status));
        return;
    }
    std::vector<std::string> addresses = numericAddresses(results);
    freeaddrinfo(results);
    if (addresses.empty()) {
        finish({}, "it has no address");
    } else {
        finish(std::move(addresses), "");
    }
}

void HostLookup::finish(std::vector<std::string> addresses, std::string failure) {
    std::lock_guard<std::mutex> lock(_mutex);
    _addresses = std::move(addresses);
    _failure = std::move(failure);
    _done = true;
    _changed.notify_all();
}

bool HostLookup::wait() {
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait(lock, [this] { return _done || _cancelled; });
    return !_cancelled;
}

void HostLookup::cancel() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_cancelled || _done) {
            _cancelled = true;
            return;
        }
        _cancelled = true;
        _changed.notify_all();
    }
    HostLookupQueue::instance().cancelled(*this);
}

bool HostLookup::cancelled() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _cancelled;
}

}  // namespace ge::network
