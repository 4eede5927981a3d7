#include "core/LoadBudget.h"

#include <mutex>

#include "core/Log.h"

namespace ge {

namespace {

thread_local LoadBudget* t_current = nullptr;

std::mutex& limitsMutex() {
    static std::mutex mutex;
    return mutex;
}

LoadBudget::Limits& sharedLimits() {
    static LoadBudget::Limits limits;
    return limits;
}

const char* const kKindNames[] = {"nodes", "armatures", "bones", "files"};

}  // namespace

LoadBudget::LoadBudget(const std::string& what) : _what(what), _limits(limits()) {}

LoadBudget::Scope::Scope(const std::string& what) {
    if (t_current) return;
    _owned = new LoadBudget(what);
    t_current = _owned;
}

LoadBudget::Scope::~Scope() {
    if (!_owned) return;
    t_current = nullptr;
    delete _owned;
}

bool LoadBudget::Scope::exceeded() const { return LoadBudget::exceeded(); }

bool LoadBudget::charge(Kind kind, size_t count) {
    LoadBudget* budget = t_current;
    if (!budget) return true;
    if (budget->_exceeded) return false;
    const size_t index = static_cast<size_t>(kind);
    const size_t limit = kind == Kind::Node       ? budget->_limits.nodes
                         : kind == Kind::Armature ? budget->_limits.armatures
                         : kind == Kind::Bone     ? budget->_limits.bones
                                                  : budget->_limits.files;
    if (count <= limit && budget->_used[index] <= limit - count) {
        budget->_used[index] += count;
        return true;
    }
    budget->_exceeded = true;
    log("load budget: %s asks for more than %zu %s; the load is refused", budget->_what.c_str(), limit,
        kKindNames[index]);
    return false;
}

bool LoadBudget::exceeded() { return t_current && t_current->_exceeded; }

LoadBudget::Limits LoadBudget::limits() {
    std::lock_guard<std::mutex> lock(limitsMutex());
    return sharedLimits();
}

void LoadBudget::setLimits(const Limits& limits) {
    std::lock_guard<std::mutex> lock(limitsMutex());
    sharedLimits() = limits;
}

}  // namespace ge
