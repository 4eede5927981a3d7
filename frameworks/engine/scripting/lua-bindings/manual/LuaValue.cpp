/*
 * Builds, copies and frees the tagged values that native code hands to Lua. Each factory starts
 * from a default value and sets the type tag plus the field that goes with it; the other fields
 * keep their defaults. Dict and array contents are copied once into a shared constant container,
 * which copies of the value then share. An object is held by reference count instead: the factory,
 * copy constructor and assignment retain it, and the destructor and assignment release it, so each
 * value accounts for one reference of its own.
 */
#include "scripting/lua-bindings/manual/LuaValue.h"

#include "core/Ref.h"

namespace ge {

LuaValue LuaValue::intValue(int value) {
    LuaValue v;
    v._type = LuaValueType::Int;
    v._int = value;
    return v;
}

LuaValue LuaValue::floatValue(float value) {
    LuaValue v;
    v._type = LuaValueType::Float;
    v._float = value;
    return v;
}

LuaValue LuaValue::booleanValue(bool value) {
    LuaValue v;
    v._type = LuaValueType::Boolean;
    v._bool = value;
    return v;
}

// Null becomes an empty string, since std::string must not be built from a null pointer.
LuaValue LuaValue::stringValue(const char* value) { return stringValue(std::string(value ? value : "")); }

LuaValue LuaValue::stringValue(const std::string& value) {
    LuaValue v;
    v._type = LuaValueType::String;
    v._string = value;
    return v;
}

LuaValue LuaValue::dictValue(const LuaValueDict& dict) {
    LuaValue v;
    v._type = LuaValueType::Dict;
    v._dict = std::make_shared<const LuaValueDict>(dict);
    return v;
}

LuaValue LuaValue::arrayValue(const LuaValueArray& array) {
    LuaValue v;
    v._type = LuaValueType::Array;
    v._array = std::make_shared<const LuaValueArray>(array);
    return v;
}

LuaValue LuaValue::objectValue(Ref* object, const char* luaTypeName) {
    LuaValue v;
    v._type = LuaValueType::Object;
    v._object = object;
    // The type name shares _string with string values, so the tag decides how that field is read.
    v._string = luaTypeName ? luaTypeName : "";
    if (object) object->retain();
    return v;
}

LuaValue::LuaValue(const LuaValue& other)
    : _type(other._type),
      _int(other._int),
      _float(other._float),
      _bool(other._bool),
      _string(other._string),
      _dict(other._dict),
      _array(other._array),
      _object(other._object) {
    if (_object) _object->retain();
}

LuaValue& LuaValue::operator=(const LuaValue& other) {
    if (this != &other) {
        // Retain comes before release: if both values hold the same object and this one has its
        // last other reference, releasing first would delete it.
        if (other._object) other._object->retain();
        if (_object) _object->release();
        _type = other._type;
        _int = other._int;
        _float = other._float;
        _bool = other._bool;
        _string = other._string;
        _dict = other._dict;
        _array = other._array;
        _object = other._object;
    }
    return *this;
}

LuaValue::~LuaValue() {
    if (_object) _object->release();
}

}  // namespace ge
