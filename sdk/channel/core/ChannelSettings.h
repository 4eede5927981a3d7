#pragma once
// The channel SDK's words shared with its server: the codec's key table and
// the signing keys. They are settings, never written in the code: the app's
// information dictionary holds them under "ChannelSDK" ("CodecKeys": 64
// characters, one key per UTF-16 unit, in order; "PageSignKey": the key of
// the signed page addresses, shared with the platform's web server;
// "ServerURL": the server's base address, ending in "/"; optionally
// "CertificateAuthorities": a PEM file of the authorities to trust instead
// of the system's; "ChannelType": the number the operations server knows
// this channel by; "TaskPageKey": the key of the signed task page, shared
// with the platform's web server; "ServiceChatURL": the address of the
// outside customer-service chat page); tests set them directly.
// They are never logged.
#include <string>

struct ChannelSettings {
    std::string codecKeys;  // 64 UTF-16 units of UTF-8 text
    std::string pageSignKey{};
    std::string serverURL{};
    std::string certificateAuthorities{};
    int channelType = 0;
    std::string taskPageKey{};
    std::string serviceChatURL{};

    // Read from the information dictionary on first use.
    static ChannelSettings current();
    static void set(const ChannelSettings& settings);
    // Forget what was set or read: the next current() reads again.
    static void reset();
};
