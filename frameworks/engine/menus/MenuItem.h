#pragma once
// Menu items: the nodes a Menu selects and activates. The base holds the
// enabled and selected flags and the activation callback; the subclasses
// give the look: a text node that zooms while selected and greys out while
// disabled (MenuItemLabel, MenuItemFont in the system font), three images
// for normal, selected and disabled (MenuItemSprite, MenuItemImage), and a
// toggle cycling through sub-items (MenuItemToggle).
//
// Activation calls the callback and, for an item created while a script
// engine was set, sends that engine a menu-clicked event for the item. The
// item is kept alive for the whole activation, so a callback may remove it.
#include <cstdint>
#include <functional>
#include <string>

#include "core/RefPtr.h"
#include "core/Vector.h"
#include "core/math/Color.h"
#include "scene/Node.h"

namespace ge {

class SpriteFrame;

using MenuCallback = std::function<void(Ref*)>;

class MenuItem : public Node {
public:
    static MenuItem* create();
    static MenuItem* create(const MenuCallback& callback);

    bool initWithCallback(const MenuCallback& callback);

    // When enabled: the callback with the item, then the script event.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled);
    virtual bool isSelected() const { return _selected; }

    // The item's rectangle in its parent's space.
    Rect rect() const;
    void setCallback(const MenuCallback& callback) { _callback = callback; }

    void onExit() override;
    std::string getDescription() const override;

    MenuItem();
    ~MenuItem() override;

protected:
    bool _selected = false;
    bool _enabled = false;
    MenuCallback _callback;
    // An old-style target, released when the item leaves the stage.
    RefPtr<Ref> _target;
};

// A text node that zooms to 1.2 times its resting scale while selected and
// shows the disabled colour while disabled.
class MenuItemLabel : public MenuItem {
public:
    // The tag of the zoom action (negative as a signed tag).
    static constexpr int kZoomActionTag = static_cast<int>(0xC0C05002u);

    static MenuItemLabel* create(Node* label);
    static MenuItemLabel* create(Node* label, const MenuCallback& callback);
    bool initWithLabel(Node* label, const MenuCallback& callback);

    Node* getLabel() const { return _label.get(); }
    // Replaces the label (a child, anchored at its corner) and takes its size.
    void setLabel(Node* label);
    // Sets the text of a text label and takes its new size.
    void setString(const std::string& text);
    const Color3B& getDisabledColor() const { return _disabledColor; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    Color3B _colorBackup = Color3B::WHITE;
    float _originalScale = 1.0f;
    Color3B _disabledColor{126, 126, 126};
    RefPtr<Node> _label;
    void appendHeldNodes(std::vector<const Node*>& held) const override {
        if (_label) held.push_back(_label.get());
    }
};

// A label item shown by an engine label of no particular kind.
class MenuItemAtlasFont : public MenuItemLabel {};

// A label item in the system font, with class-wide default font name and
// size copied into each item created.
class MenuItemFont : public MenuItemLabel {
public:
    static MenuItemFont* create(const std::string& value = "");
    static MenuItemFont* create(const std::string& value, const MenuCallback& callback);
    bool initWithString(const std::string& value, const MenuCallback& callback);

    static void setFontSize(int size);
    static int getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    void setFontSizeObj(int size);
    int getFontSizeObj() const { return _fontSize; }
    void setFontNameObj(const std::string& name);
    const std::string& getFontNameObj() const { return _fontName; }

protected:
    int _fontSize = 0;
    std::string _fontName;
};

// Three images: normal (which sizes the item), selected and disabled.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite = nullptr);
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, const MenuCallback& callback);
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                  const MenuCallback& callback);
    bool initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                              const MenuCallback& callback);

    Node* getNormalImage() const { return _normalImage.get(); }
    void setNormalImage(Node* image);
    Node* getSelectedImage() const { return _selectedImage.get(); }
    void setSelectedImage(Node* image);
    Node* getDisabledImage() const { return _disabledImage.get(); }
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    virtual void updateImagesVisibility();
    // Swaps the image under that tag for a new one.
    void replaceImage(RefPtr<Node>& slot, Node* image, int tag);

    RefPtr<Node> _normalImage;
    RefPtr<Node> _selectedImage;
    RefPtr<Node> _disabledImage;
    void appendHeldNodes(std::vector<const Node*>& held) const override {
        for (const Node* image : {_normalImage.get(), _selectedImage.get(), _disabledImage.get()}) {
            if (image) held.push_back(image);
        }
    }
};

// A sprite item made from image files or sprite frames.
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const MenuCallback& callback);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage, const MenuCallback& callback);
    bool init() override;
    // Empty names give no image.
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const MenuCallback& callback);

    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);
};

// Shows one of its sub-items; each activation moves to the next (wrapping)
// before the callback runs.
class MenuItemToggle : public MenuItem {
public:
    // The tag of the sub-item shown (negative as a signed tag).
    static constexpr int kCurrentItemTag = static_cast<int>(0xC0C05001u);

    static MenuItemToggle* create();
    static MenuItemToggle* create(MenuItem* item);
    static MenuItemToggle* createWithCallback(const MenuCallback& callback, const Vector<MenuItem*>& items);
    bool initWithItem(MenuItem* item);

    void addSubItem(MenuItem* item);
    // Replaces the sub-items; the index and the item shown stay.
    void setSubItems(const Vector<MenuItem*>& items);
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }

    // Shows sub-item [index]; an index that names no sub-item is refused.
    void setSelectedIndex(unsigned int index);
    unsigned int getSelectedIndex() const { return _selectedIndex; }
    // The sub-item at the index; null while the index names none.
    MenuItem* getSelectedItem() const;

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    ~MenuItemToggle() override;

protected:
    unsigned int _selectedIndex = 0;
    Vector<MenuItem*> _subItems;
    void appendHeldNodes(std::vector<const Node*>& held) const override {
        for (const MenuItem* item : _subItems) held.push_back(item);
    }
};

}  // namespace ge
