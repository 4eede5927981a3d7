/*
 * Turns the contours of a skin into polygons in the space of the matrix it is given. Each contour
 * added gets a body with its own point list, and updateTransform later rewrites those lists from
 * the contour's untouched vertices, so repeated updates do not build up error.
 */
#include "armature/ColliderDetector.h"

#include "core/math/AffineTransform.h"

namespace studio {

ColliderBody::ColliderBody(ContourData* contour) : _contour(contour) {
    if (contour) _transformedVertices.assign(contour->vertices.size(), ge::Vec2::ZERO);
}

ColliderDetector* ColliderDetector::create() {
    return ge::createWith<ColliderDetector>([](ColliderDetector* detector) { return detector->init(); });
}

ColliderDetector* ColliderDetector::create(Bone* bone) {
    return ge::createWith<ColliderDetector>([bone](ColliderDetector* detector) { return detector->init(bone); });
}

bool ColliderDetector::init() {
    _bodies.clear();
    return true;
}

bool ColliderDetector::init(Bone* bone) {
    init();
    setBone(bone);
    return true;
}

void ColliderDetector::addContour(ContourData* contour) {
    if (!contour) return;
    auto* body = new ColliderBody(contour);
    _bodies.pushBack(body);
    // The list holds its own reference by now, so the one from new is given up.
    body->release();
}

void ColliderDetector::addContours(const ge::Vector<ContourData*>& contours) {
    for (ContourData* contour : contours) addContour(contour);
}

void ColliderDetector::updateTransform(const ge::Mat4& transform) {
    // While inactive, bodies keep the points of their last active update.
    if (!_active) return;
    for (ColliderBody* body : _bodies) {
        const std::vector<ge::Vec2>& points = body->_contour->vertices;
        body->_transformedVertices.resize(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            body->_transformedVertices[i] = ge::PointApplyTransform(points[i], transform);
        }
    }
}

}  // namespace studio
