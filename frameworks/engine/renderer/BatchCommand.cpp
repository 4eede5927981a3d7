/*
 * Binds a program, texture and blend function, then leaves the drawing to the texture atlas. init
 * fills in that state and sets the command back to drawing all quads, so setQuadRanges has to come
 * after it. execute uses whatever the two left behind.
 */
#include "renderer/BatchCommand.h"

#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace ge {

BatchCommand::BatchCommand() {
    _type = Type::BATCH_COMMAND;
}

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalOrder, GLProgram* shader, BlendFunc blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform) {
    _globalOrder = globalOrder;
    _coversViewport = false;
    _shader = shader;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    const Texture2D* texture = textureAtlas ? textureAtlas->getTexture() : nullptr;
    // The texture name is copied here and execute binds the copy, so a texture the atlas gets
    // later is not picked up until the next init.
    _textureID = texture ? texture->getName() : 0;
    _mv = modelViewTransform;
    _drawsAll = true;
    _ranges.clear();
}

void BatchCommand::setQuadRanges(const std::vector<TextureAtlas::QuadRange>& ranges) {
    _drawsAll = false;
    _ranges.assign(ranges.begin(), ranges.end());
}

void BatchCommand::execute() {
    if (!_shader || !_textureAtlas) {
        return;
    }
    _shader->use();
    _shader->setUniformsForBuiltins(_mv);
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_drawsAll) {
        _textureAtlas->drawQuads();
    } else {
        _textureAtlas->drawQuadRanges(_ranges);
    }
}

}  // namespace ge
