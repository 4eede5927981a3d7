#pragma once
// Creates engine objects from the class names written in exported UI, scene
// and node files. Widget, reader and component classes register a creator
// under their name at start-up; the readers then create objects by name.
#include <functional>
#include <string>
#include <unordered_map>

namespace ge {

class Ref;

class ObjectFactory {
public:
    using Instance = Ref* (*)();
    using InstanceFunc = std::function<Ref*()>;

    // One registered class. Constructing a record with a name and a creator
    // registers it at once, so a module-lifetime record registers its class.
    struct TInfo {
        TInfo() = default;
        TInfo(const std::string& type, Instance ins);
        TInfo(const std::string& type, const InstanceFunc& func);
        TInfo(const TInfo& other) = default;
        TInfo& operator=(const TInfo& other) = default;
        ~TInfo();

        std::string _className;
        Instance _create = nullptr;
        InstanceFunc _createFunction;
    };

    static ObjectFactory* getInstance();
    static void destroyInstance();
    virtual ~ObjectFactory() = default;

    // The first registration of a name wins; later ones are dropped.
    void registerType(const TInfo& t);
    // What the creator returns; null for an unknown name or a record
    // without a creator.
    Ref* createObject(const std::string& name);

private:
    ObjectFactory() = default;

    std::unordered_map<std::string, TInfo> _typeMap;
    static ObjectFactory* _sharedFactory;
};

}  // namespace ge
