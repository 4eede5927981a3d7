#pragma once
// The reader of the options every node and widget shares (the
// CommonNodeOptions table of a studio document), and of plain "Node"
// entries, which load as widgets. Every other node and widget reader
// delegates its common options here.
#include "core/Ref.h"
#include "studio/ReaderProtocols.h"
#include "studio-base/CsbDocument_generated.h"

namespace studio {

class NodeReader : public ge::Ref, public NodeReaderProtocol {
public:
    static NodeReader* getInstance();
    static ge::Ref* createInstance();

    // A CommonNodeOptions table from an editor element: its attributes, then
    // its child elements up to the first "Children".
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    // Name, position, scale, skew, anchor, z order, visibility, size,
    // opacity, colour and tag; cascading opacity is always switched on.
    void setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) override;
    // A widget holding the options.
    ge::Node* createNodeFromFlatBuffers(const flatbuffers::Table* options) override;
    std::string optionsType() const override { return "CommonNodeOptions"; }

    // The common table of an element; the widget readers also keep the
    // element's "CallBackType" and "CallBackName" (`withCallbacks`).
    static flatbuffers::Offset<csb::CommonNodeOptions> writeCommonOptions(const tinyxml2::XMLElement* object,
                                                                          flatbuffers::FlatBufferBuilder* builder,
                                                                          bool withCallbacks);

private:
    NodeReader() = default;
};

}  // namespace studio
