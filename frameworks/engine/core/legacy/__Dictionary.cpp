/*
 * Maps string or integer keys to reference-counted objects, holding one reference for each entry.
 * The first setObject with a non-null object fixes the key kind; from then on keys of the other
 * kind are refused, so only one of the two maps fills. Lookups and removals check the kind too but
 * do not set it. setEntry and removeEntry do the reference counting for both maps.
 */
#include "core/legacy/__Dictionary.h"

#include "core/Log.h"

namespace ge {

namespace {

template <typename Key>
void setEntry(std::unordered_map<Key, Ref*>& entries, Ref* object, const Key& key) {
    auto found = entries.find(key);
    if (found != entries.end()) {
        if (found->second == object) return;
        // Retained before the release, since the old object may hold the last reference to the new
        // one.
        object->retain();
        found->second->release();
        found->second = object;
        return;
    }
    object->retain();
    entries.emplace(key, object);
}

template <typename Key>
void removeEntry(std::unordered_map<Key, Ref*>& entries, const Key& key) {
    auto found = entries.find(key);
    if (found == entries.end()) return;
    Ref* object = found->second;
    // The entry leaves the map before the release, because that may end the object and run code
    // that comes back to this dictionary.
    entries.erase(found);
    object->release();
}

}  // namespace

__Dictionary* __Dictionary::create() {
    return createWith<__Dictionary>();
}

__Dictionary::~__Dictionary() { removeAllObjects(); }

bool __Dictionary::acceptsKind(KeyKind kind, const char* operation) {
    if (_keyKind == KeyKind::UNSET) _keyKind = kind;
    if (_keyKind == kind) return true;
    log("ge: __Dictionary::%s: the dictionary has keys of the other kind", operation);
    return false;
}

void __Dictionary::setObject(Ref* object, const std::string& key) {
    // Null is tested first, so a null object does not fix the key kind.
    if (!object || !acceptsKind(KeyKind::STRING, "setObject")) return;
    setEntry(_stringEntries, object, key);
}

void __Dictionary::setObject(Ref* object, intptr_t key) {
    if (!object || !acceptsKind(KeyKind::INTEGER, "setObject")) return;
    setEntry(_intEntries, object, key);
}

Ref* __Dictionary::objectForKey(const std::string& key) const {
    if (_keyKind != KeyKind::STRING) return nullptr;
    auto found = _stringEntries.find(key);
    return found == _stringEntries.end() ? nullptr : found->second;
}

Ref* __Dictionary::objectForKey(intptr_t key) const {
    if (_keyKind != KeyKind::INTEGER) return nullptr;
    auto found = _intEntries.find(key);
    return found == _intEntries.end() ? nullptr : found->second;
}

void __Dictionary::removeObjectForKey(const std::string& key) {
    if (_keyKind == KeyKind::STRING) removeEntry(_stringEntries, key);
}

void __Dictionary::removeObjectForKey(intptr_t key) {
    if (_keyKind == KeyKind::INTEGER) removeEntry(_intEntries, key);
}

void __Dictionary::removeAllObjects() {
    // The entries move to local maps first, so the dictionary is already empty while the objects
    // are released. clear() is needed because a moved-from map has no guaranteed content. _keyKind
    // stays as it was.
    auto strings = std::move(_stringEntries);
    auto ints = std::move(_intEntries);
    _stringEntries.clear();
    _intEntries.clear();
    for (auto& entry : strings) entry.second->release();
    for (auto& entry : ints) entry.second->release();
}

unsigned int __Dictionary::count() const {
    return static_cast<unsigned int>(_stringEntries.size() + _intEntries.size());
}

__Dictionary* __Dictionary::clone() const {
    __Dictionary* copy = create();
    // Set directly because the entries below bypass acceptsKind; the copy of an emptied dictionary
    // still refuses the other kind.
    copy->_keyKind = _keyKind;
    auto cloneOf = [](Ref* object) -> Ref* {
        auto* clonable = dynamic_cast<Clonable*>(object);
        return clonable ? dynamic_cast<Ref*>(clonable->clone()) : nullptr;
    };
    for (const auto& [key, object] : _stringEntries) {
        if (Ref* cloned = cloneOf(object)) setEntry(copy->_stringEntries, cloned, key);
    }
    for (const auto& [key, object] : _intEntries) {
        if (Ref* cloned = cloneOf(object)) setEntry(copy->_intEntries, cloned, key);
    }
    return copy;
}

}  // namespace ge
