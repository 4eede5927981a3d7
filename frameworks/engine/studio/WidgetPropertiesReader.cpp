/*
 * Turns a parsed studio UI document into a finished widget tree. createTreeFromJson and
 * createTreeFromBinary handle what surrounds the tree, then descend through widgetFromJsonNode or
 * widgetFromBinaryNode, which call themselves for the children and hang the results on the parent
 * through attachChild. Animations are handed over only once the tree stands, because they are
 * given its root. The 0300 functions share a class cache that fills during the descent, and
 * _depth, reset at the start of a tree, bounds the recursion in both forms.
 */
#include "studio/WidgetPropertiesReader.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/NamedFile.h"
#include "core/LoadBudget.h"
#include "core/Director.h"
#include "core/JsonReader.h"
#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "core/Utils.h"
#include "scene/SpriteFrameCache.h"
#include "studio/ActionManagerEx.h"
#include "studio/GUIReader.h"
#include "studio/ReaderProtocols.h"
#include "studio/WidgetReader.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"

namespace studio {

using ge::Size;
using ge::Vec2;
using ge::ui::Widget;

namespace {

// Zero when there is no Director, so rememberDesignSize still has a size to pass on.
ge::Size windowSize() {
    ge::Director* director = ge::Director::getInstance();
    return director ? director->getWinSize() : Size::ZERO;
}

// JSON sheets arrive with their names already resolved against the UI file's path, binary ones
// with the stored value as it is. Empty names are passed over.
void loadSheet(const std::string& plist) {
    if (plist.empty()) return;
    if (auto* cache = ge::SpriteFrameCache::getInstance()) cache->addSpriteFramesWithFile(plist);
}

// Both sides must be above zero for the stored size to count: 960 x 640 is kept, while 960 x 0 is
// replaced as a whole by the window size, not just in its missing side.
void rememberDesignSize(const char* fileName, float width, float height) {
    GUIReader* reader = GUIReader::getInstance();
    if (!reader) return;
    reader->rememberFileDesignSize(fileName, width > 0 && height > 0 ? Size(width, height) : windowSize());
}

// An empty root Layout takes the design size.
void sizeEmptyRoot(Widget* root, float width, float height) {
    // The root may be null here, when the tree could not be built. Only a Layout with both sides
    // at about zero is resized; one of 0 x 50 keeps its size.
    if (!root || !dynamic_cast<ge::ui::Layout*>(root)) return;
    const Size& size = root->getContentSize();
    if (std::fabs(size.width) <= FLT_EPSILON && std::fabs(size.height) <= FLT_EPSILON) {
        root->setContentSize(Size(width, height));
    }
}

// Parses a custom class's "customProperty" text.
void parseCustomProperty(const char* text, rapidjson::Document* document) {
    // A null text is parsed as an empty one. The document is passed to the custom class whatever
    // the outcome, so a failed parse is reset to a JSON null and nothing half-read is handed on.
    const std::string json = text ? text : "";
    std::string error;
    if (!ge::json::parseDocument(json.data(), json.size(), document, &error)) {
        ge::log("GetParseError %s\n", error.c_str());
        document->SetNull();
    }
}

}  // namespace

// Forwards to the shared WidgetReader, so that the 0250 reader, which fills its widgets itself,
// still reads anchors by the same rules. Without a WidgetReader the anchor stays as it was.
void WidgetPropertiesReader::applyAnchorPointFromJson(Widget* widget, const rapidjson::Value& options) {
    if (WidgetReader* reader = WidgetReader::getInstance()) reader->applyAnchorPointFromJson(widget, options);
}

// ------------------------------------------------------------------ JSON

Widget* WidgetPropertiesReader::createTreeFromJson(const rapidjson::Value& document, const char* filePath,
                                                   const char* fileName) {
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    // Set before anything is loaded: the sheet names below are resolved with it, and so are the
    // texture and font names in the 0250 reader.
    _filePath = filePath ? filePath : "";
    const int sheets = dh->getArrayCount_json(document, "textures", 0);
    for (int i = 0; i < sheets; ++i) {
        const char* name = dh->getStringValueFromArray_json(document, "textures", i, nullptr);
        if (name) loadSheet(ge::namedFileName(name, _filePath));
    }
    // Looked up by key, so it does not matter where the document stores them; the binary form
    // depends on their place.
    const float width = dh->getFloatValue_json(document, "designWidth", 0);
    const float height = dh->getFloatValue_json(document, "designHeight", 0);
    rememberDesignSize(fileName, width, height);
    _depth = 0;
    // A virtual call: the 0300 or 0250 reader builds the nodes while this frame stays the same.
    // Both count their levels in _depth, which must therefore start from zero for each document.
    Widget* root = widgetFromJsonNode(dh->getSubDictionary_json(document, "widgetTree"));
    sizeEmptyRoot(root, width, height);
    if (ActionManagerEx* actions = ActionManagerEx::getInstance()) {
        // Comes last because the action manager is given the built root. The call is made even
        // when the root is null.
        actions->initWithDictionary(fileName ? fileName : "", dh->getSubDictionary_json(document, "animation"), root);
    }
    return root;
}

// Remembers the outcome of the search even when no reader was found, so a custom class is not
// searched for again with each of its widgets. The reference stays valid while further classes are
// added, since unordered_map does not move its elements when it grows.
const WidgetPropertiesReader0300::ClassEntry& WidgetPropertiesReader0300::entryOfClass(const std::string& classname) {
    auto found = _classes.find(classname);
    if (found != _classes.end()) return found->second;
    ClassEntry entry;
    entry.widgetClass = GUIReader::widgetClassNameFor(classname);
    if (GUIReader* guiReader = GUIReader::getInstance()) {
        // The reader's name derives from the widget class: for "Text" it asks for "TextReader". A
        // null reader makes the callers treat the class as a custom one.
        entry.reader = guiReader->createReaderByClassName(entry.widgetClass + "Reader");
    }
    return _classes.emplace(classname, std::move(entry)).first->second;
}

Widget* WidgetPropertiesReader0300::createWidget(const ClassEntry& entry) {
    ge::ObjectFactory* factory = ge::ObjectFactory::getInstance();
    // Creators answer autoreleased objects (or singletons): one that is not
    // a widget is simply not used.
    return factory ? dynamic_cast<Widget*>(factory->createObject(entry.widgetClass)) : nullptr;
}

// Builds one node and, by recursion, everything below it. Null makes the caller skip the node with
// its whole subtree and go on with the siblings. Properties must be set before the children are
// attached, because attachChild may read the parent's anchor and size.
Widget* WidgetPropertiesReader0300::widgetFromJsonNode(const rapidjson::Value& object) {
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    GUIReader* guiReader = GUIReader::getInstance();
    // Each node is charged to the load budget before any work is done on it; a refused charge ends
    // the branch just as a node that is no object does.
    if (!guiReader || !object.IsObject() || !ge::LoadBudget::charge(ge::LoadBudget::Kind::Node)) return nullptr;
    // The node's three members found in one pass (the children array once,
    // not once per child).
    enum Key { kClassname, kOptions, kChildren, kKeys };
    static constexpr std::array<std::string_view, kKeys> kNames = {"classname", "options", "children"};
    const DictionaryHelper::Members<kKeys> member(object, kNames);
    const char* classname = DictionaryHelper::stringOf(member[kClassname], nullptr);
    const rapidjson::Value& options = member[kOptions];
    if (!classname) {
        ge::log("Widget or WidgetReader doesn't exists!!!  Please check your json file.");
        return nullptr;
    }
    const ClassEntry& entry = entryOfClass(classname);
    Widget* widget = createWidget(entry);
    if (!widget) {
        ge::log("Widget or WidgetReader doesn't exists!!!  Please check your json file.");
        return nullptr;
    }
    // The reader cached for the class name comes first; only without one is it chosen from the
    // type of the object that was really created.
    if (WidgetReaderProtocol* reader = entry.reader) {
        applyReaderPropsFromJson(reader, widget, options);
    } else if (WidgetReaderProtocol* base = guiReader->createReaderByClassName(GUIReader::readerClassNameForWidget(widget))) {
        // A scripted class: filled as the built-in class it derives from,
        // then handed its own properties.
        applyReaderPropsFromJson(base, widget, options);
        rapidjson::Document custom;
        // The custom properties are JSON text inside a string, so they need a parse of their own.
        // They are applied after the base class's properties and so have the last word.
        parseCustomProperty(dh->getStringValue_json(options, "customProperty", nullptr), &custom);
        applyCustomPropsFromJson(classname, widget, custom);
    } else {
        ge::log("Widget or WidgetReader doesn't exists!!!  Please check your json file.");
        return nullptr;
    }
    // The widget is kept and only its children are dropped. The root is built at _depth 0, so with
    // kMaxDepth at 200 a widget 200 levels below it is the last one made. Returning before the
    // increment keeps the counter balanced.
    if (_depth >= kMaxDepth) {
        ge::log("studio: UI file nests widgets deeper than %d levels; the deeper ones are left out", kMaxDepth);
        return widget;
    }
    ++_depth;
    const rapidjson::Value& children = member[kChildren];
    const rapidjson::SizeType count = children.IsArray() ? children.Size() : 0;
    // Finding the kind takes up to three dynamic_casts, so a widget without children skips it.
    const ChildSlot slot = count > 0 ? childSlotOf(widget) : ChildSlot();
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        Widget* child = widgetFromJsonNode(children[i]);
        if (child) attachChild(slot, widget, child);
    }
    --_depth;
    return widget;
}

void WidgetPropertiesReader0300::applyReaderPropsFromJson(WidgetReaderProtocol* reader, Widget* widget,
                                                          const rapidjson::Value& options) {
    if (reader && widget) reader->setPropsFromJson(widget, options);
}

// Without a GUIReader the widget simply keeps what its base class's reader gave it.
void WidgetPropertiesReader0300::applyCustomPropsFromJson(const std::string& className, Widget* widget,
                                                          const rapidjson::Value& customOptions) {
    if (GUIReader* guiReader = GUIReader::getInstance()) guiReader->applyCustomProperties(className, widget, customOptions);
}

// At most one of pages and items is set. Both null with layout true means an ordinary Layout;
// layout false means a plain widget, whose children are shifted by its anchor.
WidgetPropertiesReader0300::ChildSlot WidgetPropertiesReader0300::childSlotOf(Widget* parent) {
    ChildSlot slot;
    slot.layout = dynamic_cast<ge::ui::Layout*>(parent) != nullptr;
    if (!slot.layout) return slot;
    slot.pages = dynamic_cast<ge::ui::PageView*>(parent);
    if (!slot.pages) slot.items = dynamic_cast<ge::ui::ListView*>(parent);
    return slot;
}

void WidgetPropertiesReader0300::attachChild(Widget* parent, Widget* child) {
    if (parent) attachChild(childSlotOf(parent), parent, child);
}

void WidgetPropertiesReader0300::attachChild(const ChildSlot& slot, Widget* parent, Widget* child) {
    if (!parent || !child) return;
    if (slot.pages) {
        if (auto* page = dynamic_cast<ge::ui::Layout*>(child)) {
            slot.pages->addPage(page);
        } else {
            ge::log("studio: a page of a PageView must be a Layout; the child is left out");
        }
        // Returns after a refused page too, so that it cannot fall through to the plain addChild
        // below.
        return;
    }
    if (slot.items) {
        slot.items->pushBackCustomItem(child);
        return;
    }
    // Children of a Layout keep their stored position; the anchor shift below is for plain widgets
    // only.
    if (slot.layout) {
        parent->addChild(child);
        return;
    }
    // Percent positions move by the anchor as a fraction: with a parent anchor of (0.5, 0.5), a
    // child at (0.1, 0.2) goes to (0.6, 0.7).
    const Vec2& anchor = parent->getAnchorPoint();
    if (child->getPositionType() == Widget::PositionType::PERCENT) {
        child->setPositionPercent(child->getPositionPercent() + anchor);
    }
    // The same shift in points: a 200 x 100 parent anchored at (0.5, 0.5) has its anchor at (100,
    // 50), so a child stored at (-20, 10) ends at (80, 60).
    const Vec2 anchorInPoints = parent->getAnchorPointInPoints();
    child->setPosition(child->getPosition() + anchorInPoints);
    parent->addChild(child);
}

// ---------------------------------------------------------------- binary

Widget* WidgetPropertiesReader0300::createTreeFromBinary(StudioLoader* loader, const stExpStudioNode* root,
                                                         const char* fileName) {
    if (!loader || !root) return nullptr;
    float width = 0.0f;
    float height = 0.0f;
    Widget* widget = nullptr;
    _depth = 0;
    const stExpStudioNode* children = root->GetChildArray(loader);
    // Members act in stored order: the tree is built with the sheets and the design size read up
    // to that point.
    for (int i = 0; i < root->GetChildNum(); ++i) {
        const stExpStudioNode& child = children[i];
        const std::string key = child.GetName(loader);
        if (key == "textures") {
            const stExpStudioNode* sheets = child.GetChildArray(loader);
            for (int j = 0; j < child.GetChildNum(); ++j) loadSheet(sheets[j].GetValue(loader));
        } else if (key == "designWidth") {
            width = static_cast<float>(ge::utils::atof(child.GetValue(loader)));
        } else if (key == "designHeight") {
            height = static_cast<float>(ge::utils::atof(child.GetValue(loader)));
        } else if (key == "widgetTree") {
            rememberDesignSize(fileName, width, height);
            // The first tree that yields a widget wins; a later "widgetTree" is not built once
            // widget is set.
            if (child.GetType(loader) == 3 && !widget) {
                widget = widgetFromBinaryNode(loader, &child);
                sizeEmptyRoot(widget, width, height);
            }
        }
    }
    // A second pass, because "animation" may be stored ahead of "widgetTree" while the action
    // manager needs the built widget. Only the first such member is used.
    for (int i = 0; i < root->GetChildNum(); ++i) {
        if (std::strcmp(children[i].GetName(loader), "animation") == 0) {
            if (ActionManagerEx* actions = ActionManagerEx::getInstance()) {
                actions->initWithBinary(fileName ? fileName : "", widget, loader, children + i);
            }
            break;
        }
    }
    return widget;
}

Widget* WidgetPropertiesReader0300::widgetFromBinaryNode(StudioLoader* loader, const stExpStudioNode* node) {
    GUIReader* guiReader = GUIReader::getInstance();
    if (!guiReader || !loader || !node || !ge::LoadBudget::charge(ge::LoadBudget::Kind::Node)) return nullptr;
    std::string classname;
    const ClassEntry* entry = nullptr;
    Widget* widget = nullptr;
    const stExpStudioNode* childrenNode = nullptr;
    const stExpStudioNode* optionsNode = nullptr;
    const stExpStudioNode* members = node->GetChildArray(loader);
    // Members may come in any order, so options and children are only noted here and used after
    // the loop, when the widget exists.
    for (int i = 0; i < node->GetChildNum(); ++i) {
        const std::string_view key = members[i].GetName(loader);
        if (key == "classname") {
            const char* value = members[i].GetValue(loader);
            if (value[0] != '\0') {
                classname = value;
                entry = &entryOfClass(classname);
                widget = createWidget(*entry);
            } else {
                ge::log("Warning!!! classname not found!");
            }
        } else if (key == "children") {
            childrenNode = members + i;
        } else if (key == "options") {
            optionsNode = members + i;
        }
    }
    // Covers a missing or empty classname as well as a class the factory could not make.
    if (!widget || !entry) {
        ge::log("Widget or WidgetReader doesn't exists!!!  Please check your csb file.");
        return nullptr;
    }
    // A node without options still gives a widget, left as its creation made it.
    if (WidgetReaderProtocol* reader = entry->reader) {
        if (optionsNode) applyReaderPropsFromBinary(reader, widget, loader, optionsNode);
    } else if (WidgetReaderProtocol* base = guiReader->createReaderByClassName(GUIReader::readerClassNameForWidget(widget))) {
        if (optionsNode) applyReaderPropsFromBinary(base, widget, loader, optionsNode);
        // Stays null when the options hold no "customProperty"; the custom class is called even
        // then.
        const char* text = nullptr;
        if (optionsNode) {
            const stExpStudioNode* options = optionsNode->GetChildArray(loader);
            for (int i = 0; i < optionsNode->GetChildNum(); ++i) {
                if (std::strcmp(options[i].GetName(loader), "customProperty") == 0) {
                    text = options[i].GetValue(loader);
                    break;
                }
            }
        }
        rapidjson::Document custom;
        parseCustomProperty(text, &custom);
        applyCustomPropsFromJson(classname, widget, custom);
    } else {
        ge::log("Widget or WidgetReader doesn't exists!!!  Please check your csb file.");
        return nullptr;
    }
    // The list is read only when its node has type 4, and elements of a type other than 3 are
    // passed over without ending the loop.
    if (childrenNode && childrenNode->GetType(loader) == 4) {
        if (_depth >= kMaxDepth) {
            ge::log("studio: UI file nests widgets deeper than %d levels; the deeper ones are left out", kMaxDepth);
            return widget;
        }
        // The loop below has no return, so the matching decrement is always reached.
        ++_depth;
        const stExpStudioNode* elements = childrenNode->GetChildArray(loader);
        const ChildSlot slot = childSlotOf(widget);
        for (int i = 0; i < childrenNode->GetChildNum(); ++i) {
            if (elements[i].GetType(loader) != 3) continue;
            Widget* child = widgetFromBinaryNode(loader, elements + i);
            if (child) attachChild(slot, widget, child);
        }
        --_depth;
    }
    return widget;
}

void WidgetPropertiesReader0300::applyReaderPropsFromBinary(WidgetReaderProtocol* reader, Widget* widget,
                                                            StudioLoader* loader, const stExpStudioNode* options) {
    if (reader && widget && loader && options) reader->setPropsFromBinary(widget, loader, options);
}

}  // namespace studio
