#pragma once
// The entry point that turns a studio UI file (JSON, or the binary studio
// document) into a tree of widgets. It picks the document reader by the
// file's "version" and keeps what the readers share across one load: the
// folder of the file (local texture paths are relative to it), the design
// sizes of the files read, the editor's class names mapped to widget and
// reader classes, and the registries of scripted custom widget readers.
#include <map>
#include <string>

#include <rapidjson/document.h>

#include "core/Ref.h"
#include "core/Value.h"
#include "core/math/Geometry.h"

namespace ge::ui {
class Widget;
}

namespace studio {

class WidgetReaderProtocol;

class GUIReader : public ge::Ref {
public:
    // A custom widget class's property callback: (class name, widget, the
    // parsed "customProperty" document).
    using SEL_ParseEvent = void (ge::Ref::*)(const std::string&, ge::Ref*, const rapidjson::Value&);

    static GUIReader* getInstance();
    static void destroyInstance();
    ~GUIReader() override = default;

    // Null when nothing could be built; the widget is autoreleased.
    ge::ui::Widget* widgetFromJsonFile(const char* fileName);
    ge::ui::Widget* widgetFromBinaryFile(const char* fileName);

    // "a.b.c.d" as a * 1000 + b * 100 + c * 10 + d; 0 for texts shorter than
    // seven characters.
    int getVersionInteger(const char* version);

    void setFilePath(const std::string& path) { _filePath = path; }
    const std::string& getFilePath() const { return _filePath; }

    void rememberFileDesignSize(const char* fileName, const ge::Size& size);
    // The remembered design size of a file; (0, 0) when none.
    ge::Size getFileDesignSize(const char* fileName) const;

    static std::string widgetClassNameFor(const std::string& editorClassName);
    static std::string readerClassNameFor(const std::string& editorClassName);
    static std::string readerClassNameForWidget(ge::ui::Widget* widget);
    ge::ui::Widget* createWidgetByClassName(const std::string& editorClassName);
    WidgetReaderProtocol* createReaderByClassName(const std::string& readerClassName);

    // A custom class's reader object (not retained) and callback.
    void registerTypeAndCallBack(const std::string& className, ge::Ref* object, SEL_ParseEvent callback);

    // Calls the class's registered callback, if any, with its reader object.
    void applyCustomProperties(const std::string& className, ge::ui::Widget* widget,
                               const rapidjson::Value& customOptions);

    std::map<std::string, SEL_ParseEvent> customReaderCallbacks;
    std::map<std::string, ge::Ref*> customReaderObjects;

private:
    // The loads themselves, inside the public calls' load budget.
    ge::ui::Widget* readJsonFile(const char* fileName);
    ge::ui::Widget* readBinaryFile(const char* fileName);
    GUIReader();

    std::string _filePath;
    ge::ValueMap _fileDesignSizes;
    static GUIReader* _instance;
};

// Registers the widget readers with the object factory (a name already
// registered keeps its first creator); GUIReader does it when made.
void registerWidgetReaderTypes();

}  // namespace studio
