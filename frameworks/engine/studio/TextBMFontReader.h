#pragma once
// The reader of bitmap-font labels (ge::ui::TextBMFont, editor class
// "LabelBMFont"): the font file and the text, in the three stored forms.
#include "studio/WidgetReader.h"

namespace studio {

class TextBMFontReader : public WidgetReader {
public:
    static TextBMFontReader* getInstance();
    static ge::Ref* createInstance();

    STUDIO_WIDGET_READER_OPERATIONS

protected:
    TextBMFontReader() = default;
};

}  // namespace studio
