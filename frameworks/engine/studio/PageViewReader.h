#pragma once
// The reader of page views (ge::ui::PageView): a page view stores only a
// panel's properties, so this is the panel reader with the page view's own
// option table and node.
#include "studio/LayoutReader.h"

namespace studio {

class PageViewReader : public LayoutReader {
public:
    static PageViewReader* getInstance();
    static ge::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) override;
    ge::Node* createNodeFromFlatBuffers(const flatbuffers::Table* options) override;
    std::string optionsType() const override;

protected:
    PageViewReader() = default;
};

}  // namespace studio
