#pragma once
// The reader of text labels (ge::ui::Text, editor classes "Label" and
// "TextArea"): font, size, text, area, alignments and touch scaling, in the
// three stored forms.
#include "studio/WidgetReader.h"

namespace studio {

class TextReader : public WidgetReader {
public:
    static TextReader* getInstance();
    static ge::Ref* createInstance();

    STUDIO_WIDGET_READER_OPERATIONS

protected:
    TextReader() = default;
};

}  // namespace studio
