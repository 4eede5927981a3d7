#pragma once
// The reader of panels (ge::ui::Layout, editor class "Panel"): background
// colour (none, solid or gradient, with opacity and direction), background
// image with nine-slice insets, clipping and the layout type, in the three
// stored forms; also the LayoutOptions writer of the editor XML. The scroll
// and page container readers build on it; its JSON colour defaults depend on
// the widget's class.
#include <string>

#include "studio/WidgetReader.h"
#include "ui/Layout.h"

namespace studio {

class LayoutReader : public WidgetReader {
public:
    static LayoutReader* getInstance();
    static ge::Ref* createInstance();

    STUDIO_WIDGET_READER_OPERATIONS

protected:
    LayoutReader() = default;

    // The panel fields of an editor XML object, shared by every panel
    // kind's option table (their first twelve fields).
    struct PanelFields {
        flatbuffers::Offset<csb::FileData> image;
        bool clipEnabled = false;
        csb::ColorData bgColor{255, 0, 0, 0};
        csb::ColorData bgStartColor{255, 0, 0, 0};
        csb::ColorData bgEndColor{255, 0, 0, 0};
        int colorType = 0;
        uint8_t bgColorOpacity = 255;
        csb::Vec2Data colorVector{0.0f, -0.5f};
        csb::CapInsetsData capInsets{0.0f, 0.0f, 0.0f, 0.0f};
        csb::SizeData scale9Size{0.0f, 0.0f};
        bool scale9Enabled = false;
        flatbuffers::Offset<csb::CommonNodeOptions> widgetOptions;
    };
    // Writes the common table and the background image reference.
    PanelFields panelFieldsFromXml(const tinyxml2::XMLElement* object, flatbuffers::FlatBufferBuilder* builder);

    // A panel kind's option table in two steps around what the kind adds:
    // the background and the node colour first, then the common options
    // and the size.
    template <class Options>
    void applyPanelBackground(ge::ui::Layout* panel, const Options* options) {
        panel->setClippingEnabled(options->clipEnabled());
        panel->setBackGroundImageScale9Enabled(options->backGroundScale9Enabled());
        if (const auto* vector = options->colorVector()) {
            panel->setBackGroundColorVector(ge::Vec2(vector->x(), vector->y()));
        }
        panel->setBackGroundColorType(colorTypeOf(options->colorType()));
        panel->setBackGroundColor(colorOf(options->bgStartColor()), colorOf(options->bgEndColor()));
        panel->setBackGroundColor(colorOf(options->bgColor()));
        panel->setBackGroundColorOpacity(options->bgColorOpacity());
        loadTextureFromFileData(panel, &ge::ui::Layout::setBackGroundImage, options->backGroundImageData());
        if (const csb::CommonNodeOptions* common = options->widgetOptions()) {
            if (const auto* c = common->color()) panel->setColor(ge::Color3B(c->r(), c->g(), c->b()));
            panel->setOpacity(common->alpha());
        }
    }
    template <class Options>
    void applyPanelSize(ge::ui::Layout* panel, const Options* options) {
        applyPanelSize(panel, options->widgetOptions(), options->backGroundScale9Enabled(), options->capInsets(),
                       options->scale9Size());
    }
    void applyPanelSize(ge::ui::Layout* panel, const csb::CommonNodeOptions* common, bool scale9,
                        const csb::CapInsetsData* capInsets, const csb::SizeData* scale9Size);

    static ge::Color3B colorOf(const csb::ColorData* data);
    // Colour types are 0 to 2; another is logged and read as none.
    static ge::ui::Layout::BackGroundColorType colorTypeOf(int value);
};

}  // namespace studio
