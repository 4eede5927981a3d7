/*
 * Forwards controller notifications to two stored callbacks. The single instance registers itself
 * as observer under its own address, and that same address is the key for removing both
 * registrations.
 */
#include "platform-linux/GCControllerConnectionEventHandler.h"

#include "app/NotificationCenter.h"

namespace ge {

namespace {
GCControllerConnectionEventHandler* s_instance = nullptr;
}  // namespace

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance() {
    if (!s_instance) s_instance = new GCControllerConnectionEventHandler();
    return s_instance;
}

void GCControllerConnectionEventHandler::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

GCControllerConnectionEventHandler::~GCControllerConnectionEventHandler() {
    // The registered lambdas capture `this`, so they must be gone before the object is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void GCControllerConnectionEventHandler::observerConnection(Block connection, Block disconnection) {
    _connectionBlock = std::move(connection);
    _disconnectionBlock = std::move(disconnection);
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Drops the pair from an earlier call; otherwise each notification would be handled twice
    // after a second call.
    center.removeObserver(this);
    center.addObserver(this, kDidConnectNotification, [this](const platform::Notification& notification) {
        // The member is read on delivery, and an empty callback is skipped because calling an
        // empty std::function throws.
        if (_connectionBlock) _connectionBlock(notification.object);
    });
    center.addObserver(this, kDidDisconnectNotification, [this](const platform::Notification& notification) {
        if (_disconnectionBlock) _disconnectionBlock(notification.object);
    });
}

}  // namespace ge
