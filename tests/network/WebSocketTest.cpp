#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "EngineTest.h"
#include "NetworkTestSupport.h"
#include "TestSupport.h"
#include "WebSocketRecorder.h"
#include "core/EngineSettings.h"
#include "network/CurlSupport.h"
#include "network/WebSocket.h"
#include "network/WsThreadHelper.h"

using namespace ge;
using namespace ge::network;

namespace {

using Recorder = test::SocketRecorder;

class WebSocketTest : public test::EngineTest {
protected:
    void TearDown() override {
        EngineSettings::getInstance().resetToDefaults();
        test::EngineTest::TearDown();
    }
    std::string url(const std::string& path = "/") const {
        return "ws://127.0.0.1:" + std::to_string(peer.port()) + path;
    }
    // An open connection to the peer.
    std::unique_ptr<WebSocket> open(Recorder& recorder, const std::vector<std::string>* protocols = nullptr) {
        auto ws = std::make_unique<WebSocket>();
        ws->init(recorder, url(), protocols);
        EXPECT_TRUE(recorder.waitFor(1));
        EXPECT_EQ(recorder.events.at(0), "open");
        EXPECT_EQ(ws->getReadyState(), WebSocket::State::OPEN);
        return ws;
    }
    std::string ask(WebSocket& ws, Recorder& recorder, const std::string& text) { return recorder.ask(ws, text); }

    test::PeerProcess peer{{"ws"}};
};

// Addresses are read by the transfers' own parser: the host, port and path
// it gives, the scheme's port when none is named, and a refusal (no host, port
// 0) for user information, a port out of range or another scheme.
TEST_F(WebSocketTest, UrlsAreParsedIntoHostPortAndPath) {
    struct Case {
        const char* url;
        const char* host;  // "": refused
        int port;
        const char* path;
        bool tls;
    } cases[] = {
        {"ws://localhost:8080/chat?room=1", "localhost", 8080, "/chat?room=1", false},
        {"ws://localhost", "localhost", 80, "/", false},
        {"ws://localhost/a:b", "localhost", 80, "/a:b", false},  // the ':' belongs to the path
        {"ws://localhost?x=1", "localhost", 80, "/?x=1", false},
        {"ws://localhost/p#fragment", "localhost", 80, "/p", false},  // a fragment is never sent
        {"wss://localhost/s", "localhost", 443, "/s", true},
        {"wss://localhost:443/s", "localhost", 443, "/s", true},
        {"wss://localhost:8443/s", "localhost", 8443, "/s", true},
        {"WS://LocalHost:1/", "localhost", 1, "/", false},
        {"ws://localhost:65535/", "localhost", 65535, "/", false},
        {"ws://localhost:/x", "localhost", 80, "/x", false},  // a ':' without a port: the scheme's
        {"ws://[::1]:9000/v6", "::1", 9000, "/v6", false},
        {"wss://[::1]/v6", "::1", 443, "/v6", true},
        // Refused: nothing is looked up or connected.
        {"ws://SECRET@127.0.0.1:9/chat", "", 0, "/", false},
        {"wss://player:pw@host/", "", 0, "/", false},
        {"ws://127.0.0.1:1@evil.example/", "", 0, "/", false},
        {"ws://user@[::1]:9000/", "", 0, "/", false},
        {"ws://localhost:65536/", "", 0, "/", false},
        {"ws://localhost:99999999999/", "", 0, "/", false},
        {"ws://localhost:0/", "", 0, "/", false},
        {"ws://localhost:-1/", "", 0, "/", false},
        {"ws://[::1/", "", 0, "/", false},
        {"http://localhost/", "", 0, "/", false},
        {"localhost:80/", "", 0, "/", false},
        {"", "", 0, "/", false},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        WebSocket ws;
        ws.init(recorder, c.url);
        EXPECT_EQ(ws.getHost(), c.host) << c.url;
        EXPECT_EQ(ws.getPort(), c.port) << c.url;
        EXPECT_EQ(ws.getPath(), c.path) << c.url;
        EXPECT_EQ(ws.usesTls(), c.tls) << c.url;
        EXPECT_EQ(ws.getRefusal().empty(), *c.host != '\0') << c.url;
    }
}

// Against the peer: an address it can be reached at connects; the same
// address with user information or a port out of range fails at once with an
// error and a close, and no line of the log shows its secrets.
TEST_F(WebSocketTest, OnlyAddressesWithoutUserInformationConnect) {
    ASSERT_NE(peer.port(), 0);
    const std::string port = std::to_string(peer.port());
    const struct {
        std::string url;
        bool connects;
    } rows[] = {
        {"ws://127.0.0.1:" + port + "/chat?token=SECRET", true},
        {"ws://SECRET@127.0.0.1:" + port + "/chat", false},
        {"ws://player:SECRET@127.0.0.1:" + port + "/chat", false},
        {"ws://127.0.0.1:" + port + "0000/chat", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        test::LogCapture log;
        Recorder recorder;
        WebSocket ws;
        ws.init(recorder, row.url);
        if (row.connects) {
            ASSERT_TRUE(recorder.waitFor(1));
            EXPECT_EQ(recorder.events[0], "open");
            EXPECT_EQ(ask(ws, recorder, "hello"), "text:hello");
        } else {
            ASSERT_TRUE(recorder.waitFor(2));
            EXPECT_EQ(recorder.events, (std::vector<std::string>{"error", "close"}));
            EXPECT_TRUE(log.contains("websocket: ws://127.0.0.1:" + port)) << "the refusal names the address";
        }
        for (const std::string& line : log.lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
        ws.close();
    }
}

// The handshake names the address as servers expect it: a peer that takes
// only a Host of its own address (its port, an IPv6 host in brackets) opens,
// and sees the address's origin. Each loopback address the machine has.
struct LoopbackHost {
    const char* listen;  // what the peer listens at
    const char* named;   // how an address names it
};

void PrintTo(const LoopbackHost& host, std::ostream* out) { *out << host.listen; }

class WebSocketHandshakeTest : public WebSocketTest, public testing::WithParamInterface<LoopbackHost> {};

TEST_P(WebSocketHandshakeTest, HostAndOriginNameTheAddressWithItsPort) {
    const LoopbackHost& host = GetParam();
    test::PeerProcess server{{"ws", host.listen}};
    if (server.port() == 0 && std::string(host.listen) != "127.0.0.1") {
        GTEST_SKIP() << "this machine has no loopback address " << host.listen;
    }
    ASSERT_NE(server.port(), 0);
    const std::string authority = std::string(host.named) + ":" + std::to_string(server.port());
    Recorder recorder;
    WebSocket ws;
    ws.init(recorder, "ws://" + authority + "/chat?room=1");
    ASSERT_TRUE(recorder.waitFor(1));
    ASSERT_EQ(recorder.events[0], "open") << "the peer refused the handshake's Host";
    EXPECT_EQ(ask(ws, recorder, "handshake?"), "text:Host: " + authority + "\nOrigin: ws://" + authority);
}

INSTANTIATE_TEST_SUITE_P(Loopback, WebSocketHandshakeTest,
                         testing::Values(LoopbackHost{"127.0.0.1", "127.0.0.1"}, LoopbackHost{"127.0.0.2", "127.0.0.2"},
                                         LoopbackHost{"::1", "[::1]"}),
                         [](const testing::TestParamInfo<LoopbackHost>& info) {
                             return std::string(info.index == 0 ? "First" : info.index == 1 ? "Alias" : "IPv6");
                         });

// A handshake answered with a redirect fails, as in browsers: an error, then
// a close, and a line that says why. The library would follow it to a host
// no check of the address read: the peer it names gets no connection.
TEST_F(WebSocketTest, AHandshakeAnsweredWithARedirectFailsAndGoesNowhere) {
    test::TempDir root;
    test::PeerProcess redirecting{{"http", root.str()}};
    ASSERT_NE(redirecting.port(), 0);
    const std::string from = "ws://127.0.0.1:" + std::to_string(redirecting.port());
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        test::LogCapture log;
        Recorder recorder;
        WebSocket ws;
        const std::string path = "/goto/" + std::to_string(status);
        ws.init(recorder, from + path + "?" + url("/elsewhere"));
        ASSERT_TRUE(recorder.waitFor(2));
        test::pumpFor(0.1);
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"error", "close"}));
        EXPECT_TRUE(log.contains("websocket: " + from + path + ": the handshake was answered with a redirect (" +
                                 std::to_string(status) + ")"));
    }
    Recorder recorder;
    auto ws = open(recorder);
    EXPECT_EQ(ask(*ws, recorder, "handshakes?"), "text:GET / HTTP/1.1") << "only this handshake reached the peer";
}

TEST_F(WebSocketTest, TheQueryStaysOutOfTheLog) {
    test::LogCapture log;
    Recorder recorder;
    WebSocket ws;
    ws.init(recorder, "ws://localhost:1/socket?token=secret");
    EXPECT_TRUE(log.contains("[WebSocket::init] _host: localhost, _port: 1, _path: /socket"));
    for (const std::string& line : log.lines()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(WebSocketTest, TextAndBinaryMessagesAreEchoed) {
    ASSERT_NE(peer.port(), 0);
    Recorder recorder;
    auto ws = open(recorder);
    EXPECT_EQ(ask(*ws, recorder, "hello"), "text:hello");
    EXPECT_TRUE(recorder.terminated);
    const unsigned char bytes[] = {0, 1, 2, 255};
    ws->send(bytes, sizeof bytes);
    ASSERT_TRUE(recorder.waitFor(3));
    EXPECT_EQ(recorder.events[2], "binary:0,1,2,255,");
    ws->close();
    ASSERT_TRUE(recorder.waitFor(4));
    EXPECT_EQ(recorder.events.back(), "close");
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);
}

TEST_F(WebSocketTest, LongMessagesGoOutInFramesOf2048Bytes) {
    Recorder recorder;
    auto ws = open(recorder);
    std::string text(5000, 'a');
    EXPECT_EQ(ask(*ws, recorder, text), "text:" + text);
    // opcode:fin:length of every frame the peer received.
    EXPECT_EQ(ask(*ws, recorder, "frames?"), "text:1:0:2048 0:0:2048 0:1:904");
    EXPECT_EQ(ask(*ws, recorder, std::string(2048, 'b')), "text:" + std::string(2048, 'b'));
    EXPECT_EQ(ask(*ws, recorder, "frames?"), "text:1:0:2048 0:0:2048 0:1:904 1:1:2048");
}

// What the peer answers to "fragments:COUNT:SIZE".
std::string peerFragments(int count, size_t size) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        for (size_t j = 0; j < size; ++j) text += static_cast<char>('a' + (7 * i + j) % 26);
    }
    return text;
}

TEST_F(WebSocketTest, FragmentedMessagesArriveWhole) {
    Recorder recorder;
    auto ws = open(recorder);
    EXPECT_EQ(ask(*ws, recorder, "fragment-me"), "text:abcdefghi");
    EXPECT_TRUE(recorder.terminated);
    // Many fragments of unannounced total length: the gathering buffer grows
    // many times (past the size the allocator maps on its own) and keeps
    // every byte in place.
    EXPECT_EQ(ask(*ws, recorder, "fragments:40:50000"), "text:" + peerFragments(40, 50000));
    EXPECT_TRUE(recorder.terminated);
    EXPECT_EQ(ask(*ws, recorder, "short"), "text:short");
}

// The bound holds for the gathered message, not for each fragment.
TEST_F(WebSocketTest, FragmentedMessagesPastTheBoundFailTheConnection) {
    EngineSettings::getInstance().setString(WebSocket::kMaxMessageBytesSetting, "1000");
    Recorder recorder;
    auto ws = open(recorder);
    EXPECT_EQ(ask(*ws, recorder, "fragments:2:500"), "text:" + peerFragments(2, 500));
    ws->send("fragments:3:400");
    ASSERT_TRUE(recorder.waitFor(4));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "text:" + peerFragments(2, 500), "error", "close"}));
}

// A message of many reads (and, going out, of many frames) arrives whole,
// byte for byte, with its terminating zero.
TEST_F(WebSocketTest, AMessageOfManyReadsArrivesWhole) {
    Recorder recorder;
    auto ws = open(recorder);
    std::string text(300000, ' ');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
    EXPECT_EQ(ask(*ws, recorder, text), "text:" + text);
    EXPECT_TRUE(recorder.terminated);
    // The next message starts afresh.
    EXPECT_EQ(ask(*ws, recorder, "short"), "text:short");
    EXPECT_TRUE(recorder.terminated);
}

// A message longer than one writeable callback writes (several passes of
// many frames) reaches the peer byte for byte in 2048-byte frames, and a
// message queued right behind it follows it whole.
TEST_F(WebSocketTest, ALongSentMessageAndTheNextArriveWholeInOrder) {
    Recorder recorder;
    auto ws = open(recorder);
    std::string text(3 * 256 * 1024 + 100, ' ');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 2048) % 26);
    ws->send(text);
    ws->send("next");
    ASSERT_TRUE(recorder.waitFor(3, 30));
    EXPECT_TRUE(recorder.events[1] == "text:" + text) << "the long message came back changed";
    EXPECT_EQ(recorder.events[2], "text:next");
    std::string frames = "1:0:2048";
    for (size_t sent = 2048; sent + 2048 < text.size(); sent += 2048) frames += " 0:0:2048";
    frames += " 0:1:" + std::to_string(text.size() % 2048) + " 1:1:4";
    EXPECT_TRUE(ask(*ws, recorder, "frames?") == "text:" + frames) << "frames differ";
}

TEST_F(WebSocketTest, ProtocolsAreOffered) {
    {
        Recorder recorder;
        auto ws = open(recorder);
        EXPECT_EQ(ask(*ws, recorder, "protocol?"), "text:default-protocol");
    }
    {
        Recorder recorder;
        std::vector<std::string> names{"chat", "superchat"};
        auto ws = open(recorder, &names);
        EXPECT_EQ(ask(*ws, recorder, "protocol?"), "text:chat, superchat");
    }
}

TEST_F(WebSocketTest, SendingBeforeOpenIsDropped) {
    Recorder recorder;
    WebSocket ws;
    ws.init(recorder, url());
    ws.send("early");
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.events[0], "open");
    EXPECT_EQ(ask(ws, recorder, "frames?"), "text:");
}

// A message given to a socket that is not open is not sent, and the sender
// hears of it: false, and a line naming the address and why. Each state a
// socket is not open in: connecting (a peer that never answers the
// handshake), failed, closed by the client and closed by the peer.
TEST_F(WebSocketTest, SendsOnASocketThatIsNotOpenAreRefusedAndSaySo) {
    test::SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    const struct {
        const char* state;
        std::function<void(WebSocket&, Recorder&)> reach;
        const char* why;
    } rows[] = {
        {"connecting", [&](WebSocket& ws, Recorder& r) { ws.init(r, silent.wsUrl()); }, "still connecting"},
        {"failed",
         [&](WebSocket& ws, Recorder& r) {
             ws.init(r, "ws://127.0.0.1:1/");
             ASSERT_TRUE(r.waitFor(2));
         },
         "no longer open"},
        {"closed",
         [&](WebSocket& ws, Recorder& r) {
             ws.init(r, url());
             ASSERT_TRUE(r.waitFor(1));
             ws.close();
         },
         "no longer open"},
        {"closed by the peer",
         [&](WebSocket& ws, Recorder& r) {
             ws.init(r, url());
             ASSERT_TRUE(r.waitFor(1));
             ws.send("close-me");
             ASSERT_TRUE(r.waitFor(2));
         },
         "no longer open"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        Recorder recorder;
        WebSocket ws;
        row.reach(ws, recorder);
        test::LogCapture log;
        const unsigned char bytes[] = {1, 2, 3};
        EXPECT_FALSE(ws.send("text"));
        EXPECT_FALSE(ws.send(bytes, sizeof bytes));
        const std::string address = row.state == std::string("connecting") ? silent.wsUrl()
                                    : row.state == std::string("failed") ? "ws://127.0.0.1:1/"
                                                                         : url();
        EXPECT_TRUE(log.contains("websocket: " + address + ": a text message of 4 bytes is not sent: the socket is " +
                                 row.why))
            << log.lines().size();
        EXPECT_TRUE(log.contains("websocket: " + address + ": a binary message of 3 bytes is not sent: the socket is " +
                                 row.why));
    }
    Recorder recorder;
    auto ws = open(recorder);
    EXPECT_TRUE(ws->send("sent"));
    const unsigned char bytes[] = {0, 255};
    EXPECT_TRUE(ws->send(bytes, sizeof bytes));
}

TEST_F(WebSocketTest, CloseIsReportedOnce) {
    Recorder recorder;
    auto ws = open(recorder);
    ws->close();
    ws->close();
    test::pumpFor(0.2);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "close"}));

    Recorder peerClosed;
    auto second = open(peerClosed);
    second->send("close-me");
    ASSERT_TRUE(peerClosed.waitFor(2));
    EXPECT_EQ(peerClosed.events[1], "close");
    EXPECT_EQ(second->getReadyState(), WebSocket::State::CLOSED);
    second->close();
    second.reset();
    EXPECT_EQ(peerClosed.events, (std::vector<std::string>{"open", "close"}));
}

double secondsTaken(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A close in the frame that sent messages (a game leaving a room as the
// player leaves a screen): every message queued before the close reaches
// the peer, a long one too, then the close frame (status 1000); close()
// itself returns at once, with the socket closing, and the close event
// comes from the main loop. Another socket asks the peer what it received.
TEST_F(WebSocketTest, WhatWasQueuedBeforeACloseGoesOutThenTheCloseFrame) {
    Recorder recorder;
    auto ws = open(recorder);
    std::string expected = "text:";
    for (int i = 1; i <= 8; ++i) {
        if (i == 5) {
            ASSERT_TRUE(ws->send(std::string(300 * 1024, 'x')));
            expected += "text:307200 bytes|";
        } else {
            ASSERT_TRUE(ws->send("leave room " + std::to_string(i)));
            expected += "text:leave room " + std::to_string(i) + "|";
        }
    }
    EXPECT_LT(secondsTaken([&] { ws->close(); }), 0.1);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open"})) << "the close event came inside close()";
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSING);
    EXPECT_FALSE(ws->send("after the close"));
    ASSERT_TRUE(recorder.waitFor(2, 5));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);

    Recorder askerEvents;
    auto asker = open(askerEvents);
    EXPECT_EQ(askerEvents.ask(*asker, "received?"), expected + "close:1000");
}

// A peer that stops reading: what is queued cannot go out, and the close
// event comes once the close's time limit passed. Destroying a socket whose
// close is under way (a script's collection, the engine's end) waits for
// nothing.
TEST_F(WebSocketTest, ACloseThatCannotFlushEndsAtItsTimeLimit) {
    const std::string large(16 << 20, 'y');  // more than the system's buffers hold
    Recorder recorder;
    auto ws = open(recorder);
    ws->setCloseTimeLimit(std::chrono::milliseconds(300));
    ASSERT_TRUE(ws->send("stall"));
    ASSERT_TRUE(ws->send(large));
    const double closing = secondsTaken([&] {
        ws->close();
        EXPECT_TRUE(recorder.waitFor(2, 3));
    });
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "close"}));
    EXPECT_GE(closing, 0.25);
    EXPECT_LT(closing, 1.5);

    Recorder droppedEvents;
    auto dropped = open(droppedEvents);
    ASSERT_TRUE(dropped->send("stall"));
    ASSERT_TRUE(dropped->send(large));
    dropped->close();
    EXPECT_LT(secondsTaken([&] { dropped.reset(); }), 0.1) << "the destruction waited for the close";
}

// However a connection ends while messages wait to go out to a peer that
// stopped reading them (a server kicking the player, restarting or shedding
// load) the frame loop goes on: no frame waits for the network, and the
// close handler runs within the close's time limit of the connection's end.
// The peer's close frame then a held connection or a reset, a reset alone,
// an error (a message past the bound) and the client's own close.
TEST_F(WebSocketTest, AnEndWhileSendsWaitHoldsUpNoFrame) {
    constexpr auto kCloseLimit = std::chrono::milliseconds(500);
    constexpr double kEndsAfter = 0.3;    // the peer's close or reset, after the command
    constexpr double kLongestFrame = 0.25;  // a frame does no network work at all
    const std::string queued(1 << 20, 'q');  // three of them: a replay's worth
    EngineSettings::getInstance().setString(WebSocket::kMaxMessageBytesSetting, "1000");
    const struct {
        const char* end;
        const char* command;  // to the peer, before the messages; "" for the client's close
    } rows[] = {
        {"the peer's close, the connection held", "stall-close:300:hold"},
        {"the peer's close, then a reset", "stall-close:300:reset"},
        {"a reset", "stall-reset:300"},
        {"an error: a message past the bound", "stall-say:300:2000"},
        {"the client's close", "stall"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.end);
        Recorder recorder;
        auto ws = open(recorder);
        ws->setCloseTimeLimit(kCloseLimit);
        const bool clientCloses = row.command == std::string("stall");
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(ws->send(row.command));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(ws->send(queued));
        if (clientCloses) ws->close();
        double longestFrame = 0;
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        const auto giveUp = start + std::chrono::seconds(30);
        while (recorder.events.back() != "close" && std::chrono::steady_clock::now() < giveUp) {
            longestFrame = std::max(longestFrame, secondsTaken([&] { scheduler->update(1.0f / 60); }));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const double ended = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(recorder.events.back(), "close");
        EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "close"), 1);
        EXPECT_LT(longestFrame, kLongestFrame) << "a frame waited for the network";
        const double limit = std::chrono::duration<double>(kCloseLimit).count() + 0.5;
        EXPECT_LT(ended, (clientCloses ? 0 : kEndsAfter) + limit) << "the close handler came late";
        EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);
        EXPECT_FALSE(ws->send("after the end"));
        EXPECT_LT(secondsTaken([&] { ws.reset(); }), kLongestFrame);
    }
}

TEST_F(WebSocketTest, FailedConnectionsGiveErrorThenClose) {
    test::PeerProcess http{{"http", "/nonexistent"}};  // answers no upgrade
    std::string urls[] = {
        "ws://127.0.0.1:1/",                                            // refused
        "ws://127.0.0.1:" + std::to_string(http.port()) + "/status/404",  // handshake refused
    };
    for (const std::string& u : urls) {
        Recorder recorder;
        WebSocket ws;
        ws.init(recorder, u);
        ASSERT_TRUE(recorder.waitFor(2)) << u;
        test::pumpFor(0.2);
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"error", "close"})) << u;
        ws.send("ignored");
    }
}

TEST_F(WebSocketTest, MessagesPastTheBoundFailTheConnection) {
    EngineSettings::getInstance().setString(WebSocket::kMaxMessageBytesSetting, "100");
    Recorder recorder;
    auto ws = open(recorder);
    ws->send(std::string(200, 'x'));
    ASSERT_TRUE(recorder.waitFor(3));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"open", "error", "close"}));
}

// A server frame (unmasked) with its length in the 7-bit, 16-bit or 64-bit
// form (`lengthBytes` 0, 2 or 8).
std::string serverFrame(int opcode, bool fin, const std::string& payload, int lengthBytes) {
    std::string frame(1, static_cast<char>((fin ? 0x80 : 0) | opcode));
    if (lengthBytes == 0) {
        frame += static_cast<char>(payload.size());
    } else {
        frame += static_cast<char>(lengthBytes == 2 ? 126 : 127);
        for (int shift = 8 * (lengthBytes - 1); shift >= 0; shift -= 8) {
            frame += static_cast<char>((payload.size() >> shift) & 0xff);
        }
    }
    return frame + payload;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// Bytes of a message event ("text:..." or "binary:n,n,...,").
size_t messageBytes(const std::string& event) {
    if (event.rfind("text:", 0) == 0) return event.size() - 5;
    return static_cast<size_t>(std::count(event.begin(), event.end(), ','));
}

TEST_F(WebSocketTest, EachFrameDeliversEveryMessageThatArrived) {
    Recorder recorder;
    auto ws = open(recorder);
    ws->send("flood:text:1000:1");
    // The main loop stands still while the thousand messages arrive, then
    // one update hands over what arrived (all of them, or nearly so).
    std::this_thread::sleep_for(std::chrono::seconds(1));
    int updates = 0;
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            ++updates;
            return recorder.events.size() >= 1001;
        },
        10));
    EXPECT_LE(updates, 20);
    EXPECT_EQ(recorder.events.back(), "text:f");
}

TEST_F(WebSocketTest, MessagesWaitingForTheMainLoopAreBounded) {
    // 80 messages of 1 MiB while the main loop stands still: past the
    // queue's bound the connection fails instead of holding them all.
    // Binary messages are counted, not written out byte by byte: megabytes
    // of them would take one frame longer than the wait for the close.
    struct CountingRecorder : Recorder {
        void onMessage(WebSocket*, const WebSocket::Data& data) override {
            if (!data.isBinary) return;
            events.push_back("binary");
            delivered += static_cast<size_t>(data.len);
        }
        size_t delivered = 0;
    } recorder;
    auto ws = open(recorder);
    ws->send("flood:binary:80:1048576");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ws->getReadyState() == WebSocket::State::OPEN && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(ws->getReadyState(), WebSocket::State::OPEN);
    ASSERT_TRUE(test::pumpUntil([&] { return !recorder.events.empty() && recorder.events.back() == "close"; }));
    EXPECT_LE(recorder.delivered, WsThreadHelper::kMaxQueuedBytes);
    EXPECT_GT(recorder.delivered, 0u);
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "error"), 1);
}

// Frames a peer may damage: cut anywhere in a header or a payload, or with a
// header byte replaced (lengths, opcodes, flags, the mask bit). Each case
// connects afresh; the peer sends the bytes and hangs up. The connection
// ends with one close, and no message is longer than the bound.
TEST_F(WebSocketTest, DamagedFramesFromThePeerEndWithOneClose) {
    constexpr size_t kBound = 200;
    EngineSettings::getInstance().setString(WebSocket::kMaxMessageBytesSetting, std::to_string(kBound));
    const std::string head = serverFrame(2, false, std::string(130, 'b'), 2);
    const std::string tail = serverFrame(0, true, "12345", 0);
    const std::string ping = serverFrame(9, true, "png", 0);
    const std::string text = serverFrame(1, true, std::string(20, 't'), 8);
    const std::string stream = head + tail + ping + text;
    // Where each frame's header starts, and its length.
    const std::vector<std::pair<size_t, size_t>> headers{
        {0, 4}, {head.size(), 2}, {head.size() + tail.size(), 2}, {head.size() + tail.size() + ping.size(), 10}};

    std::vector<std::string> cases{stream};
    for (const auto& [start, length] : headers) {
        for (size_t at = start; at <= start + length; ++at) cases.push_back(stream.substr(0, at));
        for (size_t at = start; at < start + length; ++at) {
            for (unsigned char value : {0x00, 0x7f, 0x80, 0xff}) {
                std::string damaged = stream;
                damaged[at] = static_cast<char>(value);
                cases.push_back(damaged);
            }
        }
    }
    cases.push_back(stream.substr(0, 70));  // inside the first payload
    cases.push_back(stream.substr(0, stream.size() - 1));

    for (size_t i = 0; i < cases.size(); ++i) {
        Recorder recorder;
        WebSocket ws;
        ws.init(recorder, url());
        ASSERT_TRUE(recorder.waitFor(1)) << "case " << i;
        ASSERT_EQ(recorder.events[0], "open") << "case " << i;
        ws.send("raw:" + hex(cases[i]));
        ASSERT_TRUE(test::pumpUntil([&] { return recorder.events.back() == "close"; }, 10)) << "case " << i;
        EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "close"), 1) << "case " << i;
        for (const std::string& event : recorder.events) {
            EXPECT_NE(event, "other error") << "case " << i;
            EXPECT_LE(messageBytes(event), kBound) << "case " << i << ": " << event;
        }
        if (i == 0) {
            ASSERT_EQ(recorder.events.size(), 4u);
            EXPECT_EQ(messageBytes(recorder.events[1]), 135u);
            EXPECT_EQ(recorder.events[2], "text:" + std::string(20, 't'));
        }
    }
}

TEST_F(WebSocketTest, TlsPeersAreVerified) {
    test::TempDir tls;
    ASSERT_TRUE(test::writeSelfSignedCertificate(tls.str()));
    test::PeerProcess secure{{"wss", tls.str() + "/cert.pem", tls.str() + "/key.pem"}};
    std::string secureUrl = "wss://127.0.0.1:" + std::to_string(secure.port()) + "/";
    {
        // The refusal names the address, as a request's failure does.
        test::LogCapture log;
        Recorder recorder;
        WebSocket ws;
        ws.init(recorder, secureUrl + "room?token=SECRET");
        ASSERT_TRUE(recorder.waitFor(2));
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"error", "close"}));
        EXPECT_TRUE(log.contains("websocket: " + secureUrl + "room: the connection failed: SSL error: self-signed certificate"));
        for (const std::string& line : log.lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    }
    EngineSettings::getInstance().setString(kCaFileSetting, tls.str() + "/cert.pem");
    Recorder recorder;
    WebSocket ws;
    ws.init(recorder, secureUrl);
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.events[0], "open");
    EXPECT_EQ(ask(ws, recorder, "over tls"), "text:over tls");
}

// A game trusts its own test server's CA from its own folder: the client
// reads the folder's "engine-settings.conf" however the folder is named
// (GE_RESOURCE_ROOT goes through the same door as these two), and a
// relative "network.caFile" lies in that folder (the client runs
// elsewhere). Against real TLS peers with the test's own CA: a request and
// a secure socket.
TEST_F(WebSocketTest, AGamesOwnCaFileIsReadHoweverItsFolderIsNamed) {
    test::TempDir game;
    ASSERT_TRUE(test::writeSelfSignedCertificate(game.str()));
    std::ofstream(game.path() / "hello.txt") << "hello";
    test::PeerProcess https{{"https", game.str(), game.str() + "/cert.pem", game.str() + "/key.pem"}};
    test::PeerProcess wss{{"wss", game.str() + "/cert.pem", game.str() + "/key.pem"}};
    ASSERT_NE(https.port(), 0);
    ASSERT_NE(wss.port(), 0);
    std::ofstream(game.path() / "engine-settings.conf") << "network.caFile = cert.pem\n";
    std::filesystem::create_directories(game.path() / "src");
    std::ofstream(game.path() / "src" / "main.lua")
        << "local pending = 2\n"
        << "local function done() pending = pending - 1 if pending == 0 then ge.Director:getInstance():endToLua() end end\n"
        << "request = ge.XMLHttpRequest:new()\n"
        << "request:open('GET', 'https://127.0.0.1:" << https.port() << "/hello.txt')\n"
        << "request:registerScriptHandler(function() print('request ' .. request.status) done() end)\n"
        << "request:send()\n"
        << "socket = ge.WebSocket:create('wss://127.0.0.1:" << wss.port() << "/')\n"
        << "socket:registerScriptHandler(function() print('socket open') socket:close() end, 0)\n"
        << "socket:registerScriptHandler(function() done() end, 2)\n";
    test::TempDir writable;
    const std::string common = "--realtime --width 16 --height 16 --writable '" + writable.str() + "'";
    const std::string clean = "timeout 30 env -u GE_SETTINGS -u GE_RESOURCE_ROOT";
    const struct {
        const char* naming;
        std::string arguments;
        std::string environment;
    } rows[] = {
        {"--resources", common + " --resources '" + game.str() + "'", clean},
        {"the folder argument", common + " '" + game.str() + "'", clean},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.naming);
        const test::ClientRun run = test::runClient(row.arguments, row.environment);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("request 200"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("socket open"), std::string::npos) << run.output;
    }
}

// A host that is looked up is connected to at the address found, and its
// TLS peer is verified against the host's name all the same: a certificate
// for "localhost" passes for wss://localhost and not for wss://127.0.0.1.
TEST_F(WebSocketTest, ATlsPeerIsVerifiedAgainstTheHostNamed) {
    test::TempDir tls;
    ASSERT_TRUE(test::writeSelfSignedCertificate(tls.str(), "DNS:localhost"));
    test::PeerProcess secure{{"wss", tls.str() + "/cert.pem", tls.str() + "/key.pem"}};
    ASSERT_NE(secure.port(), 0);
    EngineSettings::getInstance().setString(kCaFileSetting, tls.str() + "/cert.pem");
    for (const char* host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        const std::string authority = std::string(host) + ":" + std::to_string(secure.port());
        Recorder recorder;
        WebSocket ws;
        ws.init(recorder, "wss://" + authority + "/");
        ASSERT_TRUE(recorder.waitFor(1));
        if (host == std::string("localhost")) {
            ASSERT_EQ(recorder.events[0], "open");
            EXPECT_EQ(ask(ws, recorder, "handshake?"), "text:Host: " + authority + "\nOrigin: wss://" + authority);
        } else {
            ASSERT_TRUE(recorder.waitFor(2));
            EXPECT_EQ(recorder.events, (std::vector<std::string>{"error", "close"}));
        }
    }
}

}  // namespace
