/*
 * Maps older widget names by exact, case-sensitive match; no result is itself an older name, so
 * repeating the mapping changes nothing.
 */
#include "studio-base/EditorClassNames.h"

namespace studio {

std::string widgetClassOfEditorClass(const std::string& name) {
    if (name == "Panel") return "Layout";
    if (name == "TextArea" || name == "Label") return "Text";
    if (name == "TextButton") return "Button";
    if (name == "LabelAtlas") return "TextAtlas";
    if (name == "LabelBMFont") return "TextBMFont";
    return name;
}

}  // namespace studio
