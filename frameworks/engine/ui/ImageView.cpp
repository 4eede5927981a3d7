/*
 * Shows one image through a Scale9Sprite held as a protected child, either scaled as a whole or
 * stretched as nine slices. Loading, resizing and mode changes raise _imageRendererAdaptDirty, and
 * adaptRenderers() later fits the sprite to the widget in one go. Setters keep their values when
 * there is no renderer, and _prevIgnoreSize carries the size policy across a spell in nine-slice
 * mode.
 */
#include "ui/ImageView.h"

#include "core/Log.h"
#include "scene/Sprite.h"
#include "ui/Scale9Sprite.h"

namespace ge::ui {

ImageView::ImageView() = default;
ImageView::~ImageView() = default;

ImageView* ImageView::create() { return createWith<ImageView>([](ImageView* v) { return v->init(); }); }

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType) {
    return createWith<ImageView>([&](ImageView* v) { return v->init(imageFileName, texType); });
}

Ref* ImageView::createInstance() { return create(); }

std::string ImageView::getDescription() const { return "ImageView"; }

bool ImageView::init() {
    if (!Widget::init()) return false;
    _imageTexType = TextureResType::LOCAL;
    return true;
}

bool ImageView::init(const std::string& imageFileName, TextureResType texType) {
    if (!Widget::init()) return false;
    loadTexture(imageFileName, texType);
    return true;
}

void ImageView::initRenderer() {
    _imageRenderer = Scale9Sprite::create();
    if (!_imageRenderer) return;
    _imageRenderer->setScale9Enabled(false);
    addProtectedChild(_imageRenderer, -1, -1);
    _imageRenderer->markAsPartOf(this);
}

void ImageView::loadTexture(const std::string& fileName, TextureResType texType) {
    // An empty name is ignored, so the current image stays.
    if (fileName.empty() || (_textureFile == fileName && _imageTexType == texType)) return;
    // Name and type are recorded before the renderer check, because copySpecialProperties() reads
    // them from the model.
    _textureFile = fileName;
    _imageTexType = texType;
    if (!_imageRenderer) return;
    switch (texType) {
    case TextureResType::LOCAL:
        _imageRenderer->initWithFile(fileName, Rect::ZERO, _capInsets);
        break;
    case TextureResType::PLIST:
        _imageRenderer->initWithSpriteFrameName(fileName, _capInsets);
        break;
    }
    _imageTextureSize = _imageRenderer->getContentSize();
    refreshDisplayedRGBA();
    updateSizeFromRenderer(_imageTextureSize);
    _imageRendererAdaptDirty = true;
}

void ImageView::setTextureRect(const Rect& rect) {
    if (_scale9Enabled || !_imageRenderer) return;
    Sprite* sprite = _imageRenderer->getSprite();
    if (sprite) {
        sprite->setTextureRect(rect);
    } else {
        log("Warning!! you should load texture before set the texture's rect!");
    }
}

void ImageView::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    if (_imageRenderer) _imageRenderer->setScale9Enabled(enabled);
    if (_scale9Enabled) {
        // ignoreContentAdaptWithSize(false) overwrites _prevIgnoreSize with false, so the old
        // policy is read first and put back after the call. If the size was ignored before,
        // _prevIgnoreSize ends up true and leaving nine-slice mode restores that.
        bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        // _scale9Enabled is already false here, so the override below lets even true through.
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    // Insets set while the mode was off were only stored; this hands them to the renderer.
    setCapInsets(_capInsets);
    _imageRendererAdaptDirty = true;
}

void ImageView::ignoreContentAdaptWithSize(bool ignore) {
    // In nine-slice mode a request to ignore the size is dropped, since the slices stretch to the
    // widget's own size.
    if (!_scale9Enabled || !ignore) {
        Widget::ignoreContentAdaptWithSize(ignore);
        _prevIgnoreSize = ignore;
    }
}

void ImageView::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    if (_scale9Enabled && _imageRenderer) _imageRenderer->setCapInsets(capInsets);
}

void ImageView::setGrey(bool grey) {
    if (_isGrey == grey) return;
    _isGrey = grey;
    if (_imageRenderer) _imageRenderer->setState(grey ? Scale9Sprite::State::GRAY : Scale9Sprite::State::NORMAL);
}

Node* ImageView::getVirtualRenderer() { return _imageRenderer; }

void ImageView::onSizeChanged() {
    Widget::onSizeChanged();
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers() {
    if (!_imageRendererAdaptDirty || !_imageRenderer) return;
    _imageRendererAdaptDirty = false;
    if (!_ignoreSize) {
        if (_scale9Enabled) {
            _imageRenderer->setPreferredSize(_contentSize);
        } else {
            const Size size = _imageRenderer->getContentSize();
            // Keeps the divisions below from dividing by zero. The flag is already cleared, so the
            // next fit waits for a new load, resize or mode change.
            if (size.width <= 0 || size.height <= 0) {
                _imageRenderer->setScale(1.0f);
                return;
            }
            // An image of 100 by 50 in a widget of 200 by 200 gets scales 2 and 4; the aspect
            // ratio is not kept.
            _imageRenderer->setScaleX(_contentSize.width / size.width);
            _imageRenderer->setScaleY(_contentSize.height / size.height);
        }
    } else if (!_scale9Enabled) {
        _imageRenderer->setScale(1.0f);
    }
    _imageRenderer->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
}

Widget* ImageView::createCloneInstance() { return create(); }

void ImageView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ImageView*>(widget);
    if (!model) return;
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    loadTexture(model->_textureFile, model->_imageTexType);
    setCapInsets(model->_capInsets);
    setGrey(model->_isGrey);
}

}  // namespace ge::ui
