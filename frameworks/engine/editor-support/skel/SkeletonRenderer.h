#pragma once
// The scene-graph node that shows one skel skeleton: it loads an atlas and
// a skeleton file, owns the skeleton instance, and at draw time turns every
// visible attachment into textured triangles, batched by texture and blend
// mode. It poses nothing itself (SkeletonAnimation adds animation).
#include <string>

#include "core/RefPtr.h"
#include "editor-support/skel/Atlas.h"
#include "editor-support/skel/PolygonBatch.h"
#include "editor-support/skel/Skeleton.h"
#include "renderer/CustomCommand.h"
#include "renderer/TextureProtocol.h"
#include "scene/Node.h"

namespace skel {

class SkeletonRenderer : public ge::Node, public ge::BlendProtocol {
public:
    // Null, with a log line, when the atlas or the skeleton file cannot be
    // read (or the skeleton has no bones).
    static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                            float scale = 1);
    ~SkeletonRenderer() override;

    void draw(ge::Renderer* renderer, const ge::Mat4& transform, uint32_t flags) override;
    ge::Rect getBoundingBox() const override;
    // The skeleton's clock only.
    void update(float delta) override;
    void setOpacityModifyRGB(bool value) override { _premultipliedAlpha = value; }
    bool isOpacityModifyRGB() const override { return _premultipliedAlpha; }

    virtual void drawSkeleton(const ge::Mat4& transform, uint32_t flags);
    void setBlendFunc(const ge::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const ge::BlendFunc& getBlendFunc() const override { return _blendFunc; }

    skSkeleton* getSkeleton() const { return _skeleton; }
    // A scale that is not a finite number is logged and ignored.
    void setTimeScale(float scale);
    float getTimeScale() const { return _timeScale; }
    void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
    bool getDebugSlotsEnabled() const { return _debugSlots; }
    void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
    bool getDebugBonesEnabled() const { return _debugBones; }

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // False when the skeleton has no skin of that name.
    bool setSkin(const std::string& skinName);
    bool setSkin(const char* skinName);

    PolygonBatch* getBatch() const { return _batch.get(); }

protected:
    friend struct ge::CreateAccess;
    SkeletonRenderer() = default;
    // Loads both files; false (logged) when either fails.
    virtual bool initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale);
    void initialize();

    virtual ge::Texture2D* getTexture(const skRegionAttachment* attachment) const;
    virtual ge::Texture2D* getTexture(const skMeshAttachment* attachment) const;
    virtual ge::Texture2D* getTexture(const skSkinnedMeshAttachment* attachment) const;

    bool _ownsSkeletonData = false;
    skAtlas* _atlas = nullptr;
    ge::CustomCommand _drawCommand;
    ge::BlendFunc _blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    ge::RefPtr<PolygonBatch> _batch;
    float* _worldVertices = nullptr;
    bool _premultipliedAlpha = true;
    skSkeleton* _skeleton = nullptr;
    skSkeletonData* _skeletonData = nullptr;
    float _timeScale = 1;
    bool _debugSlots = false;
    bool _debugBones = false;

private:
    void drawDebug(const ge::Mat4& transform);
    ge::Mat4 _drawTransform;
    uint32_t _drawFlags = 0;
};

}  // namespace skel
