/*
 * Loads run in layers: the public widgetFrom calls open a script-call scope and a load budget, the
 * private read calls choose and run a properties reader, and the tree is handed back only if it
 * fits the budget. Creating the singleton fills the object factory with widget and reader
 * creators, which createWidgetByClassName and createReaderByClassName later look up by name. The
 * folder of the current file sits in _filePath, set before parsing and overwritten by the next
 * load. Custom classes are served through two maps keyed by class name, one for objects and one
 * for callbacks.
 */
#include "studio/GUIReader.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/NamedFile.h"
#include "core/LoadBudget.h"
#include "scene/DrawnTree.h"
#include "core/FileUtils.h"
#include "core/JsonReader.h"
#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "core/SingletonCalls.h"
#include "studio/ButtonReader.h"
#include "studio/CheckBoxReader.h"
#include "studio/ImageViewReader.h"
#include "studio/LayoutReader.h"
#include "studio/ListViewReader.h"
#include "studio/LoadingBarReader.h"
#include "studio/PageViewReader.h"
#include "studio/ScrollViewReader.h"
#include "studio/SliderReader.h"
#include "studio/TextAtlasReader.h"
#include "studio/TextBMFontReader.h"
#include "studio/TextFieldReader.h"
#include "studio/TextReader.h"
#include "studio/WidgetPropertiesReader.h"
#include "studio/WidgetReader.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-base/EditorClassNames.h"
#include "studio-base/StudioLoader.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextField.h"

namespace studio {

using ge::ObjectFactory;
using ge::ui::Widget;

// Made on the first getInstance call and null again after destroyInstance, so a later getInstance
// builds a fresh reader with empty registries and no remembered sizes.
GUIReader* GUIReader::_instance = nullptr;

namespace {
// The reader's calls that run scripts (custom widgets' create and property
// functions): a script's destroy during one waits for the outermost.
ge::SingletonCalls s_calls(&GUIReader::destroyInstance);
}  // namespace

namespace {

// The folder part of a file name, with its trailing '/': what the files the
// UI file names are relative to.
std::string folderOf(const char* fileName) { return ge::documentFolder(fileName ? fileName : ""); }

}  // namespace

// The names registered here must match the texts that readerClassNameFor and
// readerClassNameForWidget produce, since createReaderByClassName finds a reader by that text
// alone. Without a factory nothing is registered.
void registerWidgetReaderTypes() {
    ObjectFactory* factory = ObjectFactory::getInstance();
    if (!factory) return;
    factory->registerType(ObjectFactory::TInfo("WidgetReader", &WidgetReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("LayoutReader", &LayoutReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("LoadingBarReader", &LoadingBarReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ImageViewReader", &ImageViewReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ButtonReader", &ButtonReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("CheckBoxReader", &CheckBoxReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("SliderReader", &SliderReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ScrollViewReader", &ScrollViewReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("ListViewReader", &ListViewReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("PageViewReader", &PageViewReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("TextReader", &TextReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("TextAtlasReader", &TextAtlasReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("TextBMFontReader", &TextBMFontReader::createInstance));
    factory->registerType(ObjectFactory::TInfo("TextFieldReader", &TextFieldReader::createInstance));
}

GUIReader::GUIReader() {
    registerWidgetReaderTypes();
    ObjectFactory* factory = ObjectFactory::getInstance();
    if (!factory) return;
    using namespace ge::ui;
    // createWidgetByClassName asks the factory for these names after mapping the editor's class
    // name, so a widget class missing from both this list and the factory cannot be created from a
    // file.
    const std::pair<const char*, ObjectFactory::Instance> widgets[] = {
        {"Button", &Button::createInstance},         {"CheckBox", &CheckBox::createInstance},
        {"ImageView", &ImageView::createInstance},   {"Text", &Text::createInstance},
        {"TextAtlas", &TextAtlas::createInstance},   {"TextBMFont", &TextBMFont::createInstance},
        {"LoadingBar", &LoadingBar::createInstance}, {"Slider", &Slider::createInstance},
        {"TextField", &TextField::createInstance},   {"Layout", &Layout::createInstance},
        {"ListView", &ListView::createInstance},     {"PageView", &PageView::createInstance},
        {"ScrollView", &ScrollView::createInstance}, {"Widget", &Widget::createInstance},
    };
    for (const auto& [name, creator] : widgets) factory->registerType(ObjectFactory::TInfo(name, creator));
}

// The allocation does not throw, so callers can get null when memory runs out.
GUIReader* GUIReader::getInstance() {
    if (!_instance) _instance = new (std::nothrow) GUIReader();
    return _instance;
}

// When the destroy is deferred, the instance stays in place and usable, because a load or custom
// callback further up the stack is still working with its members.
void GUIReader::destroyInstance() {
    if (s_calls.deferDestroy()) return;
    delete _instance;
    _instance = nullptr;
}

int GUIReader::getVersionInteger(const char* version) {
    if (!version) return 0;
    std::string rest = version;
    if (rest.size() < 7) return 0;
    long long parts[4] = {0, 0, 0, 0};
    for (long long& part : parts) {
        const size_t dot = rest.find('.');
        const std::string text = rest.substr(0, dot);
        part = std::atoi(text.c_str());
        if (dot != std::string::npos) {
            rest = rest.substr(dot + 1);
        } else if (!rest.empty()) {
            // After the last dot the remaining text loses one character per round and is parsed
            // again for the next part. "1.10.25" therefore gives parts 1, 10, 25 and 2, which sum
            // to 1000 + 1000 + 250 + 2 = 2252.
            rest.pop_back();
        }
    }
    // Parts are at most ten digits (atoi's int), so the sum fits 64 bits;
    // it is then kept within an int.
    const long long value = parts[0] * 1000 + parts[1] * 100 + parts[2] * 10 + parts[3];
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// One map holds both measures, keyed by the file name with "width" or "height" appended: "a.json"
// is stored under "a.jsonwidth" and "a.jsonheight". getFileDesignSize must build its keys the same
// way. A second call for the same name replaces the first size, and a null name counts as the
// empty one.
void GUIReader::rememberFileDesignSize(const char* fileName, const ge::Size& size) {
    const std::string name = fileName ? fileName : "";
    _fileDesignSizes[name + "width"] = ge::Value(size.width);
    _fileDesignSizes[name + "height"] = ge::Value(size.height);
}

ge::Size GUIReader::getFileDesignSize(const char* fileName) const {
    const std::string name = fileName ? fileName : "";
    auto width = _fileDesignSizes.find(name + "width");
    auto height = _fileDesignSizes.find(name + "height");
    if (width == _fileDesignSizes.end() || height == _fileDesignSizes.end()) return ge::Size::ZERO;
    return ge::Size(width->second.asFloat(), height->second.asFloat());
}

std::string GUIReader::widgetClassNameFor(const std::string& name) { return widgetClassOfEditorClass(name); }

std::string GUIReader::readerClassNameFor(const std::string& name) { return widgetClassNameFor(name) + "Reader"; }

// The first cast that succeeds decides, so a class that derives from another one in this chain
// must be tested before it; otherwise the base's reader would be chosen. A widget matching none of
// them gets the plain "WidgetReader", while null gives an empty name.
std::string GUIReader::readerClassNameForWidget(Widget* widget) {
    using namespace ge::ui;
    if (!widget) return "";
    if (dynamic_cast<Button*>(widget)) return "ButtonReader";
    if (dynamic_cast<CheckBox*>(widget)) return "CheckBoxReader";
    if (dynamic_cast<ImageView*>(widget)) return "ImageViewReader";
    if (dynamic_cast<TextAtlas*>(widget)) return "TextAtlasReader";
    if (dynamic_cast<TextBMFont*>(widget)) return "TextBMFontReader";
    if (dynamic_cast<Text*>(widget)) return "TextReader";
    if (dynamic_cast<LoadingBar*>(widget)) return "LoadingBarReader";
    if (dynamic_cast<Slider*>(widget)) return "SliderReader";
    if (dynamic_cast<TextField*>(widget)) return "TextFieldReader";
    if (dynamic_cast<ListView*>(widget)) return "ListViewReader";
    if (dynamic_cast<PageView*>(widget)) return "PageViewReader";
    if (dynamic_cast<ScrollView*>(widget)) return "ScrollViewReader";
    if (dynamic_cast<Layout*>(widget)) return "LayoutReader";
    return "WidgetReader";
}

Widget* GUIReader::createWidgetByClassName(const std::string& name) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    if (!factory) return nullptr;
    // Creators answer autoreleased objects (or singletons): one that is not a
    // widget is simply not used.
    return dynamic_cast<Widget*>(factory->createObject(widgetClassNameFor(name)));
}

// Takes the reader's class name as it is, without the editor-name mapping that
// createWidgetByClassName applies. The result is null if the created object is not a reader.
WidgetReaderProtocol* GUIReader::createReaderByClassName(const std::string& name) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    return factory ? dynamic_cast<WidgetReaderProtocol*>(factory->createObject(name)) : nullptr;
}

// Registering a class again replaces both its object and its callback. As the map keeps a bare
// pointer, the object has to stay alive for as long as applyCustomProperties may be called for
// that class.
void GUIReader::registerTypeAndCallBack(const std::string& className, ge::Ref* object, SEL_ParseEvent callback) {
    customReaderObjects[className] = object;
    customReaderCallbacks[className] = callback;
}

void GUIReader::applyCustomProperties(const std::string& className, Widget* widget,
                                      const rapidjson::Value& customOptions) {
    ge::SingletonCalls::Scope call(s_calls);
    auto object = customReaderObjects.find(className);
    auto callback = customReaderCallbacks.find(className);
    // The two maps are public and can be filled separately, so an entry has to exist in both, and
    // neither pointer may be null, before the member call is made. Otherwise the widget is left as
    // it is.
    if (object == customReaderObjects.end() || callback == customReaderCallbacks.end()) return;
    if (object->second && callback->second) (object->second->*(callback->second))(className, widget, customOptions);
}

Widget* GUIReader::widgetFromJsonFile(const char* fileName) {
    // Declared before the budget so that it ends after it: scopes close in reverse order, and a
    // destroy held back during the load must not run while the load still uses this reader.
    ge::SingletonCalls::Scope call(s_calls);
    ge::LoadBudget::Scope budget(fileName ? fileName : "");
    Widget* root = readJsonFile(fileName);
    // A tree that does not fit is dropped by returning null; the caller cannot tell this from a
    // file that failed to read.
    return ge::loadedTreeFits(budget, root) ? root : nullptr;
}

Widget* GUIReader::readJsonFile(const char* fileName) {
    // Set before anything is parsed, because the properties readers resolve local paths against
    // this folder while they build the tree. It stays set after the load, even a failed one.
    _filePath = folderOf(fileName);
    ge::FileUtils* files = ge::FileUtils::getInstance();
    // Read in place: `text` outlives the document.
    std::string text = files && fileName ? files->getStringFromFile(fileName) : std::string();
    rapidjson::Document document;
    std::string error;
    if (!ge::json::parseDocumentInPlace(text, &document, &error)) {
        // The file reader named a file it could not read; the scope names this one.
        ge::LoadBudget::refuse("studio: the UI file does not parse: %s", error.c_str());
        return nullptr;
    }
    const char* version = DictionaryHelper::getInstance()->getStringValue_json(document, "version", nullptr);
    if (!version || getVersionInteger(version) <= 249) {
        WidgetPropertiesReader0250 reader;
        return reader.createTreeFromJson(document, _filePath.c_str(), fileName);
    }
    WidgetPropertiesReader0300 reader;
    return reader.createTreeFromJson(document, _filePath.c_str(), fileName);
}

Widget* GUIReader::widgetFromBinaryFile(const char* fileName) {
    ge::SingletonCalls::Scope call(s_calls);
    ge::LoadBudget::Scope budget(fileName ? fileName : "");
    Widget* root = readBinaryFile(fileName);
    return ge::loadedTreeFits(budget, root) ? root : nullptr;
}

Widget* GUIReader::readBinaryFile(const char* fileName) {
    _filePath = folderOf(fileName);
    ge::FileUtils* files = ge::FileUtils::getInstance();
    if (!files || !fileName) return nullptr;
    const ge::Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    if (data.isNull()) return nullptr;
    // Node accessors take the loader as an argument, so it has to live until createTreeFromBinary
    // has returned.
    StudioLoader loader;
    if (!loader.ReadStudioBinBuff(data.getBytes(), static_cast<size_t>(data.getSize()))) return nullptr;
    const stExpStudioNode* root = loader.GetRootNode();
    const int kind = root->GetType(&loader);
    if (kind != 3 && kind != 4) return nullptr;
    std::string version;
    const stExpStudioNode* children = root->GetChildArray(&loader);
    // The version is an ordinary child of the root, found by name; the first match wins. If there
    // is none, the text stays empty, counts as 0 and is turned away below.
    for (int i = 0; i < root->GetChildNum(); ++i) {
        if (std::strcmp(children[i].GetName(&loader), "version") == 0) {
            version = children[i].GetValue(&loader);
            break;
        }
    }
    // Unlike the JSON path, the binary one has no reader for versions up to 249, so such documents
    // give null.
    if (getVersionInteger(version.c_str()) <= 249) return nullptr;
    WidgetPropertiesReader0300 reader;
    return reader.createTreeFromBinary(&loader, root, fileName);
}

}  // namespace studio
