#include "scripting/lua-bindings/manual/CustomGUIReader.h"

#include <map>
#include <new>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/ObjectFactory.h"
#include "core/RefPtr.h"
#include "scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/LuaFunctionRef.h"
#include "studio/GUIReader.h"

extern "C" {
#include "lua.h"
}

namespace studio {
namespace {

// Every live reader, and per class name the one that creates its widgets.
// Never destroyed: nothing runs reader destructors during the exit.
std::vector<ge::RefPtr<CustomGUIReader>>& liveReaders() {
    static auto* readers = new std::vector<ge::RefPtr<CustomGUIReader>>();
    return *readers;
}
std::map<std::string, CustomGUIReader*>& creators() {
    static auto* byClass = new std::map<std::string, CustomGUIReader*>();
    return *byClass;
}

// The factory record of a class looks its reader up when called, so a
// record outlives the readers (and Lua states) that served it harmlessly.
ge::Ref* createByClass(const std::string& className) {
    auto found = creators().find(className);
    return found == creators().end() ? nullptr : found->second->createInstance();
}

// The engine object a Lua value holds: a box, or a table with the box in
// ".c_instance".
ge::Ref* refAt(lua_State* L, int index) {
    if (lua_istable(L, index)) {
        lua_getfield(L, index, ".c_instance");
        ge::Ref* object = ge::lua::toRefObject(L, -1);
        lua_pop(L, 1);
        return object;
    }
    return ge::lua::toRefObject(L, index);
}

}  // namespace

CustomGUIReader* CustomGUIReader::create(const std::string& className, int createHandler, int propertiesHandler) {
    auto* reader = new (std::nothrow) CustomGUIReader();
    if (!reader) {
        ge::lua::LuaFunctionRef dropCreate(createHandler);
        ge::lua::LuaFunctionRef dropProperties(propertiesHandler);
        return nullptr;
    }
    reader->init(className, createHandler, propertiesHandler);
    liveReaders().emplace_back(reader);
    reader->release();  // the list's reference is the one that keeps it
    // A script's release may not take it away from the readers' records.
    reader->setHeldByEngine(true);
    return reader;
}

bool CustomGUIReader::init(const std::string& className, int createHandler, int propertiesHandler) {
    _className = className;
    _createHandler = createHandler;
    _propertiesHandler = propertiesHandler;
    // The factory keeps the first record of a name; ours finds the reader by name.
    ge::ObjectFactory::TInfo record(className, [className] { return createByClass(className); });
    creators().emplace(className, this);
    if (GUIReader* guiReader = GUIReader::getInstance()) {
        guiReader->registerTypeAndCallBack(
            className, this, static_cast<GUIReader::SEL_ParseEvent>(&CustomGUIReader::applyCustomProperties));
    }
    return true;
}

CustomGUIReader::~CustomGUIReader() {
    auto found = creators().find(_className);
    if (found != creators().end() && found->second == this) creators().erase(found);
    if (GUIReader* guiReader = GUIReader::getInstance()) {
        auto object = guiReader->customReaderObjects.find(_className);
        if (object != guiReader->customReaderObjects.end() && object->second == this) {
            guiReader->customReaderObjects.erase(object);
            guiReader->customReaderCallbacks.erase(_className);
        }
    }
    // Releases the two functions (nothing once the Lua engine is gone).
    ge::lua::LuaFunctionRef dropCreate(_createHandler);
    ge::lua::LuaFunctionRef dropProperties(_propertiesHandler);
    _createHandler = 0;
    _propertiesHandler = 0;
}

ge::Ref* CustomGUIReader::createInstance() {
    ge::LuaEngine* engine = ge::lua::LuaFunctionRef::installedEngine();
    if (!engine) return nullptr;
    ge::Ref* result = nullptr;
    engine->getLuaStack()->executeFunction(_createHandler, 0, 1,
                                           [&result](lua_State* L, int) { result = refAt(L, -1); });
    return result;
}

void CustomGUIReader::applyCustomProperties(const std::string& classType, ge::Ref* widget,
                                            const rapidjson::Value& customOptions) {
    if (_propertiesHandler == 0) return;
    ge::LuaEngine* engine = ge::lua::LuaFunctionRef::installedEngine();
    if (!engine) return;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    customOptions.Accept(writer);
    ge::LuaStack* stack = engine->getLuaStack();
    stack->pushString(classType.data(), static_cast<int>(classType.size()));
    stack->pushObject(widget, getLuaTypeName(widget, "ge.Ref"));
    stack->pushString(buffer.GetString(), static_cast<int>(buffer.GetSize()));
    stack->executeFunctionByHandler(_propertiesHandler, 3);
}

void CustomGUIReader::releaseAll() {
    // Moved out first: a destructor must not see the list change under it.
    std::vector<ge::RefPtr<CustomGUIReader>> readers;
    readers.swap(liveReaders());
    for (auto& reader : readers) reader->setHeldByEngine(false);
    readers.clear();
}

}  // namespace studio
