/*
 * Draws a grid of tiles cut from one texture by handing the atlas's quads to the renderer as a
 * single quad command. Initialisation checks its input, builds the atlas, then derives the blend
 * function, the tile counts and the number of quads to draw from the texture. Whether the texture
 * has premultiplied alpha also decides how colour works: if it does, the colour passed on to Node
 * is scaled by the opacity, while the colour the caller set is kept aside for getColor.
 */
#include "scene/AtlasNode.h"

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace ge {

AtlasNode* AtlasNode::create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender) {
    return createWith<AtlasNode>(&AtlasNode::initWithTileFile, tile, tileWidth, tileHeight, itemsToRender);
}

AtlasNode::AtlasNode() = default;

AtlasNode::~AtlasNode() = default;

bool AtlasNode::initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(tile) : nullptr;
    // A texture that could not be loaded arrives as null and is refused there, with the log line.
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender) {
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    // Tiles divide the texture's size: without a positive size there is no tile.
    if (tileWidth <= 0 || tileHeight <= 0) {
        log("ge: Could not initialize AtlasNode. Invalid tile size %d x %d.", tileWidth, tileHeight);
        return false;
    }
    if (itemsToRender < 0) {
        log("ge: Could not initialize AtlasNode. Invalid number of items to render: %d.", itemsToRender);
        return false;
    }
    auto atlas = RefPtr<TextureAtlas>::adopt(new TextureAtlas());
    if (!texture || !atlas->initWithTexture(texture, itemsToRender)) {
        log("ge: Could not initialize AtlasNode. Invalid Texture.");
        return false;
    }
    // The member is set only after the atlas initialised, so a refused call leaves the atlas it
    // had. It has to be set before the calls below, which read the texture through it.
    _textureAtlas = std::move(atlas);

    updateBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
    calculateMaxItems();
    _quadsToDraw = itemsToRender;

    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    _programState = state;
    return true;
}

void AtlasNode::calculateMaxItems() {
    Texture2D* texture = _textureAtlas->getTexture();
    const Size size = _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // The cast drops a partial tile at the edge: a texture 100 wide with tiles of 32 gives 3.125,
    // so 3 tiles per row.
    _itemsPerRow = static_cast<int>(size.width / static_cast<float>(_itemWidth));
    _itemsPerColumn = static_cast<int>(size.height / static_cast<float>(_itemHeight));
}

void AtlasNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas) {
    // Only the atlas changes here: the blend function, the tile counts and the number of quads to
    // draw stay. With null, getTexture returns null and draw does nothing.
    _textureAtlas = textureAtlas;
}

Texture2D* AtlasNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void AtlasNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    _isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    if (!_textureAtlas || !_textureAtlas->getTexture() || _quadsToDraw <= 0) return;
    // Never hand the renderer more quads than the atlas holds.
    const ssize_t count = std::min(_quadsToDraw, _textureAtlas->getCapacity());
    _quadCommand.init(_globalZOrder, _textureAtlas->getTexture()->getName(), _programState.get(), _blendFunc,
                      _textureAtlas->getQuads(), count, transform);
    renderer->addCommand(&_quadCommand, this);
    // The command reads the atlas's quads: a script may give the node
    // another atlas before the render.
    renderer->holdUntilRendered(_textureAtlas.get());
}

const Color3B& AtlasNode::getColor() const { return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor(); }

void AtlasNode::setColor(const Color3B& color) {
    _colorUnmodified = color;
    Color3B applied = color;
    if (_isOpacityModifyRGB) {
        const int opacity = getDisplayedOpacity();
        // The product is computed as int, so it cannot overflow a byte: 200 at opacity 128 is
        // 25600 / 255, stored as 100. getColor still reports 200.
        applied.r = static_cast<uint8_t>(color.r * opacity / 255);
        applied.g = static_cast<uint8_t>(color.g * opacity / 255);
        applied.b = static_cast<uint8_t>(color.b * opacity / 255);
    }
    Node::setColor(applied);
}

void AtlasNode::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    // The scaled colour depends on the opacity, so it is computed again from the unscaled one,
    // after Node has the new value. Starting from the scaled colour would darken it further on
    // each call.
    if (_isOpacityModifyRGB) setColor(_colorUnmodified);
}

void AtlasNode::setOpacityModifyRGB(bool value) {
    // Read before the flag changes, because the flag decides which of the two stored colours
    // getColor returns.
    const Color3B color = getColor();
    _isOpacityModifyRGB = value;
    setColor(color);
}

}  // namespace ge
