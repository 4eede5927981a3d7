#pragma once
// The root of a tree that the Director runs. A scene owns its default camera
// (a child following the Director's projection), keeps the cameras and lights
// that have entered it, and renders itself once per camera.
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "scene/Node.h"

namespace ge {

class BaseLight;
class Camera;
class EventListenerCustom;
class PhysicsWorld;

class Scene : public Node {
public:
    // A scene the size of the Director's window.
    static Scene* create();
    // A scene of the given size; init is not called.
    static Scene* createWithSize(const Size& size);
    // A scene of the window's size that owns a physics world and steps it
    // from its update; null without a Director or when the world cannot be built.
    static Scene* createWithPhysics();

    std::string getDescription() const override;

    // Renders the tree once per camera: cameras with other flags first, in
    // the order they entered, the default-flag camera last.
    void render(Renderer* renderer);

    const std::vector<Camera*>& getCameras() const { return _cameras; }
    Camera* getDefaultCamera() const { return _defaultCamera; }
    const std::vector<BaseLight*>& getLights() const { return _lights; }

    bool init() override;
    bool initWithPhysics();

    // The scene's physics world, owned; null for a scene made without physics.
    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld; }
    // Every way of adding a direct child feeds the bodies of the child's
    // subtree to the physics world.
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void addChildToPhysicsWorld(Node* child);
    // The node's update, then one automatic step of the physics world.
    void update(float delta) override;
    // Scenes with a physics world alive in the process.
    static int getPhysicsSceneCount() { return s_physicsSceneCount; }

    Scene();
    ~Scene() override;

protected:
    friend class BaseLight;
    friend class Camera;

    // The Director's projection changed: rebuild the default camera.
    void onProjectionChanged();
    // While this is the running scene, hands the renderer its light list
    // (renderenv::setSceneLights): at every render and whenever a light
    // enters or leaves.
    void publishLights() const;

    std::vector<Camera*> _cameras;  // not retained; cameras add themselves on entering
    Camera* _defaultCamera = nullptr;  // held as a child
    RefPtr<EventListenerCustom> _projectionChangedListener;
    std::vector<BaseLight*> _lights;  // not retained; lights add themselves on entering
    PhysicsWorld* _physicsWorld = nullptr;  // owned

    static int s_physicsSceneCount;
};

}  // namespace ge
