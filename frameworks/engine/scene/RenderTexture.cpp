/*
 * Draws nodes into a texture through an off-screen framebuffer, shows that texture with a sprite,
 * and reads its pixels back into an image or a file. A pass has two phases: begin, the clears and
 * end queue commands in a render group, and the framebuffer is bound and released only when the
 * renderer runs them. Whatever is visited between begin and end joins the group and so lands in
 * the texture. Each pass keeps its own matrices and clear values, so several can be queued before
 * the first one runs. Saving is queued too, while newImage reads at once.
 */
#include "scene/RenderTexture.h"

#include <cstdlib>
#include <cstring>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Utils.h"
#include "renderer/Renderer.h"
#include "scene/Camera.h"
#include "scene/Sprite.h"

namespace ge {

namespace {

constexpr GLenum kDepth24Stencil8 = 0x88F0;  // GL_DEPTH24_STENCIL8_OES

// Decides whether init makes the second texture that prepareQcomAttachment needs.
bool isQcomDriver() { return Configuration::getInstance()->checkForGLExtension("GL_QCOM"); }

// Clear values of GL, saved around a clear so that only the pass's own
// values change for the duration of the clear.
struct SavedClearValues {
    GLfloat color[4] = {0, 0, 0, 0};
    GLfloat depth = 0;
    GLint stencil = 0;
};

// Clear values are global GL state that other drawing may rely on. The flags guard each save, set
// and restore alike, so the values of buffers that are not cleared stay untouched.
void clearWith(GLbitfield flags, const Color4F& color, float depth, int stencil) {
    SavedClearValues saved;
    if (flags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, saved.color);
        glClearColor(color.r, color.g, color.b, color.a);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &saved.depth);
        glClearDepthf(depth);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &saved.stencil);
        glClearStencil(stencil);
    }
    glClear(flags);
    if (flags & GL_COLOR_BUFFER_BIT) {
        glClearColor(saved.color[0], saved.color[1], saved.color[2], saved.color[3]);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) glClearDepthf(saved.depth);
    if (flags & GL_STENCIL_BUFFER_BIT) glClearStencil(saved.stencil);
}

// A texture of the given pixel size filled with zeros.
RefPtr<Texture2D> createBlankTexture(Texture2D::PixelFormat format, int width, int height, int contentWidth,
                                     int contentHeight) {
    // Four bytes are reserved per pixel whatever the format, and the casts come first so that the
    // product is formed in size_t: 1024 x 512 takes 2097152 bytes.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    void* zeros = calloc(bytes, 1);
    if (!zeros) {
        log("ge: RenderTexture: out of memory for a %d x %d texture", width, height);
        return nullptr;
    }
    // Adopting the new object lets the RefPtr drop it when the set-up fails and null is returned.
    auto texture = RefPtr<Texture2D>::adopt(new Texture2D());
    const bool ok = texture->initWithData(zeros, static_cast<ssize_t>(bytes), format, width, height,
                                          Size(static_cast<float>(contentWidth), static_cast<float>(contentHeight)));
    free(zeros);
    if (!ok) return nullptr;
    return texture;
}

}  // namespace

// ------------------------------------------------------------------ creation

RenderTexture* RenderTexture::create(int w, int h) {
    return create(w, h, Texture2D::PixelFormat::RGBA8888, 0);
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format) {
    return create(w, h, format, 0);
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat) {
    return createWith<RenderTexture>(&RenderTexture::initWithWidthAndHeight, w, h, format, depthStencilFormat);
}

RenderTexture::RenderTexture() = default;

// A zero name means the object was never made. The early returns of initWithWidthAndHeight leave
// what they had created in the members, so a half-finished init is tidied up here as well.
// Deleting GL names needs the context to be current.
RenderTexture::~RenderTexture() {
    if (_FBO) glDeleteFramebuffers(1, &_FBO);
    if (_depthRenderBuffer) glDeleteRenderbuffers(1, &_depthRenderBuffer);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat) {
    const double scale = Director::getInstance()->getContentScaleFactor();
    // The pixel sizes are checked before they become ints: a huge size in
    // points must not overflow the conversion.
    const double wide = static_cast<double>(w) * scale;
    const double high = static_cast<double>(h) * scale;
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    // Stands in when the configuration reports no maximum texture size.
    const double limit = maxSize > 0 ? maxSize : 16384.0;
    // The range tests are written as negated truths so that a NaN, which fails every comparison,
    // is refused too. At a scale of 2, 100 points become 200 pixels; at 0.5, a single point gives
    // 0.5 pixels and is refused.
    if (w <= 0 || h <= 0 || !(wide >= 1.0 && wide <= limit) || !(high >= 1.0 && high <= limit)) {
        log("ge: RenderTexture: refused a size of %d x %d points (%g x %g pixels)", w, h, wide, high);
        return false;
    }
    const int pixelsWide = static_cast<int>(wide);
    const int pixelsHigh = static_cast<int>(high);
    // A texture left by an earlier call, even one that failed at a later step, makes a second init
    // refuse before it changes a member.
    if (_texture) {
        log("ge: RenderTexture: already initialised");
        return false;
    }

    // _fullRect is in points and _fullViewport in pixels; onBegin divides one by the other to get
    // pixels per point.
    _rtTextureRect = _fullRect = Rect(0, 0, static_cast<float>(w), static_cast<float>(h));
    _fullViewport = Rect(0, 0, static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);

    int textureWide = pixelsWide;
    int textureHigh = pixelsHigh;
    // Without support for other sizes the storage is rounded up to powers of two, 300 x 200
    // becoming 512 x 256, while the content size handed to the texture stays 300 x 200.
    if (!Configuration::getInstance()->supportsNPOT()) {
        textureWide = geNextPOT(pixelsWide);
        textureHigh = geNextPOT(pixelsHigh);
    }
    _pixelFormat = format;
    _texture = createBlankTexture(format, textureWide, textureHigh, pixelsWide, pixelsHigh);
    if (!_texture) {
        log("ge: RenderTexture: could not create a %d x %d texture", textureWide, textureHigh);
        return false;
    }
    // Saved, like the framebuffer binding above, so that creating the buffers leaves the caller's
    // GL bindings as they were.
    GLint oldRenderBuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderBuffer);

    if (isQcomDriver()) {
        _textureCopy = createBlankTexture(format, textureWide, textureHigh, pixelsWide, pixelsHigh);
        if (!_textureCopy) {
            log("ge: RenderTexture: could not create the copy texture");
            return false;
        }
    }

    glGenFramebuffers(1, &_FBO);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_FBO));
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);

    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &_depthRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderBuffer);
        // Uses the storage size of the texture, not the content size: OpenGL ES 2 treats a
        // framebuffer as incomplete when its attachments differ in size.
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, textureWide, textureHigh);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
        // This packed format carries both parts, so one renderbuffer is attached twice; with other
        // formats only the depth attachment is made.
        if (depthStencilFormat == kDepth24Stencil8) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
        }
    }
    // The status belongs to the bound framebuffer, so it is read before the old one is bound
    // again. It is tested only afterwards, which leaves the bindings restored on the failure path
    // too.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderBuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("ge: RenderTexture: the framebuffer is incomplete (0x%x)", status);
        return false;
    }

    _texture->setAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(_texture.get());
    if (!sprite) {
        log("ge: RenderTexture: could not create the sprite");
        return false;
    }
    setSprite(sprite);
    // GL fills a framebuffer from the bottom row up, so the texture would show upside down without
    // the flip.
    _sprite->setFlippedY(true);
    // Colours blended onto a transparent target end up already multiplied by their alpha;
    // multiplying again on display would darken soft edges.
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);

    // Until this is switched on, draw returns at once and only explicit passes change the texture.
    _autoDraw = false;
    addChild(_sprite.get());
    return true;
}

// The sprite is kept in a member of its own, so it is reported here for the checks that ask which
// nodes this one draws.
void RenderTexture::appendHeldNodes(std::vector<const Node*>& held) const {
    if (_sprite) held.push_back(_sprite.get());
}

void RenderTexture::setSprite(Sprite* sprite) {
    // A refused sprite leaves the current one in place. The child list is not touched here: visit
    // shows the sprite through _sprite, so it need not be a child to appear.
    if (!mayKeep(sprite, Keeping::Beside, "RenderTexture::setSprite")) return;
    _sprite = sprite;
}

// The three values are read when a pass runs, not when it is queued, so a change also applies to
// passes still waiting in the renderer.
void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport) {
    _rtTextureRect.origin = rtBegin;
    _fullRect = fullRect;
    _fullViewport = fullViewport;
}

// ------------------------------------------------------------------ passes

void RenderTexture::applyTextureProjection() {
    // Setting the current projection again starts from the director's own matrix, so the scaling
    // below is not piled on top of an earlier one.
    Director* director = Director::getInstance();
    director->setProjection(director->getProjection());
    const Size window = director->getWinSizeInPixels();
    const Size& texture = _texture->getContentSizeInPixels();
    // Without a window there is nothing to fit the texture to.
    if (window.width <= 0 || window.height <= 0) return;
    const float widthRatio = window.width / texture.width;
    const float heightRatio = window.height / texture.height;
    // Bounds of ±1/ratio scale by the ratio. With a window 960 pixels wide and a texture of 240
    // the ratio is 4 and the bounds are ±0.25, so what covered a quarter of the window's width now
    // spans the whole texture.
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                      1.0f / heightRatio, -1, 1, &orthoMatrix);
    director->multiplyMatrix(Director::MATRIX_STACK_PROJECTION, orthoMatrix);
}

RenderTexture::Pass* RenderTexture::openPass() {
    Renderer* renderer = Director::getInstance()->getRenderer();
    // The renderer keeps pointers to a pass's commands until its end has run.
    if (!renderer->isRendering()) _passes.remove_if([](const Pass& pass) { return pass.done; });
    // The commands capture this pointer, so _passes must keep its elements at fixed addresses
    // while it grows.
    return &_passes.emplace_back();
}

void RenderTexture::begin() {
    if (!_texture) {
        log("ge: RenderTexture: begin without a texture");
        return;
    }
    Director* director = Director::getInstance();
    Pass* pass = openPass();
    // Both pushes stay open until end pops them, so every begin that opened a pass needs its end.
    director->pushMatrix(Director::MATRIX_STACK_PROJECTION);
    // Taken before applyTextureProjection changes the stack: onBegin loads this matrix and applies
    // the texture projection itself, which would otherwise be counted twice.
    pass->projection = director->getMatrix(Director::MATRIX_STACK_PROJECTION);
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    pass->transform = director->getMatrix(Director::MATRIX_STACK_MODELVIEW);
    // Applied while queueing as well, so that nodes visited before end find the pass's projection
    // on the stack.
    if (!_keepMatrix) applyTextureProjection();

    Renderer* renderer = director->getRenderer();
    pass->group.init(_globalZOrder);
    // The pass's commands live in this node, held by the renderer with them.
    renderer->addCommand(&pass->group, this);
    // Comes after the group command has been added, which puts that command in the enclosing
    // queue. From here until popGroup in end, new commands go into the pass.
    renderer->pushGroup(pass->group.getRenderQueueID());

    pass->begin.init(_globalZOrder);
    pass->begin.func = [this, pass] { onBegin(*pass); };
    renderer->addCommand(&pass->begin, this);
    _openPasses.push_back(pass);
}

// Queues a clear of the open pass with the node's clear values as they are now.
void RenderTexture::queueClear(GLbitfield flags) {
    // Does nothing without an open pass. The values are copied into the pass because a later call
    // may overwrite the members before the renderer gets here: a red clear followed by a blue one
    // in the same frame must still run as red, then blue. A pass has one clear command, so queue
    // it at most once per pass.
    if (_openPasses.empty()) return;
    Pass* pass = _openPasses.back();
    pass->clearFlags = flags;
    pass->clearColor = _clearColor;
    pass->clearDepth = _clearDepth;
    pass->clearStencil = _clearStencil;
    pass->clear.init(_globalZOrder);
    pass->clear.func = [pass] {
        clearWith(pass->clearFlags, pass->clearColor, pass->clearDepth, pass->clearStencil);
    };
    Director::getInstance()->getRenderer()->addCommand(&pass->clear, this);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    // The zeros for depth and stencil do not reach GL, as the flags leave those buffers out, but
    // they do replace the stored _clearDepth and _clearStencil.
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   GLbitfield flags) {
    if (!_texture) {
        log("ge: RenderTexture: begin without a texture");
        return;
    }
    // These outlast the pass: draw clears its automatic pass with the same values and flags.
    _clearColor = Color4F(r, g, b, a);
    _clearDepth = depthValue;
    _clearStencil = stencilValue;
    _clearFlags = flags;
    begin();
    queueClear(flags);
}

void RenderTexture::end() {
    if (!_texture) return;
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    // Returns before the pops below, which would otherwise take a group and matrices that belong
    // to someone else.
    if (_openPasses.empty()) {
        log("ge: RenderTexture: end without begin");
        return;
    }
    // The pass begun last is ended first, matching the order of the group and matrix stacks.
    Pass* pass = _openPasses.back();
    _openPasses.pop_back();
    pass->end.init(_globalZOrder);
    // The pass is marked done only once its last command has run; from then on openPass may drop
    // it, when the renderer is idle.
    pass->end.func = [this, pass] {
        onEnd();
        pass->done = true;
    };
    // Queued before popGroup, so that it still falls inside the group it closes.
    renderer->addCommand(&pass->end, this);
    renderer->popGroup();
    director->popMatrix(Director::MATRIX_STACK_PROJECTION);
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
}

void RenderTexture::clear(float r, float g, float b, float a) {
    // An empty pass: the clear is queued and takes effect when the renderer runs it.
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::clearDepth(float depthValue) {
    if (!_texture) return;
    // The new depth stays stored for later automatic passes. Only the depth flag is queued, so the
    // colours already in the texture survive.
    _clearDepth = depthValue;
    begin();
    queueClear(GL_DEPTH_BUFFER_BIT);
    end();
}

void RenderTexture::clearStencil(int stencilValue) {
    GLint saved = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &saved);
    glClearStencil(stencilValue);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(saved);
}

void RenderTexture::prepareQcomAttachment() {
    // Expects _FBO to be bound. The copy takes the place of the colour attachment during the
    // clear, so the colours in the real texture are kept; a depth buffer stays attached throughout
    // and is cleared.
    if (!_textureCopy || !isQcomDriver()) return;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(), 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
}

void RenderTexture::onBegin(const Pass& pass) {
    Director* director = Director::getInstance();
    // Saved when the command runs, because the stacks then no longer hold what they held when
    // begin was called. onEnd puts these matrices back.
    _oldProjMatrix = director->getMatrix(Director::MATRIX_STACK_PROJECTION);
    director->loadMatrix(Director::MATRIX_STACK_PROJECTION, pass.projection);
    _oldTransMatrix = director->getMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, pass.transform);
    if (!_keepMatrix) applyTextureProjection();

    // The texture's part of the full target, in pixels.
    const float scaleX = _fullRect.size.width > 0 ? _fullViewport.size.width / _fullRect.size.width : 1.0f;
    const float scaleY = _fullRect.size.height > 0 ? _fullViewport.size.height / _fullRect.size.height : 1.0f;
    // Shifts the viewport so that the point rtBegin falls on the texture's origin. With a full
    // rectangle of 960 x 640 at the origin, a viewport of 1920 x 1280 and rtBegin (100, 50), both
    // scales are 2 and the viewport starts at (-200, -100).
    const float x = (_fullRect.origin.x - _rtTextureRect.origin.x) * scaleX;
    const float y = (_fullRect.origin.y - _rtTextureRect.origin.y) * scaleY;
    glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(_fullViewport.size.width),
               static_cast<GLsizei>(_fullViewport.size.height));

    // Read afresh for each pass, since the framebuffer in use may differ from the one bound during
    // init.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    prepareQcomAttachment();
}

void RenderTexture::onEnd() {
    Director* director = Director::getInstance();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    // The pass set its own viewport with glViewport, so the director's has to be set again for the
    // drawing that follows.
    director->setViewport();
    director->loadMatrix(Director::MATRIX_STACK_PROJECTION, _oldProjMatrix);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, _oldTransMatrix);
}

// ------------------------------------------------------------------ visit and draw

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !isVisitableByVisitingCamera()) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    // Only the sprite is visited here. Other children are not drawn on screen by this node; draw
    // sends them into the texture when automatic drawing is on.
    if (_sprite) _sprite->visit(renderer, _modelViewTransform, flags);
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_autoDraw || !_texture || !renderer) return;
    begin();
    queueClear(_clearFlags);

    sortAllChildren();
    for (Node* child : _children) {
        // The sprite shows this very texture, and drawing a texture into itself has undefined
        // results in GL.
        if (child != _sprite.get()) child->visit(renderer, transform, flags);
    }
    end();
}

// ------------------------------------------------------------------ read-back and saving

Image* RenderTexture::newImage(bool flipImage) {
    // Reads the texture as it is now, so passes still queued are not in the result. Gives null
    // without a texture and an Image with no pixels set when the buffers cannot be had; the caller
    // owns the reference and must release it.
    if (!_texture) return nullptr;
    const Size& size = _texture->getContentSizeInPixels();
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);

    auto* image = new Image();
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t bytes = rowBytes * static_cast<size_t>(height);
    auto* read = static_cast<unsigned char*>(malloc(bytes));
    auto* flipped = static_cast<unsigned char*>(malloc(bytes));
    if (!read || !flipped || bytes == 0) {
        log("ge: RenderTexture: out of memory reading %d x %d pixels", width, height);
        free(read);
        free(flipped);
        return image;
    }

    GLint oldFBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    prepareQcomAttachment();
    // Rows are packed without padding, matching the rowBytes steps of the copy below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, read);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFBO));

    if (flipImage) {
        // glReadPixels delivers the bottom row first. With a height of 3, row 0 goes to row 2, row
        // 1 stays and row 2 goes to row 0.
        for (int row = 0; row < height; ++row) {
            memcpy(flipped + static_cast<size_t>(height - 1 - row) * rowBytes, read + static_cast<size_t>(row) * rowBytes,
                   rowBytes);
        }
        image->initWithDrawnPixels(flipped, width, height);
    } else {
        image->initWithDrawnPixels(read, width, height);
    }
    free(read);
    free(flipped);
    return image;
}

bool RenderTexture::saveToFile(const std::string& filename, bool isRGBA, SaveCallback callback) {
    const std::string extension = FileUtils::getInstance()->getFileExtension(filename);
    if (extension == ".png") {
        return saveToFile(filename, Image::Format::PNG, isRGBA, std::move(callback));
    }
    if (extension == ".jpg") {
        // JPG has no alpha channel, so the wish for one is logged and dropped while the save goes
        // on.
        if (isRGBA) log("RGBA is not supported for JPG format.");
        return saveToFile(filename, Image::Format::JPG, false, std::move(callback));
    }
    log("Only PNG and JPG format are supported now!");
    return saveToFile(filename, Image::Format::JPG, false, std::move(callback));
}

bool RenderTexture::saveToFile(const std::string& filename, Image::Format format, bool isRGBA,
                               SaveCallback callback) {
    if (isRGBA && format == Image::Format::JPG) log("RGBA is not supported for JPG format");
    if (!_texture) {
        log("ge: RenderTexture: nothing to save to %s", filename.c_str());
        return false;
    }
    const std::string fullPath = FileUtils::getInstance()->checkedWritablePath(filename);
    // An empty path means the name was refused. Wherever false is returned here, the callback is
    // not called.
    if (fullPath.empty()) return false;

    // The renderer owns the request: it holds this node until the request
    // has run (or the queue was cleaned), whoever lets the node go first.
    Director::getInstance()->getRenderer()->addWork(
        _globalZOrder, [self = RefPtr<RenderTexture>(this), fullPath, isRGBA, callback = std::move(callback)] {
            self->onSaveToFile(fullPath, isRGBA, callback);
        });
    // True means only that the request is queued; whether the file was written is told by the
    // callback.
    return true;
}

// The arguments are copies: the callback may clean the renderer's queue,
// and the request that holds the originals with it.
void RenderTexture::onSaveToFile(std::string fullPath, bool isRGBA, SaveCallback callback) {
    // Flipped, because image files start with the top row.
    Image* image = newImage(true);
    bool saved = false;
    if (image) {
        saved = image->saveToFile(fullPath, !isRGBA);
        if (!saved) log("ge: RenderTexture: could not save %s", fullPath.c_str());
        image->release();
    }
    // Called after a failure too, with saved false, so whoever waits for a queued save that has
    // run gets an answer.
    if (callback) callback(this, fullPath, saved);
}

}  // namespace ge
