#pragma once
// The older interface's dictionary of engine objects under string or integer
// keys. The key kind is fixed by the first insertion; calls with the other
// kind are refused with a log line. Keys are stored whole.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/Clonable.h"
#include "core/Ref.h"

namespace ge {

class __Dictionary : public Ref, public Clonable {
public:
    enum class KeyKind { UNSET = 0, STRING = 1, INTEGER = 2 };

    static __Dictionary* create();

    __Dictionary() = default;
    ~__Dictionary() override;

    void setObject(Ref* object, const std::string& key);
    void setObject(Ref* object, intptr_t key);
    Ref* objectForKey(const std::string& key) const;
    Ref* objectForKey(intptr_t key) const;
    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    void removeAllObjects();

    unsigned int count() const;
    KeyKind getKeyKind() const { return _keyKind; }

    __Dictionary* clone() const override;

private:
    bool acceptsKind(KeyKind kind, const char* operation);

    KeyKind _keyKind = KeyKind::UNSET;
    std::unordered_map<std::string, Ref*> _stringEntries;
    std::unordered_map<intptr_t, Ref*> _intEntries;
};

}  // namespace ge
