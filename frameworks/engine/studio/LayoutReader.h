#pragma once
// The reader of panels (ge::ui::Layout, editor class "Panel"): background
// colour (none, solid or gradient, with opacity and direction), background
// image with nine-slice insets, clipping and the layout type, in the three
// stored forms; also the LayoutOptions writer of the editor XML. The scroll
// and page container readers build on it; its JSON colour defaults depend on
// the widget's class.
#include <string>

#include "studio/WidgetReader.h"

namespace studio {

class LayoutReader : public WidgetReader {
public:
    static LayoutReader* getInstance();
    static ge::Ref* createInstance();

    void setPropsFromJson(ge::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ge::ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) override;
    ge::Node* createNodeFromFlatBuffers(const flatbuffers::Table* options) override;

protected:
    LayoutReader() = default;
};

}  // namespace studio
