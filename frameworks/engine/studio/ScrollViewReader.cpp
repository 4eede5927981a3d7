/*
 * Applies scroll view settings from three stored forms and writes the FlatBuffers form from editor
 * XML. LayoutReader's code handles the panel part in each path, and the code here adds the inner
 * size, the direction and bouncing. The XML writer stores the inner size as given; the checks come
 * on loading, where innerSide and applyDirection refuse bad numbers before they reach the view.
 */
#include "studio/ScrollViewReader.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"

namespace studio {

using ge::Size;
using ge::ui::ScrollView;
using ge::ui::Widget;

STUDIO_READER_INSTANCE(ScrollViewReader)

std::string ScrollViewReader::optionsType() const { return "ScrollViewOptions"; }

void ScrollViewReader::applyDirection(ScrollView* view, double code) {
    // Stored codes are whole numbers; a fraction is cut toward zero.
    if (!std::isfinite(code) || code <= -1.0 || code >= 6.0) {
        ge::log("studio: scroll direction %f is not 0 to 5; the direction is kept", code);
        return;
    }
    view->setDirection(static_cast<ScrollView::Direction>(static_cast<int>(code)));
}

float ScrollViewReader::innerSide(float value, float fallback) {
    if (std::isfinite(value) && value >= 0.0f) return value;
    ge::log("studio: inner container side %f is not a size; %f is used", static_cast<double>(value),
            static_cast<double>(fallback));
    return fallback;
}

void ScrollViewReader::setPropsFromJson(Widget* widget, const rapidjson::Value& options) {
    LayoutReader::setPropsFromJson(widget, options);
    auto* view = dynamic_cast<ScrollView*>(widget);
    if (!view) return;
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    // A side that is missing and a side that is unusable both end as 200.
    view->setInnerContainerSize(Size(innerSide(dh->getFloatValue_json(options, "innerWidth", 200.0f), 200.0f),
                                     innerSide(dh->getFloatValue_json(options, "innerHeight", 200.0f), 200.0f)));
    applyDirection(view, dh->getFloatValue_json(options, "direction", 1.0f));
    view->setBounceEnabled(dh->getBooleanValue_json(options, "bounceEnable"));
    setColorPropsFromJson(widget, options);
}

void ScrollViewReader::setPropsFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* options) {
    auto* view = dynamic_cast<ScrollView*>(widget);
    if (!view || !loader || !options) return;
    LayoutReader::setPropsFromBinary(widget, loader, options);
    // A side the node does not store keeps the container's own.
    Size inner = view->getInnerContainerSize();
    const stExpStudioNode* children = options->GetChildArray(loader);
    // Width and height are separate children in no assumed order, so they are gathered in inner
    // and set once after the loop. Starting from 200 x 300, an "innerWidth" of 480 gives 480 x
    // 300, and an "innerHeight" of -5 then keeps the 300. Keys not named here are passed over.
    for (int i = 0; i < options->GetChildNum(); ++i) {
        const stExpStudioNode* child = children + i;
        const std::string key = child->GetName(loader);
        if (key == "innerWidth") {
            inner.width = innerSide(floatFromText(child->GetValue(loader)), inner.width);
        } else if (key == "innerHeight") {
            inner.height = innerSide(floatFromText(child->GetValue(loader)), inner.height);
        } else if (key == "direction") {
            applyDirection(view, intFromText(child->GetValue(loader)));
        } else if (key == "bounceEnable") {
            view->setBounceEnabled(boolFromText(child->GetValue(loader)));
        }
    }
    view->setInnerContainerSize(inner);
}

void ScrollViewReader::scrollFieldsFromXml(const tinyxml2::XMLElement* object, csb::SizeData* innerSize, bool* bounce) {
    *innerSize = csb::SizeData(200.0f, 300.0f);
    const char* bounceText = object->Attribute("IsBounceEnabled");
    *bounce = bounceText && std::strcmp(bounceText, "True") == 0;
    // Each side falls back by itself: a Width of 640 without a Height gives 640 x 300.
    if (const tinyxml2::XMLElement* inner = object->FirstChildElement("InnerNodeSize")) {
        *innerSize = csb::SizeData(inner->FloatAttribute("Width", innerSize->width()),
                                   inner->FloatAttribute("Height", innerSize->height()));
    }
}

// A null size means the table stores none, and the container is left alone. Otherwise each side is
// judged separately, so 640 x -1 over a current 200 x 300 gives 640 x 300.
void ScrollViewReader::applyInnerSize(ScrollView* view, const csb::SizeData* size) {
    if (!size) return;
    const Size current = view->getInnerContainerSize();
    view->setInnerContainerSize(Size(innerSide(size->width(), current.width), innerSide(size->height(), current.height)));
}

flatbuffers::Offset<flatbuffers::Table> ScrollViewReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                               flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    const PanelFields f = panelFieldsFromXml(object, builder);
    csb::SizeData innerSize;
    bool bounce = false;
    scrollFieldsFromXml(object, &innerSize, &bounce);
    // An absent or unrecognised text keeps 0; the comparisons are exact, so "vertical" is not
    // recognised.
    int direction = 0;
    if (const char* text = object->Attribute("ScrollDirectionType")) {
        if (std::strcmp(text, "Vertical") == 0) {
            direction = 1;
        } else if (std::strcmp(text, "Horizontal") == 0) {
            direction = 2;
        } else if (std::strcmp(text, "Vertical_Horizontal") == 0) {
            direction = 3;
        }
    }
    // The offsets in f were written before this table starts, because FlatBuffers cannot build one
    // object inside another. Colours, vectors and sizes are structs, passed by address and copied
    // into the table.
    const auto options = csb::CreateScrollViewOptions(
        *builder, f.widgetOptions, f.image, f.clipEnabled, &f.bgColor, &f.bgStartColor, &f.bgEndColor, f.colorType,
        f.bgColorOpacity, &f.colorVector, &f.capInsets, &f.scale9Size, f.scale9Enabled, &innerSize, direction, bounce);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ScrollViewReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    auto* view = dynamic_cast<ScrollView*>(node);
    // This cast is unchecked and relies on the caller having verified the table as
    // ScrollViewOptions.
    const auto* options = reinterpret_cast<const csb::ScrollViewOptions*>(table);
    if (!view || !options) return;
    applyPanelBackground(view, options);
    applyInnerSize(view, options->innerSize());
    applyDirection(view, options->direction());
    view->setBounceEnabled(options->bounceEnabled());
    applyPanelSize(view, options);
}

ge::Node* ScrollViewReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    return createWithOptions<ScrollView>(options);
}

}  // namespace studio
