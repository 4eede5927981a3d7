#pragma once
// The two-state widget: five plain sprites (background, pressed background,
// the cross, disabled background and disabled cross). A tap released inside
// toggles the selection; every change of the selection, by a tap or by a
// call, is reported to the listener and the editor callback.
#include <functional>
#include <string>

#include "ui/Widget.h"

namespace ge {
class Sprite;
}

namespace ge::ui {

class CheckBox : public Widget {
public:
    enum class EventType { SELECTED = 0, UNSELECTED = 1 };
    using ccCheckBoxCallback = std::function<void(Ref*, EventType)>;

    static CheckBox* create();
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    static Ref* createInstance();

    std::string getDescription() const override;
    bool init() override;
    virtual bool init(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureResType texType);

    void loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    // An empty name, or the same name with the same type as last time, does nothing.
    void loadTextureBackGround(const std::string& file, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundSelected(const std::string& file, TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& file, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& file, TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& file, TextureResType texType = TextureResType::LOCAL);

    // Unchanged values do nothing; a change is reported.
    void setSelected(bool selected);
    bool isSelected() const { return _isSelected; }
    void addEventListener(const ccCheckBoxCallback& callback) { _checkBoxEventCallback = callback; }

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    Sprite* getRendererBackground() const { return _images[0].renderer; }
    Sprite* getRendererBackgroundSelected() const { return _images[1].renderer; }
    Sprite* getRendererFrontCross() const { return _images[2].renderer; }
    Sprite* getRendererBackgroundDisabled() const { return _images[3].renderer; }
    Sprite* getRendererFrontCrossDisabled() const { return _images[4].renderer; }

    CheckBox();
    ~CheckBox() override;

protected:
    // One of the five images: its sprite, what was loaded last and whether it
    // must be fitted again.
    struct Image {
        Sprite* renderer = nullptr;  // a protected child
        TextureResType texType = TextureResType::LOCAL;
        std::string file;
        bool adaptDirty = true;
    };

    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void releaseUpEvent() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    // True when the image was loaded (a new name or type).
    bool loadImage(Image& image, const std::string& file, TextureResType texType);
    void fitImage(Image& image);
    void dispatchSelectChangedEvent(bool selected);

    enum { BACKGROUND = 0, BACKGROUND_SELECTED, FRONT_CROSS, BACKGROUND_DISABLED, FRONT_CROSS_DISABLED, IMAGE_COUNT };
    Image _images[IMAGE_COUNT];  // in the order above
    bool _isSelected = true;
    ccCheckBoxCallback _checkBoxEventCallback;
};

}  // namespace ge::ui
