#pragma once
// The reader of progress bars (ge::ui::LoadingBar): texture, nine-slice
// insets, direction and percent, in the three stored forms.
#include "studio/WidgetReader.h"

namespace studio {

class LoadingBarReader : public WidgetReader {
public:
    static LoadingBarReader* getInstance();
    static ge::Ref* createInstance();

    void setPropsFromJson(ge::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ge::ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) override;
    ge::Node* createNodeFromFlatBuffers(const flatbuffers::Table* options) override;

protected:
    LoadingBarReader() = default;
};

}  // namespace studio
