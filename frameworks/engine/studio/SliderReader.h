#pragma once
// The reader of sliders (ge::ui::Slider): bar, progress and ball textures,
// percent, and the nine-slice switch with the bar's length, in the three
// stored forms.
#include "studio/WidgetReader.h"

namespace studio {

class SliderReader : public WidgetReader {
public:
    static SliderReader* getInstance();
    static ge::Ref* createInstance();

    STUDIO_WIDGET_READER_OPERATIONS

protected:
    SliderReader() = default;
};

}  // namespace studio
