#pragma once
// The editor's older class names of widgets, as the widget classes name
// them: "Panel" is a Layout, "TextArea" and "Label" a Text, "TextButton" a
// Button, "LabelAtlas" a TextAtlas, "LabelBMFont" a TextBMFont; any other
// name stays as it is.
#include <string>

namespace studio {

std::string widgetClassOfEditorClass(const std::string& editorClassName);

}  // namespace studio
