#pragma once
// Draws the quads of a texture atlas, all of them or chosen runs, with one
// program and blend function.
#include <GLES2/gl2.h>

#include <vector>

#include "core/RefPtr.h"
#include "core/math/Color.h"
#include "renderer/RenderCommand.h"
#include "renderer/TextureAtlas.h"

namespace ge {

class GLProgram;
class TextureAtlas;

class BatchCommand : public RenderCommand {
public:
    BatchCommand();
    ~BatchCommand() override;

    // The program and the atlas are held until the next init; the atlas's
    // quads stay the owner's (Renderer::freeAfterRender when it grows).
    void init(float globalOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform);
    // After init: only these runs of quads are drawn, in this order (a node
    // that knows which of its quads are off screen).
    void setQuadRanges(const std::vector<TextureAtlas::QuadRange>& ranges);
    bool drawsAllQuads() const { return _drawsAll; }
    const std::vector<TextureAtlas::QuadRange>& getQuadRanges() const { return _ranges; }

    void execute();

    GLuint getTextureID() const { return _textureID; }
    GLProgram* getShader() const { return _shader.get(); }
    BlendFunc getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas.get(); }

protected:
    uint32_t _materialID = 0;  // not used
    GLuint _textureID = 0;
    // Held until the next init: what the render reads.
    RefPtr<GLProgram> _shader;
    BlendFunc _blendType{GL_ONE, GL_ZERO};
    RefPtr<TextureAtlas> _textureAtlas;
    Mat4 _mv;
    bool _drawsAll = true;
    std::vector<TextureAtlas::QuadRange> _ranges;
};

}  // namespace ge
