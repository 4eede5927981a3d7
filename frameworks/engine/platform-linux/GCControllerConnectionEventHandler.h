#pragma once
// Hands each game controller that connects or disconnects to a callback,
// from the controller notifications of the notification centre. Only
// observed: game controllers produce no engine events.
#include <functional>

namespace ge {

class GCControllerConnectionEventHandler {
public:
    // Names of the notifications; their object is the controller.
    static constexpr const char* kDidConnectNotification = "GCControllerDidConnectNotification";
    static constexpr const char* kDidDisconnectNotification = "GCControllerDidDisconnectNotification";

    using Block = std::function<void(const void* controller)>;

    static GCControllerConnectionEventHandler* getInstance();
    static void destroyInstance();

    // Keeps both callbacks and observes both notifications from any sender.
    void observerConnection(Block connection, Block disconnection);

    GCControllerConnectionEventHandler(const GCControllerConnectionEventHandler&) = delete;
    GCControllerConnectionEventHandler& operator=(const GCControllerConnectionEventHandler&) = delete;

private:
    GCControllerConnectionEventHandler() = default;
    ~GCControllerConnectionEventHandler();

    Block _connectionBlock;
    Block _disconnectionBlock;
};

}  // namespace ge
