#pragma once
// A WebSocket delegate that records every call, in order: "open",
// "text:<payload>", "binary:<byte>,<byte>,...,", "error", "close".
#include <cstdint>
#include <string>
#include <vector>

#include "NetworkTestSupport.h"
#include "network/WebSocket.h"

namespace ge::test {

class SocketRecorder : public network::WebSocket::Delegate {
public:
    void onOpen(network::WebSocket*) override { events.push_back("open"); }
    void onMessage(network::WebSocket*, const network::WebSocket::Data& data) override {
        if (data.isBinary) {
            std::string bytes;
            for (int64_t i = 0; i < data.len; ++i) {
                bytes += std::to_string(static_cast<unsigned char>(data.bytes[i])) + ",";
            }
            events.push_back("binary:" + bytes);
        } else {
            terminated = terminated && data.bytes[data.len] == '\0';
            events.push_back("text:" + std::string(data.bytes, data.len));
        }
    }
    void onClose(network::WebSocket*) override { events.push_back("close"); }
    void onError(network::WebSocket*, const network::WebSocket::ErrorCode& code) override {
        events.push_back(code == network::WebSocket::ErrorCode::CONNECT_FAILED ? "error" : "other error");
    }
    // Steps the main loop until `count` calls were recorded.
    bool waitFor(size_t count, double seconds = 10) {
        return pumpUntil([&] { return events.size() >= count; }, seconds);
    }
    // Sends a text and waits for the event that follows it.
    std::string ask(network::WebSocket& ws, const std::string& text) {
        const size_t before = events.size();
        ws.send(text);
        if (!waitFor(before + 1)) return "(no answer)";
        return events[before];
    }

    std::vector<std::string> events;
    bool terminated = true;  // every text message had its zero byte
};

}  // namespace ge::test
