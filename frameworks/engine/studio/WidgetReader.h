#pragma once
// The base of every widget reader and the reader of plain widgets
// ("WidgetReader"). It applies what all widget kinds share, in the three
// stored forms: the JSON options of a UI file, the options node of a binary
// studio document, and the option table of a studio flatbuffers document
// (CommonNodeOptions), which it also writes from an editor XML element.
//
// Readers are process-wide singletons (getInstance; the factory's creator
// createInstance answers the same object). A binary pass keeps scratch
// values in the shared reader between prepareBasicProperties and
// applyBasicProperties, so passes run one at a time, on the main thread.
#include <functional>
#include <string>

#include "core/Ref.h"
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"
#include "studio/ReaderProtocols.h"
#include "studio-base/CsbDocument_generated.h"
#include "studio-base/StudioLoader.h"
#include "ui/Widget.h"

// The operations a reader class of one widget kind overrides, declared in
// its class.
#define STUDIO_WIDGET_READER_OPERATIONS                                                                     \
    void setPropsFromJson(ge::ui::Widget* widget, const rapidjson::Value& options) override;                \
    void setPropsFromBinary(ge::ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options)   \
        override;                                                                                           \
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* object,        \
                                                                 flatbuffers::FlatBufferBuilder* builder)   \
        override;                                                                                           \
    void setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) override;               \
    ge::Node* createNodeFromFlatBuffers(const flatbuffers::Table* options) override;                        \
    std::string optionsType() const override;

// A reader class's one instance (made on first use, kept for the process)
// and the object factory's creator, defined in its source file.
#define STUDIO_READER_INSTANCE(Class)                                        \
    Class* Class::getInstance() {                                            \
        static Class* instance = new (std::nothrow) Class();                 \
        return instance;                                                     \
    }                                                                        \
    ge::Ref* Class::createInstance() { return getInstance(); }

namespace studio {

class WidgetReader : public ge::Ref, public WidgetReaderProtocol, public NodeReaderProtocol {
public:
    static WidgetReader* getInstance();
    static ge::Ref* createInstance();

    // WidgetReaderProtocol
    void setPropsFromJson(ge::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ge::ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
    // Opacity, colour, anchor point and flips of the JSON form.
    virtual void setColorPropsFromJson(ge::ui::Widget* widget, const rapidjson::Value& options);

    // NodeReaderProtocol: a CommonNodeOptions table.
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) override;
    ge::Node* createNodeFromFlatBuffers(const flatbuffers::Table* options) override;
    std::string optionsType() const override;

    void prepareBasicProperties(ge::ui::Widget* widget);
    void applyBasicProperties(ge::ui::Widget* widget);
    void applyAnchorPointFromJson(ge::ui::Widget* widget, const rapidjson::Value& options);

    // A texture path as the widgets load it: type 1 (sprite frame) as
    // stored, type 0 (file) after the UI file's folder, anything else "".
    std::string resolveResourcePath(const rapidjson::Value& options, const std::string& key, int resourceType);
    // The binary form: the resource node's first child holds the path; a
    // path of two characters or fewer is none.
    std::string resolveResourcePath(StudioLoader* loader, const stExpStudioNode* resource, int resourceType);

    // The resource type stored in a binary resource node (its third child),
    // -1 when the node has fewer than three children.
    int resourceTypeOfNode(StudioLoader* loader, const stExpStudioNode* resource) const;

    // The FileData of an editor resource element ("Path", "Type", "Plist");
    // a sprite frame's sheet is added to the converter's sheet list unless
    // the resource is no image (`recordsSheet` false, a font). An absent
    // element gives an empty file reference of type 0.
    flatbuffers::Offset<csb::FileData> createFileDataFromXml(const tinyxml2::XMLElement* resource,
                                                             flatbuffers::FlatBufferBuilder* builder,
                                                             bool recordsSheet = true);
    // The resource type of an editor "Type" text (StudioXmlConverter's rule;
    // a reader may keep a rule of its own).
    virtual int resourceTypeFromText(const std::string& typeText) const;
    // The FileData of the named child element of an editor object (the
    // last one when repeated; an empty file reference when there is none).
    flatbuffers::Offset<csb::FileData> createFileDataFromXml(const tinyxml2::XMLElement* object, const char* element,
                                                             flatbuffers::FlatBufferBuilder* builder,
                                                             bool recordsSheet = true);
    // A FileData's path and type as the widgets load them: false when it
    // names no usable resource (no path, or a type other than 0 and 1).
    static bool fileDataPath(const csb::FileData* data, std::string* path, int* type);

    // Nine-slice cap insets of the JSON form ("capInsetsX" ... "capInsetsHeight",
    // defaults 0, 0, 1, 1).
    // `extentDefault` is the width and height when absent.
    static ge::Rect capInsetsFromJson(const rapidjson::Value& options, float extentDefault = 1.0f);
    // One child of a binary options node: true when its key is a cap-inset
    // key, whose value is then stored in `insets`.
    bool readCapInsetFromBinary(const std::string& key, const std::string& value, ge::Rect* insets) const;

    // A texture named in each stored form, as the widgets load it: false
    // when the form names none (no path, a path of two characters or fewer
    // in the binary form, a resource node without its type, a type other
    // than 0 and 1, which is logged).
    bool textureFromJson(const rapidjson::Value& options, const char* key, std::string* path,
                         ge::ui::Widget::TextureResType* type);
    bool textureFromBinary(StudioLoader* loader, const stExpStudioNode* resource, std::string* path,
                           ge::ui::Widget::TextureResType* type);
    static bool textureFromFileData(const csb::FileData* data, std::string* path,
                                    ge::ui::Widget::TextureResType* type);

    // The same with the widget's load operation applied (nothing loaded
    // when the form names no texture).
    template <class W>
    using TextureLoad = void (W::*)(const std::string&, ge::ui::Widget::TextureResType);
    template <class W>
    void loadTextureFromJson(W* widget, TextureLoad<W> load, const rapidjson::Value& options, const char* key) {
        std::string path;
        ge::ui::Widget::TextureResType type;
        if (textureFromJson(options, key, &path, &type)) (widget->*load)(path, type);
    }
    template <class W>
    void loadTextureFromBinary(W* widget, TextureLoad<W> load, StudioLoader* loader, const stExpStudioNode* resource) {
        std::string path;
        ge::ui::Widget::TextureResType type;
        if (textureFromBinary(loader, resource, &path, &type)) (widget->*load)(path, type);
    }
    template <class W>
    static void loadTextureFromFileData(W* widget, TextureLoad<W> load, const csb::FileData* data) {
        std::string path;
        ge::ui::Widget::TextureResType type;
        if (textureFromFileData(data, &path, &type)) (widget->*load)(path, type);
    }

    std::function<int(const std::string&)> intFromText;
    std::function<bool(const std::string&)> boolFromText;
    std::function<float(const std::string&)> floatFromText;

protected:
    WidgetReader();

    // A new widget of kind W with an option table applied by this reader.
    template <class W>
    ge::Node* createWithOptions(const flatbuffers::Table* options) {
        W* widget = W::create();
        if (widget) setPropsFromFlatBuffers(widget, options);
        return widget;
    }

    // One child of a binary options node: the common keys (and, when
    // `withColor`, the colour, anchor and flip keys) applied or kept in the
    // scratch. False for a key it does not handle.
    bool setBasicPropFromBinary(ge::ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* child,
                                bool withColor);
    // A binary options node's children in stored order: the common, colour,
    // anchor and flip keys go to the common pass; every other child goes to
    // `own` (key, value, child).
    template <class Own>
    void readOwnBinaryProps(ge::ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options, Own&& own) {
        const stExpStudioNode* children = options->GetChildArray(loader);
        for (int i = 0; i < options->GetChildNum(); ++i) {
            const stExpStudioNode* child = children + i;
            if (setBasicPropFromBinary(widget, loader, child, true)) continue;
            own(std::string(child->GetName(loader)), std::string(child->GetValue(loader)), child);
        }
    }
    void setLayoutParameterFromBinary(ge::ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* node);

    // Scratch of a binary pass.
    float _sizePercentX = 0.0f;
    float _sizePercentY = 0.0f;
    float _positionPercentX = 0.0f;
    float _positionPercentY = 0.0f;
    float _width = 0.0f;
    float _height = 0.0f;
    ge::Color3B _color;
    uint8_t _opacity = 255;
    ge::Vec2 _position;
    bool _isAdaptScreen = false;
    ge::Vec2 _originalAnchorPoint;
};

}  // namespace studio
