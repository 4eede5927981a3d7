#pragma once
// One object layer of a tile map: its name, pixel offset, properties and the
// objects, each a dictionary of Values filled by the map reader.
#include <string>

#include "core/Ref.h"
#include "core/Value.h"
#include "core/math/Vec2.h"

namespace ge {

class TMXObjectGroup : public Ref {
public:
    TMXObjectGroup() = default;
    ~TMXObjectGroup() override = default;

    // A copy of the first object whose "name" reads as `objectName`; an
    // empty dictionary when there is none.
    ValueMap getObject(const std::string& objectName) const;
    // A copy of the property, or an empty Value.
    Value getProperty(const std::string& propertyName) const;

    const std::string& getGroupName() const { return _groupName; }
    void setGroupName(const std::string& groupName) { _groupName = groupName; }
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }
    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueVector& getObjects() { return _objects; }
    const ValueVector& getObjects() const { return _objects; }
    void setObjects(const ValueVector& objects) { _objects = objects; }

private:
    std::string _groupName;
    Vec2 _positionOffset;
    ValueMap _properties;
    ValueVector _objects;
};

}  // namespace ge
