/*
 * Keeps typed values under string keys in the engine's ge::UserDefault store, choosing the setter
 * by the value's type and flushing after each change.
 */
#include "foundation/UserDefaults.h"

#include "core/UserDefault.h"

namespace platform {

UserDefaults& UserDefaults::standard() {
    static UserDefaults store;
    return store;
}

ge::Value UserDefaults::objectForKey(const std::string& key) const {
    return ge::UserDefault::getInstance()->getValueForKey(key.c_str());
}

void UserDefaults::setObject(const ge::Value& value, const std::string& key) {
    // A null is stored as the key's removal, and returning here keeps it out of the default case,
    // which would save it as text.
    if (value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    ge::UserDefault* store = ge::UserDefault::getInstance();
    switch (value.getType()) {
        case ge::Value::Type::BOOLEAN:
            store->setBoolForKey(key.c_str(), value.asBool());
            break;
        case ge::Value::Type::BYTE:
        case ge::Value::Type::INTEGER:
            // Whole: a server's 64-bit id comes back as it was stored.
            store->setInteger64ForKey(key.c_str(), value.asInt64());
            break;
        case ge::Value::Type::FLOAT:
        case ge::Value::Type::DOUBLE:
            store->setDoubleForKey(key.c_str(), value.asDouble());
            break;
        // Strings, and types without a case above, are saved as the text asString gives.
        default:
            store->setStringForKey(key.c_str(), value.asString());
            break;
    }
    store->flush();
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    ge::UserDefault* store = ge::UserDefault::getInstance();
    store->deleteValueForKey(key.c_str());
    store->flush();
}

bool UserDefaults::boolForKey(const std::string& key) const {
    ge::Value value = objectForKey(key);
    // The null test comes first, so a null value gives false and asBool is not called on it.
    return !value.isNull() && value.asBool();
}

}  // namespace platform
