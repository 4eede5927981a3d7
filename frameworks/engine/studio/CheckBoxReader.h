#pragma once
// The reader of check boxes (ge::ui::CheckBox): the five state textures in
// every stored form; the option table also holds the checked state and the
// bright and enabled state.
#include "studio/WidgetReader.h"

namespace studio {

class CheckBoxReader : public WidgetReader {
public:
    static CheckBoxReader* getInstance();
    static ge::Ref* createInstance();

    STUDIO_WIDGET_READER_OPERATIONS

    // Check box images marked in the editor ("MarkedSubImage") are files
    // whether or not the conversion is for direct loading.
    int resourceTypeFromText(const std::string& typeText) const override;

protected:
    CheckBoxReader() = default;
};

}  // namespace studio
