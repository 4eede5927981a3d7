/*
 * Ties class names to creator functions in the object factory, so that widgets can be made from a
 * name given as text. The names are the lookup keys, so changing one breaks data that refers to
 * it.
 */
#include "ui/WidgetTypes.h"

#include "core/ObjectFactory.h"
#include "ui/Boxes.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "ui/Widget.h"

namespace ge::ui {

// Has to run before the first widget is created by name. The records are temporaries: constructing
// one does the work, and nothing here keeps it.
void registerWidgetTypes() {
    // A record registers its class as it is made.
    ObjectFactory::TInfo("Widget", &Widget::createInstance);
    ObjectFactory::TInfo("Layout", &Layout::createInstance);
    ObjectFactory::TInfo("Button", &Button::createInstance);
    ObjectFactory::TInfo("ImageView", &ImageView::createInstance);
    ObjectFactory::TInfo("ScrollView", &ScrollView::createInstance);
    ObjectFactory::TInfo("ListView", &ListView::createInstance);
    ObjectFactory::TInfo("PageView", &PageView::createInstance);
    ObjectFactory::TInfo("CheckBox", &CheckBox::createInstance);
    ObjectFactory::TInfo("Slider", &Slider::createInstance);
    ObjectFactory::TInfo("LoadingBar", &LoadingBar::createInstance);
    ObjectFactory::TInfo("Text", &Text::createInstance);
    ObjectFactory::TInfo("TextBMFont", &TextBMFont::createInstance);
    ObjectFactory::TInfo("TextAtlas", &TextAtlas::createInstance);
    ObjectFactory::TInfo("TextField", &TextField::createInstance);
    // The box classes are registered through a lambda that returns the new box as a Ref pointer.
    // The plus sign turns the lambda, which captures nothing, into a plain function pointer.
    ObjectFactory::TInfo("HBox", +[]() -> Ref* { return HBox::create(); });
    ObjectFactory::TInfo("VBox", +[]() -> Ref* { return VBox::create(); });
    ObjectFactory::TInfo("RelativeBox", +[]() -> Ref* { return RelativeBox::create(); });
}

}  // namespace ge::ui
