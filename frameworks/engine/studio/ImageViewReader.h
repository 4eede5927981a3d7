#pragma once
// The reader of images (ge::ui::ImageView): texture and nine-slice
// settings (switch, cap insets, size), in the three stored forms.
#include "studio/WidgetReader.h"

namespace studio {

class ImageViewReader : public WidgetReader {
public:
    static ImageViewReader* getInstance();
    static ge::Ref* createInstance();

    STUDIO_WIDGET_READER_OPERATIONS

protected:
    ImageViewReader() = default;
};

}  // namespace studio
