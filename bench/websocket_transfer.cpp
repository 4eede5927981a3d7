// Receiving one 16 MiB binary WebSocket message from a local peer.
//
// The peer is a libwebsockets server in this process, on its own thread at
// 127.0.0.1: each text it receives is answered by a 16 MiB binary message
// written in fragments of 256 KiB, as fast as the socket takes them.
//
//   BM_WebSocketReceive   ours: ge::network::WebSocket sends "go" and the
//                         main thread runs scheduler updates (1 ms apart)
//                         until the delegate has the whole message
//   baseline              in the same run: a plain libwebsockets client loop
//                         (one context, lws_service until the message's last
//                         fragment, fragments appended to a std::vector),
//                         with the same 64 KiB read buffers as ours
//
// Counters: MB_s (ours), baseline_MB_s, and ratio = our time per message /
// the baseline's: 1.0 is as fast as calling the library directly; the
// difference is the sub-thread hand-over and the frame that delivers it.
//
//   build/bench/bench_websocket_receive
#include <benchmark/benchmark.h>
#include <libwebsockets.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "network/WebSocket.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMessageBytes = 16u << 20;
constexpr size_t kFragmentBytes = 64u << 10;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// --- the peer -------------------------------------------------------------

struct PeerSession {
    size_t sent = 0;
    bool sending = false;
};

int peerCallback(lws* wsi, lws_callback_reasons reason, void* user, void* /*in*/, size_t /*len*/) {
    auto* session = static_cast<PeerSession*>(user);
    static std::vector<unsigned char> payload(LWS_PRE + kFragmentBytes, 0x5a);
    switch (reason) {
        case LWS_CALLBACK_RECEIVE:
            if (session->sending) break;
            session->sending = true;
            session->sent = 0;
            lws_callback_on_writable(wsi);
            break;
        case LWS_CALLBACK_SERVER_WRITEABLE: {
            if (!session->sending) break;
            const size_t chunk = std::min(kFragmentBytes, kMessageBytes - session->sent);
            int mode = session->sent == 0 ? LWS_WRITE_BINARY : LWS_WRITE_CONTINUATION;
            if (session->sent + chunk < kMessageBytes) mode |= LWS_WRITE_NO_FIN;
            if (lws_write(wsi, payload.data() + LWS_PRE, chunk, static_cast<lws_write_protocol>(mode)) < 0) return -1;
            session->sent += chunk;
            if (session->sent < kMessageBytes) {
                lws_callback_on_writable(wsi);
            } else {
                session->sending = false;
            }
            break;
        }
        default:
            break;
    }
    return 0;
}

class Peer {
public:
    Peer() {
        _protocols[0].name = "bench";
        _protocols[0].callback = &peerCallback;
        _protocols[0].per_session_data_size = sizeof(PeerSession);
        _protocols[0].rx_buffer_size = 4096;
        lws_context_creation_info info;
        std::memset(&info, 0, sizeof info);
        info.port = 0;  // the system picks one
        info.iface = "127.0.0.1";
        info.protocols = _protocols;
        info.gid = -1;
        info.uid = -1;
        info.pt_serv_buf_size = 256 * 1024;
        _context = lws_create_context(&info);
        if (!_context) return;
        _port = lws_get_vhost_listen_port(lws_get_vhost_by_name(_context, "default"));
        _thread = std::thread([this] {
            while (!_stop) lws_service(_context, 0);
        });
    }
    ~Peer() {
        _stop = true;
        if (_context) lws_cancel_service(_context);
        if (_thread.joinable()) _thread.join();
        if (_context) lws_context_destroy(_context);
    }
    int port() const { return _port; }

private:
    lws_protocols _protocols[2] = {};
    lws_context* _context = nullptr;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

// --- ours -----------------------------------------------------------------

class Receiver : public ge::network::WebSocket::Delegate {
public:
    void onOpen(ge::network::WebSocket*) override { open = true; }
    void onMessage(ge::network::WebSocket*, const ge::network::WebSocket::Data& data) override {
        received = static_cast<size_t>(data.len);
        ++messages;
    }
    void onClose(ge::network::WebSocket*) override { closed = true; }
    void onError(ge::network::WebSocket*, const ge::network::WebSocket::ErrorCode&) override { closed = true; }
    bool open = false, closed = false;
    size_t received = 0;
    int messages = 0;
};

bool pump(const std::function<bool()>& done) {
    ge::Scheduler* scheduler = ge::Director::getInstance()->getScheduler();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        scheduler->update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// --- the baseline ---------------------------------------------------------

struct PlainClient {
    std::vector<char> message;
    bool established = false, done = false, failed = false, wantSend = false;
};

int plainCallback(lws* wsi, lws_callback_reasons reason, void* /*user*/, void* in, size_t len) {
    lws_context* context = wsi ? lws_get_context(wsi) : nullptr;
    auto* client = context ? static_cast<PlainClient*>(lws_context_user(context)) : nullptr;
    if (!client) return 0;
    switch (reason) {
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            client->established = true;
            break;
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        case LWS_CALLBACK_CLIENT_CLOSED:
            client->failed = true;
            break;
        case LWS_CALLBACK_CLIENT_WRITEABLE:
            if (client->wantSend) {
                unsigned char text[LWS_PRE + 2];
                std::memcpy(text + LWS_PRE, "go", 2);
                lws_write(wsi, text + LWS_PRE, 2, LWS_WRITE_TEXT);
                client->wantSend = false;
            }
            break;
        case LWS_CALLBACK_CLIENT_RECEIVE:
            client->message.insert(client->message.end(), static_cast<char*>(in), static_cast<char*>(in) + len);
            if (lws_remaining_packet_payload(wsi) == 0 && lws_is_final_fragment(wsi)) client->done = true;
            break;
        default:
            break;
    }
    return 0;
}

// Seconds for `count` messages, or a negative number on failure.
double runBaseline(int port, int64_t count, size_t* received) {
    PlainClient client;
    lws_protocols protocols[2] = {};
    protocols[0].name = "bench";
    protocols[0].callback = &plainCallback;
    protocols[0].rx_buffer_size = 64 * 1024;
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = protocols;
    info.gid = -1;
    info.uid = -1;
    info.user = &client;
    info.pt_serv_buf_size = 64 * 1024;
    lws_context* context = lws_create_context(&info);
    if (!context) return -1;
    lws_client_connect_info connect;
    std::memset(&connect, 0, sizeof connect);
    connect.context = context;
    connect.address = "127.0.0.1";
    connect.port = port;
    connect.path = "/";
    connect.host = "127.0.0.1";
    connect.origin = "127.0.0.1";
    connect.protocol = "bench";
    lws* wsi = nullptr;
    connect.pwsi = &wsi;
    double elapsed = -1;
    if (lws_client_connect_via_info(&connect)) {
        while (!client.established && !client.failed) lws_service(context, 0);
        if (client.established) {
            const auto start = Clock::now();
            for (int64_t i = 0; i < count && !client.failed; ++i) {
                client.message.clear();
                client.message.shrink_to_fit();
                client.done = false;
                client.wantSend = true;
                lws_callback_on_writable(wsi);
                while (!client.done && !client.failed) lws_service(context, 0);
            }
            if (!client.failed) elapsed = seconds(start);
            *received = client.message.size();
        }
    }
    lws_context_destroy(context);
    return elapsed;
}

void BM_WebSocketReceive(benchmark::State& state) {
    ge::setLogToStdout(false);
    lws_set_log_level(LLL_ERR, nullptr);
    ge::Director::getInstance();
    Peer peer;
    if (peer.port() <= 0) {
        state.SkipWithError("no local peer");
        return;
    }
    double ours = 0;
    {
        Receiver receiver;
        ge::network::WebSocket ws;
        std::vector<std::string> protocols{"bench"};
        ws.init(receiver, "ws://127.0.0.1:" + std::to_string(peer.port()) + "/", &protocols);
        if (!pump([&] { return receiver.open || receiver.closed; }) || !receiver.open) {
            state.SkipWithError("could not connect");
            return;
        }
        for (auto _ : state) {
            const int before = receiver.messages;
            const auto start = Clock::now();
            ws.send("go");
            if (!pump([&] { return receiver.messages > before || receiver.closed; }) ||
                receiver.received != kMessageBytes) {
                state.SkipWithError("message lost");
                return;
            }
            const double elapsed = seconds(start);
            ours += elapsed;
            state.SetIterationTime(elapsed);
        }
        ws.close();
    }
    size_t received = 0;
    const double baseline = runBaseline(peer.port(), state.iterations(), &received);
    if (baseline <= 0 || received != kMessageBytes) {
        state.SkipWithError("the plain client failed");
        return;
    }
    const double megabytes = double(kMessageBytes) * double(state.iterations()) / 1e6;
    state.counters["MB_s"] = megabytes / ours;
    state.counters["baseline_MB_s"] = megabytes / baseline;
    state.counters["ratio"] = ours / baseline;
}
BENCHMARK(BM_WebSocketReceive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
