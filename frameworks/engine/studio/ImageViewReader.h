#pragma once
// The reader of images (ge::ui::ImageView): texture and nine-slice
// settings (switch, cap insets, size), in the three stored forms.
#include "studio/WidgetReader.h"

namespace studio {

class ImageViewReader : public WidgetReader {
public:
    static ImageViewReader* getInstance();
    static ge::Ref* createInstance();

    void setPropsFromJson(ge::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ge::ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) override;
    ge::Node* createNodeFromFlatBuffers(const flatbuffers::Table* options) override;

protected:
    ImageViewReader() = default;
};

}  // namespace studio
