#pragma once
// The reader of progress bars (ge::ui::LoadingBar): texture, nine-slice
// insets, direction and percent, in the three stored forms.
#include "studio/WidgetReader.h"

namespace studio {

class LoadingBarReader : public WidgetReader {
public:
    static LoadingBarReader* getInstance();
    static ge::Ref* createInstance();

    STUDIO_WIDGET_READER_OPERATIONS

protected:
    LoadingBarReader() = default;
};

}  // namespace studio
