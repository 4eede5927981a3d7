/*
 * Converts the properties common to all nodes between editor XML, a flatbuffers table and a live
 * scene node. writeCommonOptions collects attributes and child elements into locals that start at
 * the defaults, then writes the strings and finally the table. setPropsFromFlatBuffers puts such a
 * table on a node and skips several setters when the stored value is the usual one, so it is meant
 * for a freshly created node. createNodeFromFlatBuffers supplies one, a plain Widget, and fills it
 * through that method.
 */
#include "studio/NodeReader.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "scene/Node.h"
#include "studio/ActionTimelineData.h"
#include "ui/Widget.h"

namespace studio {

namespace {

// Gives the empty string for a missing attribute, so that atof never gets null and number returns
// 0.
const char* attribute(const tinyxml2::XMLElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? value : "";
}

// The comparison is exact, so "true" and "1" both count as false.
bool isTrue(const char* text) { return std::strcmp(text, "True") == 0; }

float number(const tinyxml2::XMLElement* element, const char* name) {
    return static_cast<float>(std::atof(attribute(element, name)));
}

}  // namespace

NodeReader* NodeReader::getInstance() {
    // Made on the first call and not deleted here. With nothrow, a failed allocation gives null
    // instead of an exception.
    static NodeReader* instance = new (std::nothrow) NodeReader();
    return instance;
}

// Returns the one shared reader and creates no second object.
ge::Ref* NodeReader::createInstance() { return getInstance(); }

flatbuffers::Offset<csb::CommonNodeOptions> NodeReader::writeCommonOptions(const tinyxml2::XMLElement* object,
                                                                           flatbuffers::FlatBufferBuilder* builder,
                                                                           bool withCallbacks) {
    if (!object || !builder) return 0;
    std::string name;
    std::string frameEvent;
    std::string callBackType;
    std::string callBackName;
    // These starting values are what the table gets when the XML leaves an attribute out: visible,
    // opaque, not flipped and not skewed.
    long actionTag = 0;
    float skewX = 0.0f;
    float skewY = 0.0f;
    int zOrder = 0;
    bool visible = true;
    int alpha = 255;
    int tag = 0;
    bool touchEnabled = false;
    bool flipX = false;
    bool flipY = false;
    for (const tinyxml2::XMLAttribute* a = object->FirstAttribute(); a; a = a->Next()) {
        const std::string key = a->Name();
        const char* value = a->Value();
        if (key == "Name") {
            name = value;
        } else if (key == "ActionTag") {
            actionTag = std::atol(value);
        } else if (key == "RotationSkewX") {
            skewX = static_cast<float>(std::atof(value));
        } else if (key == "RotationSkewY") {
            skewY = static_cast<float>(std::atof(value));
        } else if (key == "ZOrder") {
            zOrder = std::atoi(value);
        } else if (key == "VisibleForFrame") {
            // An attribute that is present with any text but "True" hides the node; only leaving
            // it out keeps the node visible.
            visible = isTrue(value);
        } else if (key == "Alpha") {
            // Cut to eight bits when it is added to the table, so 256 would be stored as 0.
            alpha = std::atoi(value);
        } else if (key == "Tag") {
            tag = std::atoi(value);
        } else if (key == "TouchEnable") {
            touchEnabled = isTrue(value);
        } else if (key == "FlipX") {
            flipX = isTrue(value);
        } else if (key == "FlipY") {
            flipY = isTrue(value);
        } else if (key == "FrameEvent") {
            frameEvent = value;
        } else if (withCallbacks && key == "CallBackType") {
            // With withCallbacks off, both callback keys fall through unmatched, like any unknown
            // attribute.
            callBackType = value;
        } else if (withCallbacks && key == "CallBackName") {
            callBackName = value;
        }
    }
    csb::Vec2Data position(0, 0);
    csb::Vec2Data scale(1, 1);
    csb::Vec2Data anchorPoint(0, 0);
    csb::ColorData color(255, 255, 255, 255);
    csb::SizeData size(0, 0);
    for (const tinyxml2::XMLElement* child = object->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string element = child->Name();
        // Reading stops here, so an element such as Size takes effect only if it stands before
        // Children.
        if (element == "Children") break;
        if (element == "Position") {
            position = csb::Vec2Data(number(child, "X"), number(child, "Y"));
        } else if (element == "Scale") {
            // A present element replaces the whole pair: ScaleX="2" alone gives 2, 0 and not 2, 1.
            scale = csb::Vec2Data(number(child, "ScaleX"), number(child, "ScaleY"));
        } else if (element == "AnchorPoint") {
            anchorPoint = csb::Vec2Data(number(child, "ScaleX"), number(child, "ScaleY"));
        } else if (element == "CColor") {
            // A channel the element leaves out keeps its start value.
            auto byte = [&](const char* key) {
                const char* text = child->Attribute(key);
                return static_cast<uint8_t>(text ? std::atoi(text) : 255);
            };
            color = csb::ColorData(byte("A"), byte("R"), byte("G"), byte("B"));
        } else if (element == "Size") {
            size = csb::SizeData(number(child, "X"), number(child, "Y"));
        }
    }
    // Strings before the table; the builder adds fields last to first, the
    // byte layout editor tools expect.
    const auto nameString = builder->CreateString(name);
    const auto frameEventString = builder->CreateString(frameEvent);
    const auto customProperty = builder->CreateString("");
    flatbuffers::Offset<flatbuffers::String> callBackTypeString;
    flatbuffers::Offset<flatbuffers::String> callBackNameString;
    // Without callbacks, no strings are created and the two fields are left out of the table
    // altogether, rather than stored empty.
    if (withCallbacks) {
        callBackTypeString = builder->CreateString(callBackType);
        callBackNameString = builder->CreateString(callBackName);
    }
    const csb::Vec2Data rotationSkew(skewX, skewY);
    csb::CommonNodeOptionsBuilder table(*builder);
    if (withCallbacks) {
        table.add_callBackName(callBackNameString);
        table.add_callBackType(callBackTypeString);
    }
    table.add_customProperty(customProperty);
    table.add_frameEvent(frameEventString);
    // This and the other struct fields are copied into the table when added, so pointers to locals
    // will do.
    table.add_size(&size);
    table.add_color(&color);
    table.add_anchorPoint(&anchorPoint);
    table.add_scale(&scale);
    table.add_position(&position);
    table.add_tag(tag);
    table.add_zOrder(zOrder);
    table.add_rotationSkew(&rotationSkew);
    // The tag is parsed as long but stored in 32 bits; setPropsFromFlatBuffers passes it on to the
    // timeline data.
    table.add_actionTag(static_cast<int32_t>(actionTag));
    table.add_name(nameString);
    table.add_touchEnabled(touchEnabled);
    table.add_ignoreSize(false);
    table.add_flipY(flipY);
    table.add_flipX(flipX);
    table.add_alpha(static_cast<uint8_t>(alpha));
    table.add_visible(visible);
    return table.Finish();
}

flatbuffers::Offset<flatbuffers::Table> NodeReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                         flatbuffers::FlatBufferBuilder* builder) {
    // Passes false, so tables written through this method carry no callback fields.
    return flatbuffers::Offset<flatbuffers::Table>(writeCommonOptions(object, builder, false).o);
}

void NodeReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    const auto* options = reinterpret_cast<const csb::CommonNodeOptions*>(table);
    if (!node || !options) return;
    // The name is always assigned, so a table without one clears it.
    node->setName(options->name() ? options->name()->str() : std::string());
    const csb::Vec2Data zero(0, 0);
    const csb::Vec2Data one(1, 1);
    const csb::Vec2Data* position = options->position() ? options->position() : &zero;
    node->setPosition(ge::Vec2(position->x(), position->y()));
    const csb::Vec2Data* scale = options->scale() ? options->scale() : &one;
    // A stored 1 makes no call, so a node that already had scale 2 would keep it. The skew, z
    // order, visibility, opacity and colour below work in the same way, each with its own neutral
    // value.
    if (scale->x() != 1.0f) node->setScaleX(scale->x());
    if (scale->y() != 1.0f) node->setScaleY(scale->y());
    const csb::Vec2Data* skew = options->rotationSkew() ? options->rotationSkew() : &zero;
    if (skew->x() != 0.0f) node->setRotationSkewX(skew->x());
    if (skew->y() != 0.0f) node->setRotationSkewY(skew->y());
    // An absent anchor is the writer's start value, 0, 0.
    const csb::Vec2Data* anchor = options->anchorPoint() ? options->anchorPoint() : &zero;
    // Just the exact pair 0.5, 0.5 is skipped. A stored 0.5, 0 sets both coordinates, and an
    // absent anchor sets 0, 0.
    if (anchor->x() != 0.5f || anchor->y() != 0.5f) node->setAnchorPoint(ge::Vec2(anchor->x(), anchor->y()));
    if (options->zOrder() != 0) node->setLocalZOrder(options->zOrder());
    // Can only hide the node; it does not show one that is already hidden.
    if (!options->visible()) node->setVisible(false);
    const csb::SizeData noSize(0, 0);
    const csb::SizeData* size = options->size() ? options->size() : &noSize;
    // Set without a test, so a table with no size gives the node a size of 0, 0.
    node->setContentSize(ge::Size(size->width(), size->height()));
    if (options->alpha() != 255) node->setOpacity(options->alpha());
    if (const csb::ColorData* color = options->color()) {
        // White needs no tint, so neither the colour nor the cascade flag is touched. For another
        // colour the flag makes the tint reach the node's children too.
        if (color->r() != 255 || color->g() != 255 || color->b() != 255) {
            node->setColor(ge::Color3B(color->r(), color->g(), color->b()));
            node->setCascadeColorEnabled(true);
        }
    }
    node->setTag(options->tag());
    // Unlike the colour cascade, this is switched on for every node, even a fully opaque one.
    node->setCascadeOpacityEnabled(true);
    // Timelines find the nodes they animate by this tag.
    node->setUserObject(timeline::ActionTimelineData::create(options->actionTag()));
}

ge::Node* NodeReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    ge::ui::Widget* widget = ge::ui::Widget::create();
    // With null options the method returns early, and the caller gets the widget as it was
    // created. If the creation fails, the result is null.
    if (widget) setPropsFromFlatBuffers(widget, options);
    return widget;
}

}  // namespace studio
