/*
 * Loads list views from the three stored forms and writes their table from editor XML, adding
 * direction, gravity and item margin to what scroll views and panels store. The JSON and binary
 * loaders run the scroll view pass first, then apply the list's values and finally make the layout
 * type follow the direction. The table loader is composed differently: it calls the panel's
 * background and size steps itself and places the list's settings between them. There the
 * direction is text, so the XML writer and applyDirectionTexts must agree on the strings.
 */
#include "studio/ListViewReader.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "core/Log.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-base/StudioLoader.h"
#include "ui/ListView.h"

namespace studio {

using ge::ui::ListView;
using ge::ui::Widget;

namespace {

// Gravities are 0 to 5; another is logged and not applied.
void applyGravity(ListView* list, int code) {
    if (code < 0 || code > 5) {
        ge::log("studio: list gravity %d is not 0 to 5; the gravity is kept", code);
        return;
    }
    list->setGravity(static_cast<ListView::Gravity>(code));
}

void applyMargin(ListView* list, float margin) {
    // Infinity is refused along with NaN; a finite negative margin passes through.
    if (!std::isfinite(margin)) {
        ge::log("studio: list item margin is not a number; the margin is kept");
        return;
    }
    list->setItemsMargin(margin);
}

// The panel pass sets the stored layout type ("layoutType", absolute when
// absent), and the list changes its layout type only when its direction
// changes: a vertical list (the list's own direction) would keep an
// absolute layout and pile its items up. Its layout type follows its
// direction, as when the direction is set in code.
void matchLayoutToDirection(ListView* list) {
    using Type = ge::ui::Layout::Type;
    switch (list->getDirection()) {
    case ListView::Direction::VERTICAL:
        list->setLayoutType(Type::VERTICAL);
        break;
    case ListView::Direction::HORIZONTAL:
        list->setLayoutType(Type::HORIZONTAL);
        break;
    case ListView::Direction::SNAP_VERTICAL:
        list->setLayoutType(Type::SNAP_VERTICAL);
        break;
    case ListView::Direction::SNAP_HORIZONTAL:
        list->setLayoutType(Type::SNAP_HORIZONTAL);
        break;
    // For a direction outside these four, the layout type set by the panel pass stays.
    default:
        break;
    }
}

// The editor stores the direction as text: empty for a horizontal list,
// "Vertical" for a vertical one; the gravity is the text of the cross axis.
void applyDirectionTexts(ListView* list, const csb::ListViewOptions* options) {
    // An absent string counts as an empty one, so a table without a direction text gives a
    // horizontal list.
    auto text = [](const flatbuffers::String* s) { return s ? s->str() : std::string(); };
    const std::string direction = text(options->directionType());
    if (direction.empty()) {
        list->setDirection(ListView::Direction::HORIZONTAL);
        const std::string gravity = text(options->verticalType());
        // Empty text means the first edge, top here and left for a vertical list. An unknown text
        // sets no gravity at all.
        if (gravity.empty()) {
            list->setGravity(ListView::Gravity::TOP);
        } else if (gravity == "Align_Bottom") {
            list->setGravity(ListView::Gravity::BOTTOM);
        } else if (gravity == "Align_VerticalCenter") {
            list->setGravity(ListView::Gravity::CENTER_VERTICAL);
        }
    } else if (direction == "Vertical") {
        // Only the cross axis is read: "Vertical" with horizontalType "Align_Right" gives a
        // vertical list with right gravity, and verticalType is ignored. A direction text that is
        // neither empty nor "Vertical" changes nothing.
        list->setDirection(ListView::Direction::VERTICAL);
        const std::string gravity = text(options->horizontalType());
        if (gravity.empty()) {
            list->setGravity(ListView::Gravity::LEFT);
        } else if (gravity == "Align_Right") {
            list->setGravity(ListView::Gravity::RIGHT);
        } else if (gravity == "Align_HorizontalCenter") {
            list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
        }
    }
}

}  // namespace

STUDIO_READER_INSTANCE(ListViewReader)

std::string ListViewReader::optionsType() const { return "ListViewOptions"; }

void ListViewReader::setPropsFromJson(Widget* widget, const rapidjson::Value& options) {
    // Runs before the cast is tested, so a widget that is no list still gets its scroll view
    // properties.
    ScrollViewReader::setPropsFromJson(widget, options);
    auto* list = dynamic_cast<ListView*>(widget);
    if (!list) return;
    DictionaryHelper* dh = DictionaryHelper::getInstance();
    // Absent keys still cause a call, with 2 for the direction, 3 for the gravity and 0 for the
    // margin.
    applyDirection(list, dh->getFloatValue_json(options, "direction", 2.0f));
    applyGravity(list, dh->getIntValue_json(options, "gravity", 3));
    applyMargin(list, dh->getFloatValue_json(options, "itemMargin", 0.0f));
    // Has to come last, as it reads back the direction applied above and replaces the layout type
    // of the base pass.
    matchLayoutToDirection(list);
}

void ListViewReader::setPropsFromBinary(Widget* widget, StudioLoader* loader, const stExpStudioNode* options) {
    auto* list = dynamic_cast<ListView*>(widget);
    if (!list || !loader || !options) return;
    ScrollViewReader::setPropsFromBinary(widget, loader, options);
    const stExpStudioNode* children = options->GetChildArray(loader);
    // Picks out just the three list keys and passes over the others. An absent key makes no call
    // here, whereas the JSON loader applies a default.
    for (int i = 0; i < options->GetChildNum(); ++i) {
        const stExpStudioNode* child = children + i;
        const std::string key = child->GetName(loader);
        if (key == "direction") {
            applyDirection(list, intFromText(child->GetValue(loader)));
        } else if (key == "gravity") {
            applyGravity(list, intFromText(child->GetValue(loader)));
        } else if (key == "itemMargin") {
            applyMargin(list, floatFromText(child->GetValue(loader)));
        }
    }
    // Waits for the end of the loop because the direction may be stored at any position among the
    // children.
    matchLayoutToDirection(list);
}

flatbuffers::Offset<flatbuffers::Table> ListViewReader::createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                             flatbuffers::FlatBufferBuilder* builder) {
    if (!object || !builder) return 0;
    // The panel fields and the strings below are written to the builder before the list's table
    // starts, since flatbuffers cannot nest them.
    const PanelFields f = panelFieldsFromXml(object, builder);
    csb::SizeData innerSize;
    bool bounce = false;
    scrollFieldsFromXml(object, &innerSize, &bounce);
    const char* margin = object->Attribute("ItemMargin");
    const char* direction = object->Attribute("DirectionType");
    const char* horizontal = object->Attribute("HorizontalType");
    const char* vertical = object->Attribute("VerticalType");
    // A missing attribute is stored as an empty string, which has a meaning on loading: an object
    // without any of the three becomes a horizontal list with top gravity.
    const auto directionType = builder->CreateString(direction ? direction : "");
    const auto horizontalType = builder->CreateString(horizontal ? horizontal : "");
    const auto verticalType = builder->CreateString(vertical ? vertical : "");
    // The numeric direction stays 0 because this loader takes the direction from the text. The
    // margin is cut to a whole number, so "7.5" is stored as 7.
    const auto options = csb::CreateListViewOptions(
        *builder, f.widgetOptions, f.image, f.clipEnabled, &f.bgColor, &f.bgStartColor, &f.bgEndColor, f.colorType,
        f.bgColorOpacity, &f.colorVector, &f.capInsets, &f.scale9Size, f.scale9Enabled, &innerSize, /*direction=*/0,
        bounce, margin ? std::atoi(margin) : 0, directionType, horizontalType, verticalType);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ListViewReader::setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* table) {
    auto* list = dynamic_cast<ListView*>(node);
    const auto* options = reinterpret_cast<const csb::ListViewOptions*>(table);
    if (!list || !options) return;
    applyPanelBackground(list, options);
    applyInnerSize(list, options->innerSize());
    list->setBounceEnabled(options->bounceEnabled());
    // No matchLayoutToDirection follows, because the panel steps used here do not set a layout
    // type themselves as the JSON and binary ones do.
    applyDirectionTexts(list, options);
    // The stored margin is an integer and so always finite, which is why applyMargin's test is not
    // needed.
    list->setItemsMargin(static_cast<float>(options->itemMargin()));
    applyPanelSize(list, options);
}

ge::Node* ListViewReader::createNodeFromFlatBuffers(const flatbuffers::Table* options) {
    return createWithOptions<ListView>(options);
}

}  // namespace studio
