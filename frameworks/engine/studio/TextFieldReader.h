#pragma once
// The reader of one-line text inputs (ge::ui::TextField): place-holder,
// text, font, touch area, length limit and password mode, in the three
// stored forms.
#include "studio/WidgetReader.h"

namespace studio {

class TextFieldReader : public WidgetReader {
public:
    static TextFieldReader* getInstance();
    static ge::Ref* createInstance();

    STUDIO_WIDGET_READER_OPERATIONS

protected:
    TextFieldReader() = default;
};

}  // namespace studio
