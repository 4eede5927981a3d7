#pragma once
// Collision bodies of a skin: one body per contour of the skin's texture
// record. While its display is current the detector maps every contour
// point into the armature's parent space, so game code (and the armature's
// debug outline) can read each body's transformed polygon. Plain point
// lists, no physics. Main thread only.
#include <vector>

#include "armature/ArmatureData.h"
#include "core/RefPtr.h"
#include "core/math/Mat4.h"

namespace studio {

class Bone;

class ColliderBody : public ge::Ref {
public:
    explicit ColliderBody(ContourData* contour);

    virtual const std::vector<ge::Vec2>& getTransformedVertices() const { return _transformedVertices; }
    ContourData* getContourData() const { return _contour.get(); }

private:
    friend class ColliderDetector;
    std::vector<ge::Vec2> _transformedVertices;
    ge::RefPtr<ContourData> _contour;
};

class ColliderDetector : public ge::Ref {
public:
    static ColliderDetector* create();
    static ColliderDetector* create(Bone* bone);

    // Empties the bodies.
    virtual bool init();
    virtual bool init(Bone* bone);
    virtual void setBone(Bone* bone) { _bone = bone; }
    virtual Bone* getBone() const { return _bone; }

    // A body for the contour, its points all (0, 0) until the first update.
    void addContour(ContourData* contour);
    void addContours(const ge::Vector<ContourData*>& contours);
    void setActive(bool active) { _active = active; }
    bool getActive() const { return _active; }
    const ge::Vector<ColliderBody*>& getBodies() const { return _bodies; }

    // Maps every contour point through the matrix, while active. A contour
    // that gained or lost points since its body was made is followed: the
    // body's points are resized to it.
    void updateTransform(const ge::Mat4& transform);

private:
    ge::Vector<ColliderBody*> _bodies;
    Bone* _bone = nullptr;  // not retained: the bone owns the display
    bool _active = false;
};

}  // namespace studio
