#pragma once
// The reader of scroll views (ge::ui::ScrollView): a panel's properties
// plus the inner container's size, the scroll direction and bouncing, in
// the three stored forms. The list reader builds on it.
#include "studio/LayoutReader.h"
#include "ui/ScrollView.h"

namespace studio {

class ScrollViewReader : public LayoutReader {
public:
    static ScrollViewReader* getInstance();
    static ge::Ref* createInstance();

    STUDIO_WIDGET_READER_OPERATIONS

protected:
    ScrollViewReader() = default;

    // A stored direction code given to the view when it is one of 0 to 5;
    // another (or a number that is not one) is logged and not applied.
    static void applyDirection(ge::ui::ScrollView* view, double code);
    // An inner size side that is negative or not a number is logged and
    // read as `fallback`.
    static float innerSide(float value, float fallback);
    // The scroll fields of an editor XML object: "InnerNodeSize" and
    // "IsBounceEnabled" (starting at 200 x 300 and false).
    static void scrollFieldsFromXml(const tinyxml2::XMLElement* object, csb::SizeData* innerSize, bool* bounce);
    static void applyInnerSize(ge::ui::ScrollView* view, const csb::SizeData* size);
};

}  // namespace studio
