#pragma once
// The readers of the editor's non-widget node classes: plain nodes,
// sprites, particle systems, tile maps, nested node files (project nodes)
// and audio components. Each writes its option table from an editor element
// (common options first, through NodeReader) and builds its node from it.
#include "core/Ref.h"
#include "studio/NodeReader.h"
#include "studio/ReaderProtocols.h"

namespace studio {

class ComAudio;

// A plain node (unlike "Node" entries, which load as widgets).
class SingleNodeReader : public ge::Ref, public NodeReaderProtocol {
public:
    static SingleNodeReader* getInstance();
    static ge::Ref* createInstance();
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) override;
    ge::Node* createNodeFromFlatBuffers(const flatbuffers::Table* options) override;
    std::string optionsType() const override { return "SingleNodeOptions"; }
};

// A sprite showing an image file (type 0) or a sheet frame (type 1).
class SpriteReader : public ge::Ref, public NodeReaderProtocol {
public:
    static SpriteReader* getInstance();
    static ge::Ref* createInstance();
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) override;
    ge::Node* createNodeFromFlatBuffers(const flatbuffers::Table* options) override;
    std::string optionsType() const override { return "SpriteOptions"; }
};

// A particle system from a plist file (type 0 only).
class ParticleReader : public ge::Ref, public NodeReaderProtocol {
public:
    static ParticleReader* getInstance();
    static ge::Ref* createInstance();
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) override;
    ge::Node* createNodeFromFlatBuffers(const flatbuffers::Table* options) override;
    std::string optionsType() const override { return "ParticleOptions"; }
};

// A tile map from a TMX file (type 0 only).
class GameMapReader : public ge::Ref, public NodeReaderProtocol {
public:
    static GameMapReader* getInstance();
    static ge::Ref* createInstance();
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) override;
    ge::Node* createNodeFromFlatBuffers(const flatbuffers::Table* options) override;
    std::string optionsType() const override { return "GameMapOptions"; }
};

// A nested node file: the loader builds the node; this reader writes the
// file name (the editor path with ".csb" in place of its extension) and
// applies the entry's common options to the nested root.
class ProjectNodeReader : public ge::Ref, public NodeReaderProtocol {
public:
    static ProjectNodeReader* getInstance();
    static ge::Ref* createInstance();
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) override;
    ge::Node* createNodeFromFlatBuffers(const flatbuffers::Table*) override { return nullptr; }
    std::string optionsType() const override { return "ProjectNodeOptions"; }
};

// An audio component ("SimpleAudio" entries) for the node that carries it.
class ComAudioReader : public ge::Ref, public NodeReaderProtocol {
public:
    static ComAudioReader* getInstance();
    static ge::Ref* createInstance();
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(const tinyxml2::XMLElement* object,
                                                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsFromFlatBuffers(ge::Node* node, const flatbuffers::Table* options) override;
    ge::Node* createNodeFromFlatBuffers(const flatbuffers::Table*) override { return nullptr; }
    std::string optionsType() const override { return "ComAudioOptions"; }
    // The component with the table's file (type 0), loop flag and name.
    ComAudio* createComAudioFromOptions(const flatbuffers::Table* options);
};

}  // namespace studio
