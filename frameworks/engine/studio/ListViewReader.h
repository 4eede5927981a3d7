#pragma once
// The reader of list views (ge::ui::ListView): a scroll view's properties
// plus the list direction, the items' gravity across it and the margin
// between items, in the three stored forms.
#include "studio/ScrollViewReader.h"

namespace studio {

class ListViewReader : public ScrollViewReader {
public:
    static ListViewReader* getInstance();
    static ge::Ref* createInstance();

    STUDIO_WIDGET_READER_OPERATIONS

protected:
    ListViewReader() = default;
};

}  // namespace studio
