/*
 * Subclasses share the state kept here: the atlas, the tile size and counts, the blend function,
 * the colour as set and the program state. One of the init methods has to succeed before there is
 * an atlas to draw from. After that, a subclass fills the quads and sets how many of them to draw.
 */
#pragma once
// Base of nodes that draw many equally sized tiles of one texture as quads of
// a texture atlas, in one quad command. Subclasses lay out the quads in
// updateAtlasValues (the character-map label, the tile-map atlas).
#include <string>

#include "core/RefPtr.h"
#include "core/math/Color.h"
#include "renderer/QuadCommand.h"
#include "renderer/TextureProtocol.h"
#include "scene/Node.h"

namespace ge {

class GLProgramState;
class TextureAtlas;

class AtlasNode : public Node, public TextureProtocol {
public:
    static AtlasNode* create(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);

    AtlasNode();
    ~AtlasNode() override;

    bool initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    // Lays out the quads; nothing here.
    virtual void updateAtlasValues() {}

    void setTextureAtlas(TextureAtlas* textureAtlas);
    TextureAtlas* getTextureAtlas() const { return _textureAtlas.get(); }
    // The value is not checked here: draw limits it to the atlas's capacity and draws nothing for
    // zero or less.
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    // Read only by calculateMaxItems, so a change shows in the tile counts when that next runs.
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }
    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    // Lasts until updateBlendFunc runs again, as it does in setTexture, which chooses by the
    // texture's alpha.
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    bool fillsContentSize() const override { return true; }
    void setOpacity(uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

protected:
    void calculateMaxItems();
    void updateBlendFunc();

    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    // The colour as the caller set it, before any scaling by opacity.
    Color3B _colorUnmodified;
    RefPtr<TextureAtlas> _textureAtlas;
    bool _isOpacityModifyRGB = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    ssize_t _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;
    // A member because the renderer is given its address in draw, so it has to outlive that call.
    QuadCommand _quadCommand;
    RefPtr<GLProgramState> _programState;
};

}  // namespace ge
