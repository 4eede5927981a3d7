/*
 * Answers look-ups by name over what the map reader stored: objects are scanned in stored order,
 * properties are found by key.
 */
#include "tilemaps/TMXObjectGroup.h"

namespace ge {

ValueMap TMXObjectGroup::getObject(const std::string& objectName) const {
    for (const Value& object : _objects) {
        if (object.getType() != Value::Type::MAP) continue;
        const ValueMap& dict = object.asValueMap();
        // An entry without a "name" key is skipped, even when objectName is empty.
        auto name = dict.find("name");
        if (name != dict.end() && name->second.asString() == objectName) return dict;
    }
    return ValueMap();
}

Value TMXObjectGroup::getProperty(const std::string& propertyName) const {
    auto found = _properties.find(propertyName);
    return found != _properties.end() ? found->second : Value();
}

}  // namespace ge
