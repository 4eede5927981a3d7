/*
 * Declares a value that holds one of seven kinds of data, chosen by a type tag, and nests through
 * maps and vectors of itself. Native code builds one with a static factory, and a reader checks
 * getType() before calling the matching getter, because the getters don't check the tag. The
 * factories and getters share names and differ only in their parameters.
 */
#pragma once
// A tagged value that native code builds to hand tables to Lua
// (LuaStack::pushLuaValueDict and friends).
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ge {

class Ref;
// Declared early because the container aliases below name LuaValue, while the class itself holds
// pointers to those containers.
class LuaValue;

using LuaValueDict = std::map<std::string, LuaValue>;
using LuaValueArray = std::vector<LuaValue>;

enum class LuaValueType { Int, Float, Boolean, String, Dict, Array, Object };

class LuaValue {
public:
    static LuaValue intValue(int value);
    static LuaValue floatValue(float value);
    static LuaValue booleanValue(bool value);
    static LuaValue stringValue(const char* value);
    static LuaValue stringValue(const std::string& value);
    static LuaValue dictValue(const LuaValueDict& dict);
    static LuaValue arrayValue(const LuaValueArray& array);
    // The object is retained while the value holds it.
    static LuaValue objectValue(Ref* object, const char* luaTypeName);

    LuaValue() = default;
    // Declaring the copy operations suppresses the implicit moves, so moving a value copies it and
    // the retain count stays balanced.
    LuaValue(const LuaValue& other);
    LuaValue& operator=(const LuaValue& other);
    ~LuaValue();

    LuaValueType getType() const { return _type; }
    int intValue() const { return _int; }
    float floatValue() const { return _float; }
    bool booleanValue() const { return _bool; }
    const std::string& stringValue() const { return _string; }
    // Call this only on a Dict value; for other types the pointer is null. The same holds for
    // arrayValue and Array.
    const LuaValueDict& dictValue() const { return *_dict; }
    const LuaValueArray& arrayValue() const { return *_array; }
    Ref* objectValue() const { return _object; }
    const std::string& getObjectTypeName() const { return _string; }

private:
    LuaValueType _type = LuaValueType::Int;
    int _int = 0;
    float _float = 0;
    bool _bool = false;
    std::string _string;  // also the object's Lua type name
    std::shared_ptr<const LuaValueDict> _dict;
    std::shared_ptr<const LuaValueArray> _array;
    Ref* _object = nullptr;
};

}  // namespace ge
