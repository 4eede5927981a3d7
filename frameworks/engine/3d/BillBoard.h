#pragma once
// A sprite that turns its face to the camera drawing it, keeping its own
// roll, and is drawn as a transparent command sorted by its depth in front
// of that camera (farther first).
#include "scene/Sprite.h"

namespace ge {

class BillBoard : public Sprite {
public:
    enum class Mode {
        ORIENT_TO_POINT = 0,  // faces the camera's position
        ORIENT_TO_VIEW = 1,  // faces against the camera's viewing direction
    };

    static BillBoard* create(Mode mode = Mode::ORIENT_TO_POINT);
    static BillBoard* create(const std::string& filename, Mode mode = Mode::ORIENT_TO_POINT);
    static BillBoard* create(const std::string& filename, const Rect& rect, Mode mode = Mode::ORIENT_TO_POINT);
    static BillBoard* createWithTexture(Texture2D* texture, Mode mode = Mode::ORIENT_TO_POINT);

    void setMode(Mode mode);
    Mode getMode() const { return _mode; }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Sprite::draw;

    const Mat4& getBillboardTransform() const { return _billboardTransform; }
    float getDepth() const { return _zDepthInView; }

    BillBoard();
    ~BillBoard() override = default;

private:
    Mat4 _camWorldMat = Mat4::IDENTITY;
    Mat4 _mvTransform = Mat4::IDENTITY;
    Mat4 _billboardTransform = Mat4::IDENTITY;
    float _zDepthInView = 0;
    Mode _mode = Mode::ORIENT_TO_POINT;
    bool _modeDirty = false;
};

}  // namespace ge
