#pragma once
// The document readers of studio UI files: one per layout of the file. Both
// share the JSON document frame (createTreeFromJson). The 0300 reader reads
// files of version 250 and above, JSON or binary: it loads
// the listed sprite sheets, remembers the design size, builds the widget
// tree (each widget made by the object factory from its editor class name
// and filled by that class's widget reader), hands scripted custom classes
// their custom properties, and gives the file's animations to the UI action
// manager. The 0250 reader reads older JSON files (without a version, or
// below 250): a fixed list of editor classes, each made and filled here
// from its own keys, without widget readers. GUIReader makes one reader per
// load.
#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "core/Ref.h"
#include "ui/Widget.h"

namespace ge::ui {
class ListView;
class PageView;
}  // namespace ge::ui

namespace studio {

class StudioLoader;
class WidgetReaderProtocol;
struct stExpStudioNode;

class WidgetPropertiesReader : public ge::Ref {
public:
    ~WidgetPropertiesReader() override = default;

    // The document frame: sprite sheets, design size, the widget tree, an
    // empty root sized to the design, the animations.
    virtual ge::ui::Widget* createTreeFromJson(const rapidjson::Value& document, const char* filePath,
                                               const char* fileName);
    virtual ge::ui::Widget* widgetFromJsonNode(const rapidjson::Value& object) = 0;
    virtual void applyReaderPropsFromJson(WidgetReaderProtocol* reader, ge::ui::Widget* widget,
                                          const rapidjson::Value& options) = 0;
    virtual void applyCustomPropsFromJson(const std::string& className, ge::ui::Widget* widget,
                                          const rapidjson::Value& customOptions) = 0;
    virtual ge::ui::Widget* createTreeFromBinary(StudioLoader* loader, const stExpStudioNode* root,
                                                 const char* fileName) = 0;
    virtual ge::ui::Widget* widgetFromBinaryNode(StudioLoader* loader, const stExpStudioNode* node) = 0;
    virtual void applyReaderPropsFromBinary(WidgetReaderProtocol* reader, ge::ui::Widget* widget,
                                            StudioLoader* loader, const stExpStudioNode* options) = 0;

    void applyAnchorPointFromJson(ge::ui::Widget* widget, const rapidjson::Value& options);

protected:
    // Widget trees nest at most this deep; deeper children are dropped.
    static constexpr int kMaxDepth = 200;
    std::string _filePath;
    int _depth = 0;
};

class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    ge::ui::Widget* widgetFromJsonNode(const rapidjson::Value& object) override;
    void applyReaderPropsFromJson(WidgetReaderProtocol* reader, ge::ui::Widget* widget,
                                  const rapidjson::Value& options) override;
    void applyCustomPropsFromJson(const std::string& className, ge::ui::Widget* widget,
                                  const rapidjson::Value& customOptions) override;
    ge::ui::Widget* createTreeFromBinary(StudioLoader* loader, const stExpStudioNode* root,
                                         const char* fileName) override;
    ge::ui::Widget* widgetFromBinaryNode(StudioLoader* loader, const stExpStudioNode* node) override;
    void applyReaderPropsFromBinary(WidgetReaderProtocol* reader, ge::ui::Widget* widget, StudioLoader* loader,
                                    const stExpStudioNode* options) override;

    // Attaches a child by its parent's kind: a page of a PageView, an item
    // of a ListView, a child of any other Layout, or (under a plain widget)
    // moved by the parent's anchor point.
    static void attachChild(ge::ui::Widget* parent, ge::ui::Widget* child);

private:
    // The parent's kind, found once for all its children.
    struct ChildSlot {
        bool layout = false;
        ge::ui::PageView* pages = nullptr;
        ge::ui::ListView* items = nullptr;
    };
    static ChildSlot childSlotOf(ge::ui::Widget* parent);
    static void attachChild(const ChildSlot& slot, ge::ui::Widget* parent, ge::ui::Widget* child);

    // An editor class's reader and widget class name, found once per file
    // (readers are shared; a file holds few classes and many widgets).
    struct ClassEntry {
        WidgetReaderProtocol* reader = nullptr;
        std::string widgetClass;
    };
    const ClassEntry& entryOfClass(const std::string& classname);
    // A new widget of the entry's class, or null.
    static ge::ui::Widget* createWidget(const ClassEntry& entry);
    std::unordered_map<std::string, ClassEntry> _classes;
};

class WidgetPropertiesReader0250 : public WidgetPropertiesReader {
public:
    ge::ui::Widget* widgetFromJsonNode(const rapidjson::Value& object) override;
    void applyReaderPropsFromJson(WidgetReaderProtocol*, ge::ui::Widget*, const rapidjson::Value&) override {}
    void applyCustomPropsFromJson(const std::string&, ge::ui::Widget*, const rapidjson::Value&) override {}
    // No binary form below version 250.
    ge::ui::Widget* createTreeFromBinary(StudioLoader*, const stExpStudioNode*, const char*) override {
        return nullptr;
    }
    ge::ui::Widget* widgetFromBinaryNode(StudioLoader*, const stExpStudioNode*) override { return nullptr; }
    void applyReaderPropsFromBinary(WidgetReaderProtocol*, ge::ui::Widget*, StudioLoader*,
                                    const stExpStudioNode*) override {}

    virtual void applyWidgetProps(ge::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyColorProps(ge::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyButtonProps(ge::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyCheckBoxProps(ge::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyImageViewProps(ge::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLabelProps(ge::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLabelAtlasProps(ge::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLabelBMFontProps(ge::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLoadingBarProps(ge::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applySliderProps(ge::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyTextFieldProps(ge::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyPanelProps(ge::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyScrollViewProps(ge::ui::Widget* widget, const rapidjson::Value& options);

private:
    // A texture key as the widgets load it: a sprite frame name as stored
    // when the file uses merged textures, else a file beside the UI file.
    std::string textureName(const rapidjson::Value& options, const char* key) const;
    static ge::ui::Widget::TextureResType textureType(const rapidjson::Value& options);
};

}  // namespace studio
