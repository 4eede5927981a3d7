#pragma once
// The operations SDK's configuration: the server's base address and the
// words both sides share (the envelope's salt, the SDK's app key and the
// signing constant). They are settings, never written in the code: the app's
// information dictionary holds them under "OperationsSDK" ("ServerURL",
// "SaltWord", "AppKey", "SigningKey"; the store's receipt-verification
// service under "StoreVerifyURL" and, for receipts of the store's test
// environment, "StoreSandboxVerifyURL"); tests set them directly. They are
// never logged.
#include <string>

struct SdkSettings {
    std::string serverURL;   // scheme and host, no trailing "/"
    std::string saltWord;    // eight lower-case letters
    std::string appKey;      // 32 letters and digits
    std::string signingKey;  // 44 characters of the base64 alphabet
    // Scheme and host of the receipt-verification service ("/verifyReceipt"
    // is appended), for the store's live and test environments.
    std::string storeVerifyURL{};
    std::string storeSandboxVerifyURL{};

    // Read from the information dictionary on first use.
    static const SdkSettings& current();
    static void set(const SdkSettings& settings);
    // Forget what was set or read: the next current() reads again.
    static void reset();
};

// The SDK's clock: whole seconds since 1970. Tests move it.
struct SdkClock {
    static long long nowSeconds();
    // A fixed time, or -1 for the system clock again.
    static void setNowForTesting(long long seconds);
};
