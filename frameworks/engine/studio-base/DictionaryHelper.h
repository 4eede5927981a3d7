#pragma once
// Typed reading of studio JSON documents (UI files, scenes, triggers,
// armature data): each accessor takes a value, a key and a default and
// answers the default instead of failing when the value or the member is
// absent, null or of another kind. Nothing here asserts or throws, whatever
// the document holds: a missing member, a non-object root, an index past an
// array's end and a member of the wrong kind all give the default (or the
// shared null value for the lookups that answer a value).
#include <rapidjson/document.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace studio {

class DictionaryHelper {
public:
    using Value = rapidjson::Value;

    static DictionaryHelper* getInstance();
    static void destroyInstance();

    // The member `key` of `root`; the shared null value when root is not an
    // object or has no such member.
    const Value& getSubDictionary_json(const Value& root, const char* key);
    // Element `idx` of the array member `key`; the null value when there is
    // none.
    const Value& getSubDictionary_json(const Value& root, const char* key, int idx);
    // Element `idx` of the array `root`; the null value when there is none.
    const Value& getSubDictionary_json(const Value& root, int idx);

    // The member as an int: integers as they are, other numbers truncated
    // when they fit; anything else gives the default.
    int getIntValue_json(const Value& root, const char* key, int def = 0);
    // Any number, narrowed to float.
    float getFloatValue_json(const Value& root, const char* key, float def = 0.0f);
    // True exactly when the member is the literal true; a present member of
    // any other kind (false, 1, "true") gives false; absent or null gives the
    // default.
    bool getBooleanValue_json(const Value& root, const char* key, bool def = false);
    // The member's text, in place in the document; the default (which may be
    // null) when it is absent, null or not a string.
    const char* getStringValue_json(const Value& root, const char* key, const char* def = nullptr);
    // The element count of the array member.
    int getArrayCount_json(const Value& root, const char* key, int def = 0);

    float getFloatValueFromArray_json(const Value& root, const char* arrayKey, int idx, float def = 0.0f);
    const char* getStringValueFromArray_json(const Value& root, const char* arrayKey, int idx,
                                             const char* def = nullptr);
    // Element `idx` of the array member `key` (same as the three-argument
    // getSubDictionary_json).
    const Value& getDictionaryFromArray_json(const Value& root, const char* key, int idx);
    const Value& getArrayElement_json(const Value& root, const char* key, int idx);

    // root is not null.
    bool checkObjectExist_json(const Value& root);
    // root is an object with a member `key` (of any kind, null included).
    bool checkObjectExist_json(const Value& root, const char* key);
    // root is an array with more than `index` elements.
    bool checkObjectExist_json(const Value& root, int index);

    // The value every failed lookup answers.
    static const Value& nullValue();

    // The typed readings above, of a value already found (the null value
    // for an absent member gives the default).
    static int intOf(const Value& value, int def = 0);
    static float floatOf(const Value& value, float def = 0.0f);
    static bool booleanOf(const Value& value, bool def = false);
    static const char* stringOf(const Value& value, const char* def = nullptr);

    // Finds `count` keys of one object in a single pass over its members:
    // found[i] is the first member named keys[i], as the single lookups
    // answer, or the null value (also for a root that is not an object).
    static void findMembers(const Value& object, const std::string_view* keys, size_t count, const Value** found);

    // The members a reader asks one object for, found together (a widget's
    // options are asked for twenty keys and more).
    template <size_t N>
    class Members {
    public:
        Members(const Value& object, const std::array<std::string_view, N>& keys) {
            findMembers(object, keys.data(), N, _found.data());
        }
        // The member, or the null value when absent.
        const Value& operator[](size_t index) const { return *_found[index]; }
        // The member is there (of any kind, null included).
        bool has(size_t index) const { return _found[index] != &nullValue(); }

    private:
        std::array<const Value*, N> _found;
    };

private:
    DictionaryHelper() = default;
    static DictionaryHelper* _instance;
};

}  // namespace studio
