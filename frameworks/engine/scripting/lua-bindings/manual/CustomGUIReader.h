#pragma once
// A widget class written in Lua for the UI file readers: a script names the
// class and gives a function that creates its widgets and one that applies
// the class's custom properties (as compact JSON text). Readers belong to
// the Lua state that made them: scripts cannot release them, and they are
// withdrawn when that state closes. Main thread only.
#include <string>

#include <rapidjson/document.h>

#include "core/Ref.h"

namespace studio {

class CustomGUIReader : public ge::Ref {
public:
    // A reader serving `className` with the two function references (0:
    // none); it takes them over. The first reader of a class creates its
    // widgets; the latest one receives their custom properties.
    static CustomGUIReader* create(const std::string& className, int createHandler, int propertiesHandler);
    ~CustomGUIReader() override;

    // The factory's creator: the widget the create function returns, or null.
    ge::Ref* createInstance();
    // The UI reader's per-class step: calls the properties function with the
    // class name, the widget and the options as compact JSON.
    void applyCustomProperties(const std::string& classType, ge::Ref* widget, const rapidjson::Value& customOptions);

    const std::string& getClassName() const { return _className; }

    // Withdraws every reader (the Lua state that holds their functions closes).
    static void releaseAll();

private:
    CustomGUIReader() = default;
    bool init(const std::string& className, int createHandler, int propertiesHandler);

    std::string _className;
    int _createHandler = 0;
    int _propertiesHandler = 0;
};

}  // namespace studio
