/*
 * Turns a textured quad towards the visiting camera and queues it as a transparent command. The
 * create calls and setMode choose what it faces, and draw builds a perpendicular basis from the
 * facing direction, the node's roll and the camera, then applies the node's scale and anchor. The
 * result is kept with the camera matrix and transform it was made from, and is reused until one of
 * them or the mode changes.
 */
#include "3d/BillBoard.h"

#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/math/Quaternion.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Camera.h"

namespace ge {

BillBoard::BillBoard() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

namespace {

// Modes from outside (a script's number) are checked: anything but the two
// modes is logged and the default, facing the camera's position, is kept.
BillBoard::Mode checkedMode(BillBoard::Mode mode) {
    if (mode == BillBoard::Mode::ORIENT_TO_POINT || mode == BillBoard::Mode::ORIENT_TO_VIEW) return mode;
    log("ge: BillBoard: %d is no billboard mode (0 to the camera's position, 1 to its view); 0 is used",
        static_cast<int>(mode));
    return BillBoard::Mode::ORIENT_TO_POINT;
}

}  // namespace

BillBoard* BillBoard::create(Mode mode) {
    return createWith<BillBoard>([&](BillBoard* b) {
        b->_mode = checkedMode(mode);
        return b->init();
    });
}

BillBoard* BillBoard::create(const std::string& filename, Mode mode) {
    return createWith<BillBoard>([&](BillBoard* b) {
        b->_mode = checkedMode(mode);
        return b->initWithFile(filename);
    });
}

BillBoard* BillBoard::create(const std::string& filename, const Rect& rect, Mode mode) {
    return createWith<BillBoard>([&](BillBoard* b) {
        b->_mode = checkedMode(mode);
        return b->initWithFile(filename, rect);
    });
}

BillBoard* BillBoard::createWithTexture(Texture2D* texture, Mode mode) {
    return createWith<BillBoard>([&](BillBoard* b) {
        b->_mode = checkedMode(mode);
        return b->initWithTexture(texture);
    });
}

void BillBoard::setMode(Mode mode) {
    if (mode != Mode::ORIENT_TO_POINT && mode != Mode::ORIENT_TO_VIEW) {
        log("ge: BillBoard::setMode: %d is no billboard mode (0 to the camera's position, 1 to its view); refused",
            static_cast<int>(mode));
        return;
    }
    _mode = mode;
    _modeDirty = true;
}

// Outside a camera's visit there is no camera to face: nothing is queued.
void BillBoard::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    Camera* camera = Camera::getVisitingCamera();
    if (!camera) return;
    const Mat4 cam = camera->getNodeToWorldTransform();
    const bool same = std::memcmp(cam.m, _camWorldMat.m, sizeof(cam.m)) == 0 &&
                      std::memcmp(transform.m, _mvTransform.m, sizeof(transform.m)) == 0;
    if (!same || _modeDirty) {
        const Vec2& anchor = getAnchorPointInPoints();
        Mat4 local = transform;
        // Moves the origin to the anchor so that the quad turns about that point; the translate by
        // the negative anchor, after the basis is written, moves it back.
        local.translate(anchor.x, anchor.y, 0);
        Vec3 dir(0, 0, 0);
        if (_mode == Mode::ORIENT_TO_POINT) {
            dir.set(local.m[12] - cam.m[12], local.m[13] - cam.m[13], local.m[14] - cam.m[14]);
        } else if (_mode == Mode::ORIENT_TO_VIEW) {
            cam.transformVector(Vec3(0, 0, -1), &dir);
        }
        _modeDirty = false;
        // A camera exactly at the anchor gives no direction to normalize, so the camera's z column
        // stands in.
        if (dir.length() < 2e-37f) dir.set(cam.m[8], cam.m[9], cam.m[10]);
        dir.normalize();

        Quaternion rotation;
        if (!getNodeToWorldTransform().getRotation(&rotation)) rotation = Quaternion();
        // Takes the roll about z out of the quaternion: for a turn of 90 degrees w and z are about
        // 0.707, so atan2(1, 0) gives 90 degrees.
        const float angle = std::atan2(2 * (rotation.w * rotation.z + rotation.x * rotation.y),
                                       1 - 2 * (rotation.y * rotation.y + rotation.z * rotation.z));
        Mat4 roll = Mat4::IDENTITY;
        roll.rotateZ(angle);
        const Vec3 up(roll.m[4], roll.m[5], roll.m[6]);
        Vec3 y;
        cam.transformVector(up, &y);
        Vec3 x;
        // Two cross products make x, y and dir perpendicular even when the camera's up is not
        // perpendicular to dir. For dir (0, 0, -1) and y (0, 1, 0), x becomes (1, 0, 0) and y
        // stays as it is.
        Vec3::cross(dir, y, &x);
        x.normalize();
        Vec3::cross(x, dir, &y);
        y.normalize();

        // The lengths of the columns are the scale, which has to be put back because the new basis
        // vectors have length 1.
        const float sx = Vec3(local.m[0], local.m[1], local.m[2]).length();
        const float sy = Vec3(local.m[4], local.m[5], local.m[6]).length();
        const float sz = Vec3(local.m[8], local.m[9], local.m[10]).length();
        Mat4& t = _billboardTransform;
        t.m[0] = x.x * sx;
        t.m[1] = x.y * sx;
        t.m[2] = x.z * sx;
        t.m[4] = y.x * sy;
        t.m[5] = y.y * sy;
        t.m[6] = y.z * sy;
        t.m[8] = -dir.x * sz;
        t.m[9] = -dir.y * sz;
        t.m[10] = -dir.z * sz;
        t.m[12] = local.m[12];
        t.m[13] = local.m[13];
        t.m[14] = local.m[14];
        t.translate(-anchor.x, -anchor.y, 0);

        const Mat4 view = cam.getInversed();
        // View space z is negative in front of the camera, so its sign is turned to give a depth.
        // A camera at z 10 looking down -z sees the origin at depth 10.
        _zDepthInView = -(view.m[2] * t.m[12] + view.m[6] * t.m[13] + view.m[10] * t.m[14] + view.m[14]);
        _mvTransform = transform;
        _camWorldMat = cam;
    }
    _quadCommand.init(_zDepthInView, _texture ? _texture->getName() : 0, getGLProgramState(), _blendFunc, &_quad, 1,
                      _billboardTransform);
    _quadCommand.setTransparent(true);
    renderer->addCommand(&_quadCommand, this);
}

}  // namespace ge
