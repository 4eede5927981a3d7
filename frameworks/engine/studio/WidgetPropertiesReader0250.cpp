// The reader of UI files older than version 250: a fixed table of editor
// classes, each made directly and filled from its own keys.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/NamedFile.h"
#include "core/LoadBudget.h"
#include "scene/DrawnTree.h"
#include "core/Director.h"
#include "core/Log.h"
#include "studio/WidgetPropertiesReader.h"
#include "studio-base/DictionaryHelper.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextField.h"

namespace studio {

using ge::Color3B;
using ge::Rect;
using ge::Size;
using ge::Vec2;
using ge::ui::Widget;

namespace {

// Shorthand for the shared helper, through which the functions here read their JSON keys.
DictionaryHelper* dh() { return DictionaryHelper::getInstance(); }

// Tells a missing key from a stored zero or false. Setters guarded by it leave the widget's own
// value alone when the key is absent; unguarded ones write the helper's default instead.
bool has(const rapidjson::Value& options, const char* key) { return dh()->checkObjectExist_json(options, key); }

// Shared by buttons, images and panels, which use the same four keys. Callers ask for it only when
// their scale-9 flag is on.
Rect capInsets(const rapidjson::Value& options) {
    return Rect(dh()->getFloatValue_json(options, "capInsetsX"), dh()->getFloatValue_json(options, "capInsetsY"),
                dh()->getFloatValue_json(options, "capInsetsWidth"), dh()->getFloatValue_json(options, "capInsetsHeight"));
}

// The value for absent stands in for each missing channel separately: with 255, a file that stores
// only a red of 10 gives (10, 255, 255). Channels are narrowed to a byte, so stored values are
// expected within 0 to 255.
Color3B colorOf(const rapidjson::Value& options, const char* r, const char* g, const char* b, int absent) {
    return Color3B(static_cast<uint8_t>(dh()->getIntValue_json(options, r, absent)),
                   static_cast<uint8_t>(dh()->getIntValue_json(options, g, absent)),
                   static_cast<uint8_t>(dh()->getIntValue_json(options, b, absent)));
}

// Cell sizes divided by the content scale, cut to whole pixels; a size that
// is no whole size (negative, not a number, beyond an int) is refused.
bool cellSize(float stored, float scale, int* cell) {
    // For example, 33 stored at a scale of 2 gives 16.5 and so a cell of 16. A scale of zero or
    // less is not divided by; the stored size is then used as it is.
    const float value = scale > 0.0f ? stored / scale : stored;
    // The test must come before the cast, since converting a float outside the range of int is
    // undefined. INT_MAX as a float rounds up to 2147483648, hence the >= that shuts out this
    // value too. On refusal *cell is left untouched.
    if (!std::isfinite(value) || value < 0.0f || value >= static_cast<float>(INT_MAX)) return false;
    *cell = static_cast<int>(value);
    return true;
}

}  // namespace

// ------------------------------------------------------------------ tree

Widget* WidgetPropertiesReader0250::widgetFromJsonNode(const rapidjson::Value& object) {
    // Opened for each node and handed to loadedTreeFits with the finished subtree at the end. A
    // subtree that does not fit is answered as null, and the parent then goes on without it.
    ge::LoadBudget::Scope budget("a widget tree", ge::LoadBudget::Names::Content);
    if (!object.IsObject() || !ge::LoadBudget::charge(ge::LoadBudget::Kind::Node)) return nullptr;
    const char* classname = dh()->getStringValue_json(object, "classname", nullptr);
    const rapidjson::Value& options = dh()->getSubDictionary_json(object, "options");
    // A missing classname becomes an empty name, which matches none of the classes below and so
    // ends in the null return.
    const std::string name = classname ? classname : "";
    using namespace ge::ui;
    Widget* widget = nullptr;
    // Some kinds have two editor names for one widget: "Button" and "TextButton" here, "Label" and
    // "TextArea", "ScrollView" and "DragPanel" further down. Each apply function casts the widget
    // to its kind without a check, so a branch must pair it with the class it creates.
    if (name == "Button" || name == "TextButton") {
        widget = Button::create();
        if (widget) applyButtonProps(widget, options);
    } else if (name == "CheckBox") {
        widget = CheckBox::create();
        if (widget) applyCheckBoxProps(widget, options);
    } else if (name == "Label" || name == "TextArea") {
        widget = Text::create();
        if (widget) applyLabelProps(widget, options);
    } else if (name == "LabelAtlas") {
        widget = TextAtlas::create();
        if (widget) applyLabelAtlasProps(widget, options);
    } else if (name == "LabelBMFont") {
        widget = TextBMFont::create();
        if (widget) applyLabelBMFontProps(widget, options);
    } else if (name == "LoadingBar") {
        widget = LoadingBar::create();
        if (widget) applyLoadingBarProps(widget, options);
    } else if (name == "ScrollView" || name == "DragPanel") {
        widget = ScrollView::create();
        if (widget) applyScrollViewProps(widget, options);
    } else if (name == "TextField") {
        widget = TextField::create();
        if (widget) applyTextFieldProps(widget, options);
    } else if (name == "ImageView") {
        widget = ImageView::create();
        if (widget) applyImageViewProps(widget, options);
    } else if (name == "Panel") {
        widget = Layout::create();
        if (widget) applyPanelProps(widget, options);
    } else if (name == "Slider") {
        widget = Slider::create();
        if (widget) applySliderProps(widget, options);
    }
    // Another class makes no widget; its children have nothing to hang on.
    if (!widget) return nullptr;
    // The depth counter belongs to the base class and is reset in createTreeFromJson. At the limit
    // the widget is kept without its children, and the return comes before the increment, so the
    // count stays right for the siblings.
    if (_depth >= kMaxDepth) {
        ge::log("studio: UI file nests widgets deeper than %d levels; the deeper ones are left out", kMaxDepth);
        return ge::loadedTreeFits(budget, widget) ? widget : nullptr;
    }
    ++_depth;
    // A node without a "children" array counts as having none.
    const int count = dh()->getArrayCount_json(object, "children", 0);
    for (int i = 0; i < count; ++i) {
        // Children are added with their stored positions. The anchor shift of the 0300 reader's
        // attachChild has no counterpart here.
        Widget* child = widgetFromJsonNode(dh()->getDictionaryFromArray_json(object, "children", i));
        if (child) widget->addChild(child);
    }
    --_depth;
    // Checked only after the children are attached, so that the whole subtree is measured.
    return ge::loadedTreeFits(budget, widget) ? widget : nullptr;
}

// A missing or empty name gives an empty string, which the callers pass on to the load functions
// as it is; it is never joined with the UI file's path.
std::string WidgetPropertiesReader0250::textureName(const rapidjson::Value& options, const char* key) const {
    const char* name = dh()->getStringValue_json(options, key, nullptr);
    if (!name || name[0] == '\0') return std::string();
    return textureType(options) == Widget::TextureResType::PLIST ? std::string(name) : ge::namedFileName(name, _filePath);
}

// One flag covers the whole widget, so all its textures come either from sprite sheets or from
// files. The name and the type given to a load call must both follow this flag, which is why
// textureName asks here too.
Widget::TextureResType WidgetPropertiesReader0250::textureType(const rapidjson::Value& options) {
    return dh()->getBooleanValue_json(options, "useMergedTexture") ? Widget::TextureResType::PLIST
                                                                    : Widget::TextureResType::LOCAL;
}

// ------------------------------------------------------------------ common

void WidgetPropertiesReader0250::applyWidgetProps(Widget* widget, const rapidjson::Value& options) {
    // The common part, run first by the functions for each kind so that their own keys can
    // override it, as scale9Width does with width.
    if (has(options, "ignoreSize")) widget->ignoreContentAdaptWithSize(dh()->getBooleanValue_json(options, "ignoreSize"));
    widget->setContentSize(Size(dh()->getFloatValue_json(options, "width"), dh()->getFloatValue_json(options, "height")));
    widget->setTag(dh()->getIntValue_json(options, "tag"));
    widget->setActionTag(dh()->getIntValue_json(options, "actiontag"));
    widget->setTouchEnabled(dh()->getBooleanValue_json(options, "touchAble"));
    // A widget without a stored name is called "default", so several widgets of a tree may share
    // that name.
    widget->setName(dh()->getStringValue_json(options, "name", "default"));
    widget->setPosition(Vec2(dh()->getFloatValue_json(options, "x"), dh()->getFloatValue_json(options, "y")));
    // Scale, rotation and visibility are written only when stored; a missing scaleX must not
    // replace the widget's own scale with the helper's default.
    if (has(options, "scaleX")) widget->setScaleX(dh()->getFloatValue_json(options, "scaleX"));
    if (has(options, "scaleY")) widget->setScaleY(dh()->getFloatValue_json(options, "scaleY"));
    if (has(options, "rotation")) widget->setRotation(dh()->getFloatValue_json(options, "rotation"));
    if (has(options, "visible")) widget->setVisible(dh()->getBooleanValue_json(options, "visible"));
    widget->setLocalZOrder(dh()->getIntValue_json(options, "ZOrder"));
}

// The closing part of each kind: opacity, colour, anchor and flips. Panels pass through it as
// well, so a scroll view runs it in applyPanelProps and once more at its own end.
void WidgetPropertiesReader0250::applyColorProps(Widget* widget, const rapidjson::Value& options) {
    if (has(options, "opacity")) widget->setOpacity(static_cast<uint8_t>(dh()->getIntValue_json(options, "opacity")));
    // Missing channels count as 255, so a widget without stored colours is set to white, which
    // leaves its texture untinted.
    widget->setColor(colorOf(options, "colorR", "colorG", "colorB", 255));
    // Goes through the base class to the shared WidgetReader, the one place where this reader
    // borrows from the newer format's readers.
    applyAnchorPointFromJson(widget, options);
    widget->setFlippedX(dh()->getBooleanValue_json(options, "flipX"));
    widget->setFlippedY(dh()->getBooleanValue_json(options, "flipY"));
}

// ------------------------------------------------------------------ kinds

void WidgetPropertiesReader0250::applyButtonProps(Widget* widget, const rapidjson::Value& options) {
    // Sets width and height first; the scale-9 size below may replace them.
    applyWidgetProps(widget, options);
    auto* button = static_cast<ge::ui::Button*>(widget);
    const bool scale9 = dh()->getBooleanValue_json(options, "scale9Enable");
    button->setScale9Enabled(scale9);
    // All three states are passed in one call with a single type; a state the file leaves out goes
    // in as an empty name.
    button->loadTextures(textureName(options, "normal"), textureName(options, "pressed"),
                         textureName(options, "disabled"), textureType(options));
    if (scale9) {
        button->setCapInsets(capInsets(options));
        // Both sides are needed. With width 100 and height 40 from the common part, a scale9Width
        // of 200 and a scale9Height of 60 set 200 x 60 instead; with only one of them stored, the
        // earlier size request stands.
        if (has(options, "scale9Width") && has(options, "scale9Height")) {
            button->setContentSize(
                Size(dh()->getFloatValue_json(options, "scale9Width"), dh()->getFloatValue_json(options, "scale9Height")));
        }
    }
    if (has(options, "text")) button->setTitleText(dh()->getStringValue_json(options, "text", ""));
    // Unlike the text and the font, the title colour is written even when it is not stored, and is
    // then white.
    button->setTitleColor(colorOf(options, "textColorR", "textColorG", "textColorB", 255));
    if (has(options, "fontSize")) button->setTitleFontSize(static_cast<float>(dh()->getIntValue_json(options, "fontSize")));
    if (has(options, "fontName")) button->setTitleFontName(dh()->getStringValue_json(options, "fontName", ""));
    applyColorProps(widget, options);
}

void WidgetPropertiesReader0250::applyCheckBoxProps(Widget* widget, const rapidjson::Value& options) {
    applyWidgetProps(widget, options);
    auto* box = static_cast<ge::ui::CheckBox*>(widget);
    // Mind the order of the arguments: box, selected box and cross come first, then the disabled
    // box and the disabled cross.
    box->loadTextures(textureName(options, "backGroundBox"), textureName(options, "backGroundBoxSelected"),
                      textureName(options, "frontCross"), textureName(options, "backGroundBoxDisabled"),
                      textureName(options, "frontCrossDisabled"), textureType(options));
    // A missing "selectedState" is written too, so the state is set from the helper's default and
    // not left as created.
    box->setSelected(dh()->getBooleanValue_json(options, "selectedState"));
    applyColorProps(widget, options);
}

void WidgetPropertiesReader0250::applyImageViewProps(Widget* widget, const rapidjson::Value& options) {
    applyWidgetProps(widget, options);
    auto* image = static_cast<ge::ui::ImageView*>(widget);
    const bool scale9 = dh()->getBooleanValue_json(options, "scale9Enable");
    image->setScale9Enabled(scale9);
    image->loadTexture(textureName(options, "fileName"), textureType(options));
    // The stored size and the insets matter only for a stretched image; without the flag these
    // keys are ignored even if the file has them.
    if (scale9) {
        if (has(options, "scale9Width") && has(options, "scale9Height")) {
            image->setContentSize(
                Size(dh()->getFloatValue_json(options, "scale9Width"), dh()->getFloatValue_json(options, "scale9Height")));
        }
        image->setCapInsets(capInsets(options));
    }
    applyColorProps(widget, options);
}

void WidgetPropertiesReader0250::applyLabelProps(Widget* widget, const rapidjson::Value& options) {
    applyWidgetProps(widget, options);
    auto* text = static_cast<ge::ui::Text*>(widget);
    text->setTouchScaleChangeEnabled(dh()->getBooleanValue_json(options, "touchScaleEnable"));
    // Written without a guard: a label with no "text" key is set to an empty string.
    text->setString(dh()->getStringValue_json(options, "text", ""));
    if (has(options, "fontSize")) text->setFontSize(static_cast<float>(dh()->getIntValue_json(options, "fontSize")));
    if (has(options, "fontName")) text->setFontName(dh()->getStringValue_json(options, "fontName", ""));
    // Width and height are taken together or not at all. Zero is accepted for either side, a
    // negative value is not: 200 x 0 is applied, while 200 x -1 is logged and the area stays as it
    // was.
    if (has(options, "areaWidth") && has(options, "areaHeight")) {
        const Size area(dh()->getFloatValue_json(options, "areaWidth"), dh()->getFloatValue_json(options, "areaHeight"));
        if (area.width >= 0.0f && area.height >= 0.0f) {
            text->setTextAreaSize(area);
        } else {
            ge::log("studio: Label area %f x %f is not a size; it is kept", static_cast<double>(area.width),
                    static_cast<double>(area.height));
        }
    }
    // Alignments are 0 to 2; another is logged and not applied.
    for (const char* key : {"hAlignment", "vAlignment"}) {
        // One loop serves both keys, and the first letter tells them apart further down. Each is
        // judged alone, so a bad horizontal value does not keep a good vertical one from being
        // applied.
        if (!has(options, key)) continue;
        const int alignment = dh()->getIntValue_json(options, key);
        if (alignment < 0 || alignment > 2) {
            ge::log("studio: Label %s %d is not 0 to 2; it is kept", key, alignment);
        } else if (key[0] == 'h') {
            // The range test above makes this cast valid; a wider range there would need matching
            // values in both alignment enums.
            text->setTextHorizontalAlignment(static_cast<ge::TextHAlignment>(alignment));
        } else {
            text->setTextVerticalAlignment(static_cast<ge::TextVAlignment>(alignment));
        }
    }
    applyColorProps(widget, options);
}

void WidgetPropertiesReader0250::applyLabelAtlasProps(Widget* widget, const rapidjson::Value& options) {
    applyWidgetProps(widget, options);
    auto* atlas = static_cast<ge::ui::TextAtlas*>(widget);
    const char* charMap = dh()->getStringValue_json(options, "charMapFile", nullptr);
    // The atlas takes text, file, cell size and first character in one call, so all five keys must
    // be present; with one missing, none of them is applied and only the common properties take
    // effect.
    const bool complete = has(options, "stringValue") && has(options, "charMapFile") && has(options, "itemWidth") &&
                          has(options, "itemHeight") && has(options, "startCharMap");
    if (complete && charMap && charMap[0] != '\0') {
        ge::Director* director = ge::Director::getInstance();
        // Stored cell sizes are divided by the content scale; without a Director a scale of 1
        // leaves them as stored.
        const float scale = director ? director->getContentScaleFactor() : 1.0f;
        int width = 0, height = 0;
        // Both sides must pass. If the height is refused, the width already worked out is dropped
        // with it and setProperty is not called.
        if (cellSize(dh()->getFloatValue_json(options, "itemWidth"), scale, &width) &&
            cellSize(dh()->getFloatValue_json(options, "itemHeight"), scale, &height)) {
            atlas->setProperty(dh()->getStringValue_json(options, "stringValue", ""), ge::namedFileName(charMap, _filePath), width, height,
                               dh()->getStringValue_json(options, "startCharMap", ""));
        } else {
            ge::log("studio: LabelAtlas cells are not a size; the label is left as it was");
        }
    }
    applyColorProps(widget, options);
}

void WidgetPropertiesReader0250::applyLabelBMFontProps(Widget* widget, const rapidjson::Value& options) {
    applyWidgetProps(widget, options);
    auto* label = static_cast<ge::ui::TextBMFont*>(widget);
    const char* font = dh()->getStringValue_json(options, "fileName", nullptr);
    // The font is set before the text, and only when a name is stored. The text is written in
    // either case, empty when the key is missing.
    if (font && font[0] != '\0') label->setFntFile(ge::namedFileName(font, _filePath));
    label->setString(dh()->getStringValue_json(options, "text", ""));
    applyColorProps(widget, options);
}

void WidgetPropertiesReader0250::applyLoadingBarProps(Widget* widget, const rapidjson::Value& options) {
    applyWidgetProps(widget, options);
    auto* bar = static_cast<ge::ui::LoadingBar*>(widget);
    bar->loadTexture(textureName(options, "texture"), textureType(options));
    const int direction = dh()->getIntValue_json(options, "direction");
    // Tested before the cast, so that only the two known directions reach the enum.
    if (direction == 0 || direction == 1) {
        bar->setDirection(static_cast<ge::ui::LoadingBar::Direction>(direction));
    } else {
        ge::log("studio: LoadingBar direction %d is not 0 or 1; it is kept", direction);
    }
    // Read as a whole number and then widened to the float that setPercent takes.
    bar->setPercent(static_cast<float>(dh()->getIntValue_json(options, "percent")));
    applyColorProps(widget, options);
}

void WidgetPropertiesReader0250::applySliderProps(Widget* widget, const rapidjson::Value& options) {
    applyWidgetProps(widget, options);
    auto* slider = static_cast<ge::ui::Slider*>(widget);
    const bool scale9 = dh()->getBooleanValue_json(options, "barTextureScale9Enable");
    slider->setScale9Enabled(scale9);
    // Read once and used for the bar, the ball and the progress textures alike.
    const auto type = textureType(options);
    if (has(options, "barFileName")) {
        slider->loadBarTexture(textureName(options, "barFileName"), type);
        if (scale9) {
            // The bar's length replaces the width only, and only for a stretched bar that names a
            // texture. The height is read back after the bar is loaded: with a length of 300 and a
            // current height of 20, the slider becomes 300 x 20.
            slider->setContentSize(Size(dh()->getFloatValue_json(options, "length"), slider->getContentSize().height));
        }
    }
    // Called without a guard, unlike the bar: balls the file does not name are passed as empty
    // names.
    slider->loadSlidBallTextures(textureName(options, "ballNormal"), textureName(options, "ballPressed"),
                                 textureName(options, "ballDisabled"), type);
    slider->setPercent(static_cast<float>(dh()->getIntValue_json(options, "percent")));
    slider->loadProgressBarTexture(textureName(options, "progressBarFileName"), type);
    applyColorProps(widget, options);
}

void WidgetPropertiesReader0250::applyTextFieldProps(Widget* widget, const rapidjson::Value& options) {
    applyWidgetProps(widget, options);
    auto* field = static_cast<ge::ui::TextField*>(widget);
    if (has(options, "placeHolder")) field->setPlaceHolder(dh()->getStringValue_json(options, "placeHolder", ""));
    field->setString(dh()->getStringValue_json(options, "text", ""));
    if (has(options, "fontSize")) field->setFontSize(dh()->getIntValue_json(options, "fontSize"));
    if (has(options, "fontName")) field->setFontName(dh()->getStringValue_json(options, "fontName", ""));
    // The touch size is independent of width and height and is set only when both of its sides are
    // stored.
    if (has(options, "touchSizeWidth") && has(options, "touchSizeHeight")) {
        field->setTouchSize(
            Size(dh()->getFloatValue_json(options, "touchSizeWidth"), dh()->getFloatValue_json(options, "touchSizeHeight")));
    }
    const bool maxLengthEnabled = dh()->getBooleanValue_json(options, "maxLengthEnable");
    // The flag is written either way, but the limit itself is read only when the flag is on; a
    // maxLength stored beside a false flag has no effect.
    field->setMaxLengthEnabled(maxLengthEnabled);
    if (maxLengthEnabled) field->setMaxLength(dh()->getIntValue_json(options, "maxLength"));
    const bool passwordEnabled = dh()->getBooleanValue_json(options, "passwordEnable");
    field->setPasswordEnabled(passwordEnabled);
    // Follows the same pattern as the length limit: the masking text counts only with the password
    // flag on.
    if (passwordEnabled) field->setPasswordStyleText(dh()->getStringValue_json(options, "passwordStyleText", ""));
    applyColorProps(widget, options);
}

// Serves plain panels and, through applyScrollViewProps, scroll views. The cast to Layout holds
// for both because ScrollView derives from it.
void WidgetPropertiesReader0250::applyPanelProps(Widget* widget, const rapidjson::Value& options) {
    applyWidgetProps(widget, options);
    auto* panel = static_cast<ge::ui::Layout*>(widget);
    // Scroll and list views keep their own clipping.
    if (!dynamic_cast<ge::ui::ScrollView*>(widget) && !dynamic_cast<ge::ui::ListView*>(widget)) {
        panel->setClippingEnabled(dh()->getBooleanValue_json(options, "clipAble"));
    }
    const bool scale9 = dh()->getBooleanValue_json(options, "backGroundScale9Enable");
    panel->setBackGroundImageScale9Enabled(scale9);
    panel->setBackGroundColorVector(Vec2(dh()->getFloatValue_json(options, "vectorX"), dh()->getFloatValue_json(options, "vectorY")));
    panel->setBackGroundColorType(
        static_cast<ge::ui::Layout::BackGroundColorType>(dh()->getIntValue_json(options, "colorType")));
    // The two gradient ends and the single colour are all handed over whatever the colour type is.
    // The call with two colours and the call with one are different overloads, so neither line can
    // stand in for the other. Missing channels are 0 here, hence black, not white as for the
    // widget's own colour.
    panel->setBackGroundColor(colorOf(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", 0),
                              colorOf(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", 0));
    panel->setBackGroundColor(colorOf(options, "bgColorR", "bgColorG", "bgColorB", 0));
    panel->setBackGroundColorOpacity(static_cast<uint8_t>(dh()->getIntValue_json(options, "bgColorOpacity")));
    panel->setBackGroundImage(textureName(options, "backGroundImage"), textureType(options));
    // As with buttons and images, the insets are read only for a stretched background, and after
    // the image has been set.
    if (scale9) panel->setBackGroundImageCapInsets(capInsets(options));
    applyColorProps(widget, options);
}

void WidgetPropertiesReader0250::applyScrollViewProps(Widget* widget, const rapidjson::Value& options) {
    // A scroll view is filled as a panel first, which gives it its outer size and background; its
    // own keys follow.
    applyPanelProps(widget, options);
    auto* view = static_cast<ge::ui::ScrollView*>(widget);
    // The inner size is the area that scrolls, stored apart from the outer width and height.
    view->setInnerContainerSize(
        Size(dh()->getFloatValue_json(options, "innerWidth"), dh()->getFloatValue_json(options, "innerHeight")));
    const float direction = dh()->getFloatValue_json(options, "direction");
    // The value is read as a float and cut to an int after the test: 2.7 becomes 2 and 5.9 becomes
    // 5, while 6 and -0.5 are refused. Testing first keeps the cast within the range given in the
    // log text.
    if (direction >= 0.0f && direction < 6.0f) {
        view->setDirection(static_cast<ge::ui::ScrollView::Direction>(static_cast<int>(direction)));
    } else {
        ge::log("studio: ScrollView direction %f is not 0 to 5; it is kept", static_cast<double>(direction));
    }
    view->setBounceEnabled(dh()->getBooleanValue_json(options, "bounceEnable"));
    applyColorProps(widget, options);
}

}  // namespace studio
