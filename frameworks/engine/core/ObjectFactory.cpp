#include "core/ObjectFactory.h"

#include <new>

namespace ge {

ObjectFactory* ObjectFactory::_sharedFactory = nullptr;

ObjectFactory::TInfo::TInfo(const std::string& type, Instance ins) : _className(type), _create(ins) {
    if (ObjectFactory* factory = ObjectFactory::getInstance()) factory->registerType(*this);
}

ObjectFactory::TInfo::TInfo(const std::string& type, const InstanceFunc& func)
    : _className(type), _createFunction(func) {
    if (ObjectFactory* factory = ObjectFactory::getInstance()) factory->registerType(*this);
}

ObjectFactory::TInfo::~TInfo() {
    _className.clear();
    _create = nullptr;
    _createFunction = nullptr;
}

ObjectFactory* ObjectFactory::getInstance() {
    if (!_sharedFactory) {
        _sharedFactory = new (std::nothrow) ObjectFactory();
        if (_sharedFactory) _sharedFactory->_typeMap.max_load_factor(1.0f);
    }
    return _sharedFactory;
}

void ObjectFactory::destroyInstance() {
    delete _sharedFactory;
    _sharedFactory = nullptr;
}

void ObjectFactory::registerType(const TInfo& t) { _typeMap.emplace(t._className, t); }

Ref* ObjectFactory::createObject(const std::string& name) {
    auto found = _typeMap.find(name);
    if (found == _typeMap.end()) return nullptr;
    // Plain creators are called through a copy of their pointer; a creator
    // function is copied whole (a few readers), so that one registering or
    // replacing types while it runs cannot pull it from under itself.
    if (const Instance create = found->second._create) return create();
    if (!found->second._createFunction) return nullptr;
    const InstanceFunc create = found->second._createFunction;
    return create();
}

}  // namespace ge
