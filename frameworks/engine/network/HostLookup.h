#pragma once
// A host name looked up off the caller's thread, so that whoever waits for
// it may stop waiting at any moment. The system's look-up blocks for as long
// as the name servers take (seconds on a poor network) and cannot be
// interrupted: it runs on a detached worker that holds nothing but this
// shared record, never the waiter. A waiter that gives up (a socket closed
// while its host is looked up) cancels and lets go at once; the look-up ends
// on its own and its result is dropped, and the process's end waits for none.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ge::network {

class HostLookup {
public:
    // Starts looking `host` up for stream connections. A numeric address
    // (IPv4, or IPv6 without brackets) is read at once, on this thread.
    static std::shared_ptr<HostLookup> start(const std::string& host);

    // Blocks until the look-up has ended (true) or cancel() was called (false).
    bool wait();
    // Makes every wait() return false from now on. A look-up that has not
    // begun is skipped; one under way ends on its own.
    void cancel();

    // Once wait() gave true: the addresses found, numeric ("127.0.0.1",
    // "::1"), in the order they are to be tried; empty when the look-up
    // failed, with the reason in failure().
    const std::vector<std::string>& addresses() const { return _addresses; }
    const std::string& failure() const { return _failure; }

    // Look-ups that run at once at most; later ones wait their turn. A
    // look-up cancelled while it runs no longer counts: its worker stays in
    // the system's call until that returns, beside the others, and workers
    // in all stay within kMaxWorkers (past it, new look-ups wait until one
    // of those returns).
    static constexpr int kMaxRunning = 8;
    static constexpr int kMaxWorkers = 64;

    explicit HostLookup(std::string host) : _host(std::move(host)) {}

private:
    friend class HostLookupQueue;
    // The system's look-up, on a worker.
    void run();
    // Records the result and wakes the waiter.
    void finish(std::vector<std::string> addresses, std::string failure);
    bool cancelled();

    const std::string _host;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _done = false;       // under _mutex
    bool _cancelled = false;  // under _mutex
    // The queue's, under its mutex: a worker is inside this look-up, and it
    // no longer counts against kMaxRunning since it was cancelled.
    bool _running = false;
    bool _abandoned = false;
    // Written with _done, under _mutex; read once wait() saw it.
    std::vector<std::string> _addresses;
    std::string _failure;
};

}  // namespace ge::network
