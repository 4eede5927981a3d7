#pragma once
// A body's geometry: its share of mass, area and moment, its surface
// material, and the masks and group that decide which pairs collide and
// which are reported. Seven kinds: circle, box, convex polygon, and four
// edge kinds made of segments with infinite mass. A shape made on its own
// hangs on a shared static rigid body until a body takes it.
#include <limits>
#include <vector>

#include "core/Ref.h"
#include "core/math/Geometry.h"
#include "core/math/Vec2.h"

namespace ge {

class PhysicsBody;
class PhysicsShapeInfo;

// Marks an immovable mass or an unrotatable moment.
constexpr float PHYSICS_INFINITY = std::numeric_limits<float>::infinity();

struct PhysicsMaterial {
    float density = 0.0f;
    float restitution = 0.0f;
    float friction = 0.0f;

    PhysicsMaterial() = default;
    PhysicsMaterial(float density_, float restitution_, float friction_)
        : density(density_), restitution(restitution_), friction(friction_) {}
};

// The material of a shape made without one, and of a body made by a body
// creation function without one.
extern const PhysicsMaterial PHYSICSSHAPE_MATERIAL_DEFAULT;
extern const PhysicsMaterial PHYSICSBODY_MATERIAL_DEFAULT;

class PhysicsShape : public Ref {
public:
    enum class Type {
        UNKNOWN = 0,
        CIRCLE = 1,
        BOX = 2,
        POLYGEN = 3,
        EDGESEGMENT = 4,
        EDGEBOX = 5,
        EDGEPOLYGEN = 6,
        EDGECHAIN = 7,
    };

    PhysicsBody* getBody() const { return _body; }
    Type getType() const { return _type; }
    float getArea() const { return _area; }
    float getMass() const { return _mass; }
    float getMoment() const { return _moment; }
    float getDensity() const { return _material.density; }
    float getRestitution() const { return _material.restitution; }
    float getFriction() const { return _material.friction; }
    const PhysicsMaterial& getMaterial() const { return _material; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

    // Ignored below 0; a shape on a body moves its share of the body's mass.
    void setMass(float mass);
    void setMoment(float moment);
    void setDensity(float density);
    void setRestitution(float restitution);
    void setFriction(float friction);
    void setMaterial(const PhysicsMaterial& material);

    int getCategoryBitmask() const { return _categoryBitmask; }
    void setCategoryBitmask(int bitmask) { _categoryBitmask = bitmask; }
    int getContactTestBitmask() const { return _contactTestBitmask; }
    void setContactTestBitmask(int bitmask) { _contactTestBitmask = bitmask; }
    int getCollisionBitmask() const { return _collisionBitmask; }
    void setCollisionBitmask(int bitmask) { _collisionBitmask = bitmask; }
    // Shapes of one negative group never collide; shapes of one positive
    // group always do, whatever their masks.
    int getGroup() const { return _group; }
    void setGroup(int group);

    virtual float calculateDefaultMoment() { return 0.0f; }
    virtual Vec2 getOffset() { return Vec2::ZERO; }
    virtual Vec2 getCenter() { return getOffset(); }
    virtual float calculateArea() { return 0.0f; }
    bool containsPoint(const Vec2& point) const;

    // Scales apply at the shape's next update.
    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    virtual void update(float delta);

    // Re-centres the points on their centroid, then moves them by `center`.
    static void recenterPoints(Vec2* points, int count, const Vec2& center = Vec2::ZERO);
    static Vec2 getPolyonCenter(const Vec2* points, int count);

    // Used by the bodies: moves the library shapes onto the body's rigid
    // body (the shared static body for null).
    void setBody(PhysicsBody* body);
    PhysicsShapeInfo* getShapeInfo() const { return _info; }

    ~PhysicsShape() override = 0;

protected:
    friend class PhysicsBody;

    PhysicsShape() = default;
    bool init(Type type);

    PhysicsBody* _body = nullptr;
    PhysicsShapeInfo* _info = nullptr;
    Type _type = Type::UNKNOWN;
    float _area = 0.0f;
    float _mass = 0.0f;
    float _moment = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _newScaleX = 1.0f;
    float _newScaleY = 1.0f;
    bool _dirty = false;
    PhysicsMaterial _material;
    int _tag = 0;
    int _categoryBitmask = static_cast<int>(0xFFFFFFFF);
    int _collisionBitmask = static_cast<int>(0xFFFFFFFF);
    int _contactTestBitmask = 0;
    int _group = 0;
};

class PhysicsShapeCircle : public PhysicsShape {
public:
    static PhysicsShapeCircle* create(float radius, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    static float calculateArea(float radius);
    static float calculateMoment(float mass, float radius, const Vec2& offset = Vec2::ZERO);

    float calculateDefaultMoment() override;
    float calculateArea() override;
    float getRadius() const;
    Vec2 getOffset() override;

    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void update(float delta) override;

    bool init(float radius, const PhysicsMaterial& material, const Vec2& offset);
    ~PhysicsShapeCircle() override = default;
};

// A convex polygon; the points are kept in the order given.
class PhysicsShapePolygon : public PhysicsShape {
public:
    static PhysicsShapePolygon* create(const Vec2* points, int count,
                                       const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       const Vec2& offset = Vec2::ZERO);
    static float calculateArea(const Vec2* points, int count);
    static float calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset = Vec2::ZERO);

    float calculateDefaultMoment() override;
    float calculateArea() override;
    Vec2 getPoint(int i) const;
    void getPoints(Vec2* outPoints) const;
    std::vector<Vec2> getPoints() const { return _points; }
    int getPointsCount() const { return static_cast<int>(_points.size()); }
    Vec2 getCenter() override;
    void update(float delta) override;

    bool init(const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset);
    ~PhysicsShapePolygon() override = default;

protected:
    bool initPolygon(Type type, const Vec2* points, int count, const PhysicsMaterial& material, const Vec2& offset);
    std::vector<Vec2> _points;  // in the order given, moved by the offset
};

class PhysicsShapeBox : public PhysicsShapePolygon {
public:
    static PhysicsShapeBox* create(const Size& size, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                   const Vec2& offset = Vec2::ZERO);
    Size getSize() const;
    Vec2 getOffset() override { return getCenter(); }

    bool init(const Size& size, const PhysicsMaterial& material, const Vec2& offset);
    ~PhysicsShapeBox() override = default;
};

// The edge kinds: line segments with infinite mass and moment.
class PhysicsShapeEdgeSegment : public PhysicsShape {
public:
    static PhysicsShapeEdgeSegment* create(const Vec2& a, const Vec2& b,
                                           const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1.0f);
    Vec2 getPointA() const;
    Vec2 getPointB() const;
    Vec2 getCenter() override;
    void update(float delta) override;

    bool init(const Vec2& a, const Vec2& b, const PhysicsMaterial& material, float border);
    ~PhysicsShapeEdgeSegment() override = default;
};

class PhysicsShapeEdgePolygon : public PhysicsShape {
public:
    static PhysicsShapeEdgePolygon* create(const Vec2* points, int count,
                                           const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1.0f);
    Vec2 getCenter() override;
    void getPoints(Vec2* outPoints) const;
    std::vector<Vec2> getPoints() const;
    int getPointsCount() const;
    void update(float delta) override;

    bool init(const Vec2* points, int count, const PhysicsMaterial& material, float border);
    ~PhysicsShapeEdgePolygon() override = default;

protected:
    // Segments from point i to point i + 1; closed joins the last to the first.
    bool initSegments(Type type, const Vec2* points, int count, bool closed, const PhysicsMaterial& material,
                      float border);
};

class PhysicsShapeEdgeBox : public PhysicsShapeEdgePolygon {
public:
    static PhysicsShapeEdgeBox* create(const Size& size, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       float border = 1.0f, const Vec2& offset = Vec2::ZERO);
    Vec2 getOffset() override { return getCenter(); }

    bool init(const Size& size, const PhysicsMaterial& material, float border, const Vec2& offset);
    ~PhysicsShapeEdgeBox() override = default;
};

class PhysicsShapeEdgeChain : public PhysicsShapeEdgePolygon {
public:
    static PhysicsShapeEdgeChain* create(const Vec2* points, int count,
                                         const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                         float border = 1.0f);
    Vec2 getCenter() override;
    void getPoints(Vec2* outPoints) const;
    std::vector<Vec2> getPoints() const;
    int getPointsCount() const;

    bool init(const Vec2* points, int count, const PhysicsMaterial& material, float border);
    ~PhysicsShapeEdgeChain() override = default;
};

}  // namespace ge
