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

class Scene : public Node {
public:
    // A scene the size of the Director's window.
    static Scene* create();
    // A scene of the given size; init is not called.
    static Scene* createWithSize(const Size& size);

    std::string getDescription() const override;

    // Renders the tree once per camera: cameras with other flags first, in
    // the order they entered, the default-flag camera last.
    void render(Renderer* renderer);

    const std::vector<Camera*>& getCameras() const { return _cameras; }
    Camera* getDefaultCamera() const { return _defaultCamera; }
    const std::vector<BaseLight*>& getLights() const { return _lights; }

    bool init() override;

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
};

}  // namespace ge
