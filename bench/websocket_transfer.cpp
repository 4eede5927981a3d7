// One 16 MiB binary WebSocket message each way between ge::network::WebSocket
// and a local peer.
//
// The peer is a libwebsockets server in this process, on its own thread at
// 127.0.0.1: each text it receives is answered by a 16 MiB binary message
// written in fragments of 64 KiB, as fast as the socket takes them; each
// binary message it receives whole is answered by a text holding its length
// and a checksum of its bytes.
//
//   BM_WebSocketReceive   ours: ge::network::WebSocket sends "go" and the
//                         main thread runs scheduler updates (1 ms apart)
//                         until the delegate has the whole message
//   BM_WebSocketSend      ours: WebSocket::send of the 16 MiB message, then
//                         scheduler updates until the peer's answer arrives
//                         (and matches the bytes sent)
//   baselines             in the same run: a plain libwebsockets client loop
//                         (one context, lws_service until done) doing the
//                         same exchange: receiving with the library's
//                         default buffers, fragments appended to a
//                         std::vector (and, as `tuned`, the same loop with
//                         our 64 KiB read buffers); sending the same
//                         2,048-byte frames from one buffer, as many per
//                         writeable callback as the socket takes
//
// Counters: MB_s (ours), baseline_MB_s, and ratio = our time per message /
// the baseline's: 1.0 is as fast as calling the library directly; the
// difference is the sub-thread hand-over, the queue, the copies and the
// frame that delivers the result. Receiving also reports tuned_MB_s and
// tuned_ratio against the plain loop with our buffers: the library's own
// frame parser (one call per payload byte in 4.1) bounds both clients.
//
//   build/bench/bench_websocket_transfer
#include <benchmark/benchmark.h>
#include <libwebsockets.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <functional>
#include <new>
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

// The message sent: bytes that differ from frame to frame.
const std::vector<unsigned char>& outgoingMessage() {
    static const std::vector<unsigned char> message = [] {
        std::vector<unsigned char> bytes(kMessageBytes);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 131 + (i >> 11));
        return bytes;
    }();
    return message;
}

uint64_t checksum(uint64_t sum, const void* bytes, size_t length) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length; ++i) sum = (sum ^ p[i]) * 1099511628211ull;
    return sum;
}
constexpr uint64_t kChecksumStart = 14695981039346656037ull;

// What the peer answers to the whole outgoing message.
std::string expectedAnswer() {
    const auto& message = outgoingMessage();
    return std::to_string(message.size()) + ":" + std::to_string(checksum(kChecksumStart, message.data(), message.size()));
}

// --- the peer -------------------------------------------------------------

struct PeerSession {
    size_t sent = 0;
    bool sending = false;
    bool gathering = false;  // inside a binary message
    size_t received = 0;
    uint64_t sum = kChecksumStart;
    std::string answer;  // to be written
};

int peerCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
    auto* session = static_cast<PeerSession*>(user);
    static std::vector<unsigned char> payload(LWS_PRE + kFragmentBytes, 0x5a);
    switch (reason) {
        // The library hands over zeroed memory for the session: it is made
        // and ended here.
        case LWS_CALLBACK_ESTABLISHED:
            new (session) PeerSession();
            break;
        case LWS_CALLBACK_CLOSED:
            session->~PeerSession();
            break;
        case LWS_CALLBACK_RECEIVE:
            if (session->gathering || lws_frame_is_binary(wsi)) {
                session->gathering = true;
                session->received += len;
                session->sum = checksum(session->sum, in, len);
                if (lws_remaining_packet_payload(wsi) == 0 && lws_is_final_fragment(wsi)) {
                    session->answer = std::to_string(session->received) + ":" + std::to_string(session->sum);
                    session->gathering = false;
                    session->received = 0;
                    session->sum = kChecksumStart;
                    lws_callback_on_writable(wsi);
                }
                break;
            }
            if (session->sending) break;
            session->sending = true;
            session->sent = 0;
            lws_callback_on_writable(wsi);
            break;
        case LWS_CALLBACK_SERVER_WRITEABLE: {
            if (!session->answer.empty()) {
                std::vector<unsigned char> text(LWS_PRE + session->answer.size());
                std::memcpy(text.data() + LWS_PRE, session->answer.data(), session->answer.size());
                if (lws_write(wsi, text.data() + LWS_PRE, session->answer.size(), LWS_WRITE_TEXT) < 0) return -1;
                session->answer.clear();
                if (session->sending) lws_callback_on_writable(wsi);
                break;
            }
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
        _protocols[0].rx_buffer_size = 64 * 1024;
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
        if (!data.isBinary) text.assign(data.bytes, static_cast<size_t>(data.len));
        ++messages;
    }
    void onClose(ge::network::WebSocket*) override { closed = true; }
    void onError(ge::network::WebSocket*, const ge::network::WebSocket::ErrorCode&) override { closed = true; }
    bool open = false, closed = false;
    size_t received = 0;
    std::string text;  // the last text message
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

// An open connection of ours to the peer, or a reason it failed.
struct OurConnection {
    explicit OurConnection(int port) {
        std::vector<std::string> protocols{"bench"};
        ws.init(receiver, "ws://127.0.0.1:" + std::to_string(port) + "/", &protocols);
        opened = pump([&] { return receiver.open || receiver.closed; }) && receiver.open;
    }
    ~OurConnection() { ws.close(); }
    Receiver receiver;
    ge::network::WebSocket ws;
    bool opened = false;
};

// --- the baseline ---------------------------------------------------------

constexpr size_t kFrameBytes = 2048;  // the frames ours sends

struct PlainClient {
    enum class Work { Receive, Send };
    Work work = Work::Receive;
    std::vector<char> message;  // received
    std::string answer;         // the peer's answer to a sent message
    size_t issued = 0;          // bytes of the outgoing message written
    std::vector<unsigned char> frame = std::vector<unsigned char>(LWS_PRE + kFrameBytes);
    bool established = false, done = false, failed = false, wantSend = false;
};

// Writes the outgoing message's frames while the socket takes them.
void writeFrames(lws* wsi, PlainClient& client) {
    const auto& message = outgoingMessage();
    while (client.issued < message.size()) {
        const size_t chunk = std::min(kFrameBytes, message.size() - client.issued);
        std::memcpy(client.frame.data() + LWS_PRE, message.data() + client.issued, chunk);
        int mode = client.issued == 0 ? LWS_WRITE_BINARY : LWS_WRITE_CONTINUATION;
        if (client.issued + chunk < message.size()) mode |= LWS_WRITE_NO_FIN;
        if (lws_write(wsi, client.frame.data() + LWS_PRE, chunk, static_cast<lws_write_protocol>(mode)) < 0) {
            client.failed = true;
            return;
        }
        client.issued += chunk;
        if (lws_send_pipe_choked(wsi)) break;
    }
    if (client.issued < message.size()) lws_callback_on_writable(wsi);
}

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
            if (!client->wantSend) break;
            if (client->work == PlainClient::Work::Send) {
                writeFrames(wsi, *client);
                if (client->issued >= outgoingMessage().size()) client->wantSend = false;
            } else {
                unsigned char text[LWS_PRE + 2];
                std::memcpy(text + LWS_PRE, "go", 2);
                lws_write(wsi, text + LWS_PRE, 2, LWS_WRITE_TEXT);
                client->wantSend = false;
            }
            break;
        case LWS_CALLBACK_CLIENT_RECEIVE:
            if (client->work == PlainClient::Work::Send) {
                client->answer.assign(static_cast<char*>(in), len);
                client->done = true;
                break;
            }
            client->message.insert(client->message.end(), static_cast<char*>(in), static_cast<char*>(in) + len);
            if (lws_remaining_packet_payload(wsi) == 0 && lws_is_final_fragment(wsi)) client->done = true;
            break;
        default:
            break;
    }
    return 0;
}

// Seconds for `count` exchanges, or a negative number on failure; `result`
// is the last received message's length (receiving) or the peer's last
// answer (sending).
enum class Buffers { LibraryDefaults, Ours };

double runBaseline(int port, PlainClient::Work work, int64_t count, std::string* result, Buffers buffers) {
    PlainClient client;
    client.work = work;
    lws_protocols protocols[2] = {};
    protocols[0].name = "bench";
    protocols[0].callback = &plainCallback;
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = protocols;
    info.gid = -1;
    info.uid = -1;
    info.user = &client;
    if (buffers == Buffers::Ours) {
        protocols[0].rx_buffer_size = 64 * 1024;
        info.pt_serv_buf_size = 64 * 1024;
    }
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
                client.answer.clear();
                client.issued = 0;
                client.done = false;
                client.wantSend = true;
                lws_callback_on_writable(wsi);
                while (!client.done && !client.failed) lws_service(context, 0);
            }
            if (!client.failed) elapsed = seconds(start);
            *result = work == PlainClient::Work::Send ? client.answer : std::to_string(client.message.size());
        }
    }
    lws_context_destroy(context);
    return elapsed;
}

// `tuned` is the plain loop with our buffers, when measured.
void reportRates(benchmark::State& state, double ours, double baseline, double tuned = 0) {
    const double megabytes = double(kMessageBytes) * double(state.iterations()) / 1e6;
    state.counters["MB_s"] = megabytes / ours;
    state.counters["baseline_MB_s"] = megabytes / baseline;
    state.counters["ratio"] = ours / baseline;
    if (tuned > 0) {
        state.counters["tuned_MB_s"] = megabytes / tuned;
        state.counters["tuned_ratio"] = ours / tuned;
    }
}

void quiet() {
    ge::setLogToStdout(false);
    lws_set_log_level(LLL_ERR, nullptr);
    ge::Director::getInstance();
}

void BM_WebSocketReceive(benchmark::State& state) {
    quiet();
    Peer peer;
    if (peer.port() <= 0) {
        state.SkipWithError("no local peer");
        return;
    }
    double ours = 0;
    {
        OurConnection connection(peer.port());
        if (!connection.opened) {
            state.SkipWithError("could not connect");
            return;
        }
        Receiver& receiver = connection.receiver;
        for (auto _ : state) {
            const int before = receiver.messages;
            const auto start = Clock::now();
            connection.ws.send("go");
            if (!pump([&] { return receiver.messages > before || receiver.closed; }) ||
                receiver.received != kMessageBytes) {
                state.SkipWithError("message lost");
                return;
            }
            const double elapsed = seconds(start);
            ours += elapsed;
            state.SetIterationTime(elapsed);
        }
    }
    const std::string whole = std::to_string(kMessageBytes);
    std::string received, receivedTuned;
    const double baseline = runBaseline(peer.port(), PlainClient::Work::Receive, state.iterations(), &received,
                                        Buffers::LibraryDefaults);
    const double tuned =
        runBaseline(peer.port(), PlainClient::Work::Receive, state.iterations(), &receivedTuned, Buffers::Ours);
    if (baseline <= 0 || tuned <= 0 || received != whole || receivedTuned != whole) {
        state.SkipWithError("the plain client failed");
        return;
    }
    reportRates(state, ours, baseline, tuned);
}
BENCHMARK(BM_WebSocketReceive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WebSocketSend(benchmark::State& state) {
    quiet();
    Peer peer;
    if (peer.port() <= 0) {
        state.SkipWithError("no local peer");
        return;
    }
    const auto& message = outgoingMessage();
    const std::string expected = expectedAnswer();
    double ours = 0;
    {
        OurConnection connection(peer.port());
        if (!connection.opened) {
            state.SkipWithError("could not connect");
            return;
        }
        Receiver& receiver = connection.receiver;
        for (auto _ : state) {
            const int before = receiver.messages;
            const auto start = Clock::now();
            connection.ws.send(message.data(), static_cast<unsigned int>(message.size()));
            if (!pump([&] { return receiver.messages > before || receiver.closed; }) || receiver.text != expected) {
                state.SkipWithError("the peer did not get the message whole");
                return;
            }
            const double elapsed = seconds(start);
            ours += elapsed;
            state.SetIterationTime(elapsed);
        }
    }
    std::string answer;
    const double baseline = runBaseline(peer.port(), PlainClient::Work::Send, state.iterations(), &answer, Buffers::Ours);
    if (baseline <= 0 || answer != expected) {
        state.SkipWithError("the plain client failed");
        return;
    }
    reportRates(state, ours, baseline);
}
BENCHMARK(BM_WebSocketSend)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
