#pragma once
// Draws every quad of a texture atlas with one program and blend function.
#include <GLES2/gl2.h>

#include "core/math/Color.h"
#include "renderer/RenderCommand.h"

namespace ge {

class GLProgram;
class TextureAtlas;

class BatchCommand : public RenderCommand {
public:
    BatchCommand();
    ~BatchCommand() override;

    // Nothing is retained: the owner keeps the program and the atlas alive
    // until the frame is rendered.
    void init(float globalOrder, GLProgram* shader, BlendFunc blendType, TextureAtlas* textureAtlas,
              const Mat4& modelViewTransform);

    void execute();

    GLuint getTextureID() const { return _textureID; }
    GLProgram* getShader() const { return _shader; }
    BlendFunc getBlendType() const { return _blendType; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }

protected:
    uint32_t _materialID = 0;  // not used
    GLuint _textureID = 0;
    GLProgram* _shader = nullptr;
    BlendFunc _blendType{GL_ONE, GL_ZERO};
    TextureAtlas* _textureAtlas = nullptr;
    Mat4 _mv;
};

}  // namespace ge
