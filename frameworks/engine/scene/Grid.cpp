/*
 * Redirects drawing into a texture through a framebuffer, then hands that texture to a mesh
 * drawing step. Initialisation checks the grid size, attaches the texture to the framebuffer and
 * lets the grid kind lay out its vertices. Each capture needs beforeDraw, the drawing itself and
 * afterDraw in that order, because beforeDraw saves the framebuffer and projection kind that
 * afterDraw puts back. The blit hooks run at the end of afterDraw, with the texture bound.
 */
#include "scene/Grid.h"

#include <cstdlib>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/Utils.h"
#include "core/math/Mat4.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace ge {

GridBase* GridBase::create(const Size& gridSize) {
    // initWithSize is overloaded, so a lambda selects the version by its arguments where a bare
    // member pointer would be ambiguous.
    return createWith<GridBase>([&](GridBase* grid) { return grid->initWithSize(gridSize); });
}

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return createWith<GridBase>([&](GridBase* grid) { return grid->initWithSize(gridSize, texture, flipped); });
}

GridBase::GridBase() = default;

GridBase::~GridBase() {
    if (_captureFBO) glDeleteFramebuffers(1, &_captureFBO);
}

bool GridBase::initWithSize(const Size& gridSize) {
    const Size window = Director::getInstance()->getWinSizeInPixels();
    const int wide = geNextPOT(static_cast<int>(window.width));
    const int high = geNextPOT(static_cast<int>(window.height));
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    // A reported maximum of zero or less skips the limit check. A 1136 x 640 window needs 2048 x
    // 1024, which is refused if the maximum is 1024.
    if (wide <= 0 || high <= 0 || (maxSize > 0 && (wide > maxSize || high > maxSize))) {
        log("ge: Grid: no texture of %d x %d pixels for a window of %g x %g", wide, high,
            static_cast<double>(window.width), static_cast<double>(window.height));
        return false;
    }
    // Four bytes per RGBA8888 pixel: 2048 x 1024 takes 8388608 bytes. The sides are widened first
    // so the product is not computed in int.
    const size_t bytes = static_cast<size_t>(wide) * static_cast<size_t>(high) * 4;
    void* zeros = calloc(bytes, 1);
    if (!zeros) {
        log("ge: Grid: out of memory for a %d x %d texture", wide, high);
        return false;
    }
    auto texture = RefPtr<Texture2D>::adopt(new Texture2D());
    const bool uploaded = texture->initWithData(zeros, static_cast<ssize_t>(bytes), PixelFormat::RGBA8888, wide,
                                                high, Size(static_cast<float>(wide), static_cast<float>(high)));
    free(zeros);
    const bool ok = uploaded && initWithSize(gridSize, texture.get(), false);
    if (!uploaded) log("ge: Grid: could not create a %d x %d texture", wide, high);
    return ok;
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped) {
    // The negated comparisons also refuse NaN, which a plain "less than 1" test would let through.
    if (!(gridSize.width >= 1) || !(gridSize.height >= 1)) {
        log("ge: Grid: refused a grid of %g x %g cells", static_cast<double>(gridSize.width),
            static_cast<double>(gridSize.height));
        return false;
    }
    if (!fitsGridSize(gridSize)) {
        log("ge: Grid: refused a grid of %g x %g cells: too many vertices", static_cast<double>(gridSize.width),
            static_cast<double>(gridSize.height));
        return false;
    }
    if (!texture || !texture->getName()) {
        log("ge: Grid: no texture to draw into");
        return false;
    }
    if (_texture) {
        log("ge: Grid: already initialised");
        return false;
    }

    GLint oldFBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glGenFramebuffers(1, &_captureFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _captureFBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The earlier binding returns before the status is acted on, so a refused texture does not
    // leave later drawing aimed at it.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFBO));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("ge: Grid: the texture cannot be drawn into (framebuffer status 0x%x)", status);
        return false;
    }

    _active = false;
    _reuseGrid = 0;
    _gridSize = gridSize;
    _texture = texture;
    _isTextureFlipped = flipped;
    const Size& pixels = texture->getContentSizeInPixels();
    _step = Vec2(pixels.width / gridSize.width, pixels.height / gridSize.height);
    // Must come last: the grid kinds read the size, texture, flip flag and step set above. A
    // texture 1024 pixels wide over 16 columns gives a step of 64.
    calculateVertexPoints();
    return true;
}

void GridBase::setActive(bool active) {
    _active = active;
    if (!active) {
        Director* director = Director::getInstance();
        director->setProjection(director->getProjection());
    }
}

void GridBase::setTextureFlipped(bool flipped) {
    if (_isTextureFlipped == flipped) return;
    _isTextureFlipped = flipped;
    // Grid3D and TiledGrid3D rebuild a flat mesh here, so any deformation applied so far is lost.
    calculateVertexPoints();
}

void GridBase::set2DProjection() {
    Director* director = Director::getInstance();
    const Size size = director->getWinSizeInPixels();
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    director->loadIdentityMatrix(Director::MATRIX_STACK_PROJECTION);
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthoMatrix);
    director->multiplyMatrix(Director::MATRIX_STACK_PROJECTION, orthoMatrix);
    director->loadIdentityMatrix(Director::MATRIX_STACK_MODELVIEW);
    GL::setProjectionMatrixDirty();
}

void GridBase::beforeDraw() {
    _directorProjection = Director::getInstance()->getProjection();
    set2DProjection();
    if (!_captureFBO) return;  // never initialised: nothing to capture into

    // Each capture starts from a transparent texture.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _captureFBO);
    GLfloat savedClear[4] = {0, 0, 0, 0};
    // The clear colour is global GL state, so it is saved and put back for whoever clears next.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, savedClear);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(savedClear[0], savedClear[1], savedClear[2], savedClear[3]);
}

void GridBase::afterDraw(Node* /*target*/) {
    // The framebuffer goes back before the blit, so the mesh lands in the earlier target and not
    // in the texture it samples.
    if (_captureFBO) glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    Director::getInstance()->setProjection(_directorProjection);
    if (!_texture) return;
    GL::bindTexture2D(_texture->getName());
    beforeBlit();
    blit();
    afterBlit();
}

}  // namespace ge
