#pragma once
// The editor XML to studio document converter's shared state, as the
// readers' option writers use it: the sprite sheets that resources of type 1
// name (appended while a document is converted) and whether the conversion
// runs for direct loading (simulator mode). The conversion of whole editor
// documents builds on this singleton.
#include <flatbuffers/flatbuffers.h>

#include <string>
#include <vector>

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

    // Sprite-sheet names (strings of the builder being written), in the order
    // met, duplicates kept.
    std::vector<flatbuffers::Offset<flatbuffers::String>> _spriteSheets;
    std::vector<flatbuffers::Offset<flatbuffers::String>> _sheetImages;
    bool _simulatorMode = false;

private:
    StudioXmlConverter() = default;
    static StudioXmlConverter* _instance;
};

}  // namespace studio
