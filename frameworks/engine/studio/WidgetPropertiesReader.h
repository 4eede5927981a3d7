#pragma once
// The document readers of studio UI files: one per layout of the file. The
// 0300 reader reads files of version 250 and above, JSON or binary: it loads
// the listed sprite sheets, remembers the design size, builds the widget
// tree (each widget made by the object factory from its editor class name
// and filled by that class's widget reader), hands scripted custom classes
// their custom properties, and gives the file's animations to the UI action
// manager. GUIReader makes one reader per load.
#include <string>

#include <rapidjson/document.h>

#include "core/Ref.h"

namespace ge::ui {
class Widget;
}

namespace studio {

class StudioLoader;
class WidgetReaderProtocol;
struct stExpStudioNode;

class WidgetPropertiesReader : public ge::Ref {
public:
    ~WidgetPropertiesReader() override = default;

    virtual ge::ui::Widget* createTreeFromJson(const rapidjson::Value& document, const char* filePath,
                                               const char* fileName) = 0;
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
    std::string _filePath;
};

class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    ge::ui::Widget* createTreeFromJson(const rapidjson::Value& document, const char* filePath,
                                       const char* fileName) override;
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
    // Widget trees nest at most this deep; deeper children are dropped.
    static constexpr int kMaxDepth = 200;
    int _depth = 0;
};

}  // namespace studio
