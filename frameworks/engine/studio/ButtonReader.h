#pragma once
// The reader of buttons (ge::ui::Button): the three state textures, the
// nine-slice switch, insets and size, and the title (text, colour, font and
// size), in the three stored forms.
#include "studio/WidgetReader.h"

namespace studio {

class ButtonReader : public WidgetReader {
public:
    static ButtonReader* getInstance();
    static ge::Ref* createInstance();

    STUDIO_WIDGET_READER_OPERATIONS

protected:
    ButtonReader() = default;
};

}  // namespace studio
