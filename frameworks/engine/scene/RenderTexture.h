#pragma once
// A node that owns an off-screen framebuffer with a colour texture (and
// optionally a depth or depth-stencil renderbuffer) and a sprite showing that
// texture. Everything visited between begin and end is drawn into the texture
// instead of the screen; the pass is made of render commands, so it runs in
// the frame's render order like any other drawing. The contents can be
// cleared, read back into an image and saved as PNG or JPEG.
//
//   rt->beginWithClear(0, 0, 0, 0);
//   node->visit();
//   rt->end();
//   rt->saveToFile("shot.png", true, [](RenderTexture*, const std::string& path, bool ok) { ... });
//
// Main thread only.
#include <GLES2/gl2.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Mat4.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "scene/Node.h"

namespace ge {

class Sprite;

class RenderTexture : public Node {
public:
    // Called after a save with the full path written (or tried) and whether
    // the file was written.
    using SaveCallback = std::function<void(RenderTexture*, const std::string&, bool)>;

    // Width and height in points; null (logged) for sizes that give no pixel
    // or exceed the GL texture limit. depthStencilFormat 0 = no depth buffer.
    static RenderTexture* create(int w, int h);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format);
    static RenderTexture* create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat);
    bool initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat = 0);

    // --- passes (commands queued on the Director's renderer) ----------------
    virtual void begin();
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                GLbitfield flags);
    virtual void end();
    void endToLua() { end(); }
    // A pass that only clears the colour.
    void clear(float r, float g, float b, float a);
    // A pass that only clears the depth buffer.
    virtual void clearDepth(float depthValue);
    // Clears the stencil of whatever framebuffer is bound, at once (not in
    // render order).
    virtual void clearStencil(int stencilValue);

    // --- read-back and saving ------------------------------------------------
    // A new image of the texture's pixels that the caller releases; null
    // without a texture. flipImage puts the top row first; without it the
    // rows come bottom-up as GL reads them.
    Image* newImage(bool flipImage = true);

    // Queues a save of the texture during the next render into the writable
    // folder; the final extension picks the format (".png" PNG, anything
    // else JPEG). True means the save is queued: whether the file was
    // written reaches the callback (and the log; a missing folder fails
    // there). False (logged) when the name leaves the writable folder.
    // Each call is its own request: several saves in one frame each read the
    // texture at their place in the render order, write their own file and
    // call their own callback once.
    bool saveToFile(const std::string& filename, bool isRGBA = true, SaveCallback callback = nullptr);
    // As above; `format` only decides whether an RGBA request is honoured.
    bool saveToFile(const std::string& filename, Image::Format format, bool isRGBA = true,
                    SaveCallback callback = nullptr);

    // The texture rectangle's origin, the full rectangle (points) and the
    // full viewport (pixels) of a pass that covers part of a larger target.
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);

    // --- settings --------------------------------------------------------------
    // Keep the caller's projection instead of fitting the texture.
    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    // In auto-draw mode draw renders the other children into the texture
    // every frame, clearing with the clear flags first.
    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
    GLbitfield getClearFlags() const { return _clearFlags; }
    void setClearFlags(GLbitfield clearFlags) { _clearFlags = clearFlags; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    float getClearDepth() const { return _clearDepth; }
    void setClearDepth(float clearDepth) { _clearDepth = clearDepth; }
    int getClearStencil() const { return _clearStencil; }
    void setClearStencil(int clearStencil) { _clearStencil = clearStencil; }
    Sprite* getSprite() const { return _sprite.get(); }
    // Retains the new sprite and releases the old; the child list is not changed.
    void setSprite(Sprite* sprite);

    Texture2D* getTexture() const { return _texture.get(); }
    GLuint getFBO() const { return _FBO; }
    const Rect& getFullRect() const { return _fullRect; }
    const Rect& getFullViewport() const { return _fullViewport; }

    // --- Node ------------------------------------------------------------------
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    RenderTexture();
    ~RenderTexture() override;

protected:
    void appendHeldNodes(std::vector<const Node*>& held) const override;

    // One begin ... end pass: its commands and what they draw with, taken
    // when the pass was made, so several passes in one frame each keep their
    // own. The renderer keeps pointers to the commands until the end of its
    // frame, so finished passes are dropped only outside rendering.
    struct Pass {
        GroupCommand group;
        CustomCommand begin;
        CustomCommand clear;
        CustomCommand end;
        Mat4 projection;
        Mat4 transform;
        GLbitfield clearFlags = 0;
        Color4F clearColor{0, 0, 0, 0};
        float clearDepth = 0.0f;
        int clearStencil = 0;
        bool done = false;  // its end has run
    };
    Pass* openPass();
    void queueClear(GLbitfield flags);
    void onBegin(const Pass& pass);
    void onEnd();
    void onSaveToFile(std::string fullPath, bool isRGBA, SaveCallback callback);
    // Multiplies the Director's projection by the matrix that maps the
    // texture's pixels onto the whole target.
    void applyTextureProjection();
    // The "GL_QCOM" drivers need the copy texture attached and cleared once
    // before the real texture is drawn to or read.
    void prepareQcomAttachment();

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullViewport;

    GLuint _FBO = 0;
    GLuint _depthRenderBuffer = 0;
    GLint _oldFBO = 0;
    RefPtr<Texture2D> _texture;
    RefPtr<Texture2D> _textureCopy;
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::RGBA8888;

    GLbitfield _clearFlags = 0;
    Color4F _clearColor{0, 0, 0, 0};
    float _clearDepth = 0.0f;
    int _clearStencil = 0;
    bool _autoDraw = false;

    RefPtr<Sprite> _sprite;

    std::list<Pass> _passes;
    std::vector<Pass*> _openPasses;  // begun and not yet ended, innermost last

    Mat4 _oldTransMatrix;
    Mat4 _oldProjMatrix;
};

}  // namespace ge
