#pragma once
// Converts the editor's XML documents into studio documents in memory (it
// writes no file): the node tree, each node's option table written by the
// reader of its class (found by name in the object factory), and the
// timeline action. Its shared state is what the readers' option writers
// use: the sprite sheets that resources of type 1 name (appended while a
// document is converted) and whether the conversion runs for direct loading
// (simulator mode).
#include <flatbuffers/flatbuffers.h>

#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace studio {

class StudioXmlConverter {
public:
    static StudioXmlConverter* getInstance();
    static void destroyInstance();

    // The resource type of a "Type" text of the editor: "Normal" and
    // "Default" are files (0); "MarkedSubImage" is a file in simulator mode;
    // everything else is a sprite frame (1).
    int resourceTypeOf(const std::string& typeText) const;
    // Older editor class names mapped to the widget class names.
    static std::string toWidgetClassName(const std::string& name);

    // The finished document of an editor XML file, in a builder of its own
    // (conversions may nest); null with a log line for a file that does not
    // parse, has no "Content" or a node of a class without a reader.
    std::unique_ptr<flatbuffers::FlatBufferBuilder> convertXmlFile(const std::string& xmlFileName);

    // Sprite-sheet names (strings of the builder being written), in the order
    // met, duplicates kept.
    std::vector<flatbuffers::Offset<flatbuffers::String>> _spriteSheets;
    std::vector<flatbuffers::Offset<flatbuffers::String>> _sheetImages;
    bool _simulatorMode = false;

private:
    StudioXmlConverter() = default;

    flatbuffers::Offset<flatbuffers::Table> convertNode(const tinyxml2::XMLElement* element,
                                                        const std::string& classText,
                                                        flatbuffers::FlatBufferBuilder* builder, int depth);
    flatbuffers::Offset<flatbuffers::Table> convertAction(const tinyxml2::XMLElement* element,
                                                          flatbuffers::FlatBufferBuilder* builder);
    flatbuffers::Offset<flatbuffers::Table> convertTimeline(const tinyxml2::XMLElement* element,
                                                            flatbuffers::FlatBufferBuilder* builder);
    bool _failed = false;
    static StudioXmlConverter* _instance;
};

}  // namespace studio
