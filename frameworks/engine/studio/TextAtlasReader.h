#pragma once
// The reader of character-map labels (ge::ui::TextAtlas, editor class
// "LabelAtlas"): text, glyph image, cell size and first character, handed
// to the label in one call, in the three stored forms.
#include "studio/WidgetReader.h"

namespace studio {

class TextAtlasReader : public WidgetReader {
public:
    static TextAtlasReader* getInstance();
    static ge::Ref* createInstance();

    STUDIO_WIDGET_READER_OPERATIONS

protected:
    TextAtlasReader() = default;
};

}  // namespace studio
