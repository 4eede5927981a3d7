#pragma once
// Registers the widget classes with the object factory under their class
// names ("Widget", "Layout", "ScrollView", "ListView", "PageView", "Button", "CheckBox", "Slider", "LoadingBar", "HBox", "VBox", "RelativeBox"), so
// that readers create widgets by name. The director's registrar runs it before main; it
// may run again (the first registration of a name wins).
namespace ge::ui {

void registerWidgetTypes();

}  // namespace ge::ui
