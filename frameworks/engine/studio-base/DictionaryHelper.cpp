/*
 * Reads rapidjson values with a default for whatever is absent or of the wrong kind. Lookups go
 * through small helpers that answer a pointer or null; typed getters convert what was found with
 * intOf, floatOf and their siblings, while lookups that return a reference fall back to one shared
 * null value. The address of that value also marks "not found" in findMembers, so it must remain a
 * single object. The singleton holds no data, and results point into the caller's document.
 */
#include "studio-base/DictionaryHelper.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

namespace studio {

DictionaryHelper* DictionaryHelper::_instance = nullptr;

namespace {

using Value = rapidjson::Value;

// The member, or null when root is not an object or lacks it.
const Value* member(const Value& root, const char* key) {
    if (!key || !root.IsObject()) return nullptr;
    // FindMember answers the first member of that name, so among duplicates the earliest counts;
    // findMembers keeps the same rule.
    auto found = root.FindMember(key);
    return found == root.MemberEnd() ? nullptr : &found->value;
}

// A member that is there and not null.
const Value* present(const Value& root, const char* key) {
    const Value* value = member(root, key);
    return value && !value->IsNull() ? value : nullptr;
}

const Value* element(const Value& array, int idx) {
    if (!array.IsArray() || idx < 0 || static_cast<rapidjson::SizeType>(idx) >= array.Size()) return nullptr;
    return &array[static_cast<rapidjson::SizeType>(idx)];
}

}  // namespace

const Value& DictionaryHelper::nullValue() {
    // Built on first use and kept until the program ends, so references to it outlive
    // destroyInstance.
    static const Value kNull;
    return kNull;
}

DictionaryHelper* DictionaryHelper::getInstance() {
    // Answers null when memory runs out, and makes a new instance after destroyInstance.
    if (!_instance) _instance = new (std::nothrow) DictionaryHelper();
    return _instance;
}

void DictionaryHelper::destroyInstance() {
    delete _instance;
    _instance = nullptr;
}

// A member that is there but null is returned itself, not as the shared value. Both read as null;
// checkObjectExist_json with a key tells them apart.
const Value& DictionaryHelper::getSubDictionary_json(const Value& root, const char* key) {
    const Value* value = member(root, key);
    return value ? *value : nullValue();
}

const Value& DictionaryHelper::getSubDictionary_json(const Value& root, const char* key, int idx) {
    const Value* array = member(root, key);
    const Value* value = array ? element(*array, idx) : nullptr;
    return value ? *value : nullValue();
}

const Value& DictionaryHelper::getSubDictionary_json(const Value& root, int idx) {
    const Value* value = element(root, idx);
    return value ? *value : nullValue();
}

int DictionaryHelper::intOf(const Value& value, int def) {
    if (value.IsInt()) return value.GetInt();
    if (value.IsNumber()) {
        const double number = value.GetDouble();
        // Comparing with one past each end before truncating keeps the cast defined: 2147483647.9
        // gives 2147483647, while 2147483648 gives the default.
        if (std::isfinite(number) && number > double(std::numeric_limits<int>::min()) - 1.0 &&
            number < double(std::numeric_limits<int>::max()) + 1.0) {
            return static_cast<int>(number);
        }
    }
    return def;
}

float DictionaryHelper::floatOf(const Value& value, float def) {
    return value.IsNumber() ? static_cast<float>(value.GetDouble()) : def;
}

// The null case matters for values taken from findMembers or a lookup, where null stands for
// absent; getBooleanValue_json has already dropped nulls through present.
bool DictionaryHelper::booleanOf(const Value& value, bool def) { return value.IsNull() ? def : value.IsTrue(); }

// The pointer belongs to the document and holds while the value is neither changed nor freed.
const char* DictionaryHelper::stringOf(const Value& value, const char* def) {
    return value.IsString() ? value.GetString() : def;
}

void DictionaryHelper::findMembers(const Value& object, const std::string_view* keys, size_t count,
                                   const Value** found) {
    // The slots are filled first, so they hold valid pointers on the early return too.
    const Value* const null = &nullValue();
    for (size_t i = 0; i < count; ++i) found[i] = null;
    if (!object.IsObject()) return;
    // The keys of each length, as bits: a member is compared only with the
    // keys as long as its name (one or two of a reader's twenty).
    constexpr size_t kLengths = 32;
    uint32_t byLength[kLengths] = {};
    // One bit per key leaves room for 32 keys, and lengths 0 to 31 have a slot. More keys, or a
    // longer key, switch to a plain scan over the keys.
    bool indexed = count <= 32;
    for (size_t i = 0; indexed && i < count; ++i) {
        if (keys[i].size() >= kLengths) {
            indexed = false;
        } else {
            // For the keys "x", "width" and "y", byLength[1] becomes 5 (bits 0 and 2) and
            // byLength[5] becomes 2 (bit 1).
            byLength[keys[i].size()] |= uint32_t(1) << i;
        }
    }
    // Counts the keys still without a member, so the pass can end before the last member.
    size_t missing = count;
    for (auto member = object.MemberBegin(); member != object.MemberEnd() && missing > 0; ++member) {
        if (!member->name.IsString()) continue;
        const std::string_view name(member->name.GetString(), member->name.GetStringLength());
        uint32_t candidates = 0;
        if (indexed) {
            // The index exists only when the keys are shorter than 32, so a name this long matches
            // none of them.
            if (name.size() >= kLengths) continue;
            candidates = byLength[name.size()];
        }
        for (size_t i = 0; indexed ? candidates != 0 : i < count; ++i) {
            if (indexed) {
                // Takes the lowest set bit as the key number and then clears it, overriding the
                // loop's ++i. With candidates 5, key 0 is tried first; 4 remains and gives key 2.
                i = static_cast<size_t>(__builtin_ctz(candidates));
                candidates &= candidates - 1;
            }
            // The first letter rules out most keys of the same length.
            const std::string_view key = keys[i];
            if (key.size() != name.size() || (!key.empty() && key[0] != name[0])) continue;
            if (key == name) {
                // A later member of the same name is not the one a lookup finds.
                if (found[i] == null) {
                    // The test above compares addresses, not contents, so a member that is null in
                    // the document still counts as found.
                    found[i] = &member->value;
                    --missing;
                }
                // The search stops at the first equal key, so the keys passed in have to differ
                // from one another.
                break;
            }
        }
    }
}

int DictionaryHelper::getIntValue_json(const Value& root, const char* key, int def) {
    const Value* value = present(root, key);
    return value ? intOf(*value, def) : def;
}

float DictionaryHelper::getFloatValue_json(const Value& root, const char* key, float def) {
    const Value* value = present(root, key);
    return value ? floatOf(*value, def) : def;
}

bool DictionaryHelper::getBooleanValue_json(const Value& root, const char* key, bool def) {
    const Value* value = present(root, key);
    return value ? booleanOf(*value, def) : def;
}

const char* DictionaryHelper::getStringValue_json(const Value& root, const char* key, const char* def) {
    const Value* value = present(root, key);
    return value ? stringOf(*value, def) : def;
}

int DictionaryHelper::getArrayCount_json(const Value& root, const char* key, int def) {
    const Value* value = present(root, key);
    if (!value || !value->IsArray()) return def;
    const auto size = value->Size();
    // The size is unsigned; past 2147483647 it would not fit an int, and the default is given.
    return size > static_cast<rapidjson::SizeType>(std::numeric_limits<int>::max()) ? def : static_cast<int>(size);
}

float DictionaryHelper::getFloatValueFromArray_json(const Value& root, const char* arrayKey, int idx, float def) {
    const Value* array = present(root, arrayKey);
    const Value* value = array ? element(*array, idx) : nullptr;
    return value && value->IsNumber() ? static_cast<float>(value->GetDouble()) : def;
}

const char* DictionaryHelper::getStringValueFromArray_json(const Value& root, const char* arrayKey, int idx,
                                                           const char* def) {
    const Value* array = present(root, arrayKey);
    const Value* value = array ? element(*array, idx) : nullptr;
    return value && value->IsString() ? value->GetString() : def;
}

const Value& DictionaryHelper::getDictionaryFromArray_json(const Value& root, const char* key, int idx) {
    return getSubDictionary_json(root, key, idx);
}

const Value& DictionaryHelper::getArrayElement_json(const Value& root, const char* key, int idx) {
    return getSubDictionary_json(root, key, idx);
}

// Pairs with getSubDictionary_json: a failed lookup answers the null value and gives false here,
// and so does a member that is null in the document.
bool DictionaryHelper::checkObjectExist_json(const Value& root) { return !root.IsNull(); }

bool DictionaryHelper::checkObjectExist_json(const Value& root, const char* key) {
    return member(root, key) != nullptr;
}

bool DictionaryHelper::checkObjectExist_json(const Value& root, int index) { return element(root, index) != nullptr; }

}  // namespace studio
