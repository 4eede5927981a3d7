/*
 * Draws a node tree once for each camera and keeps the camera, light and physics state that
 * belongs to the tree's root. The constructor adds the default camera as a child and listens for
 * projection changes, so that camera can be rebuilt; the destructor undoes both registrations.
 * Cameras and lights put themselves into the scene's lists, and render goes through the camera
 * list after handing the lights on. With a physics world, direct children pass their subtree's
 * bodies to it and update steps it.
 */
#include "scene/Scene.h"

#include <cstdio>
#include <functional>

#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/Log.h"
#include "renderer/Renderer.h"
#include "renderer/RendererEnvironment.h"
#include "scene/Camera.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListenerCustom.h"
#include "scene/Light.h"
#include "scene/PhysicsSeam.h"

namespace ge {

// The camera pointer is not retained here; being a child is what keeps the camera alive. No
// physics world exists yet, so adding it feeds no bodies.
Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);

    _defaultCamera = Camera::create();
    if (_defaultCamera) {
        addChild(_defaultCamera);
        _defaultCamera->markAsPartOf(this);
    }

    if (_eventDispatcher) {
        // The lambda holds a bare this, which is why the destructor has to remove the listener.
        _projectionChangedListener = _eventDispatcher->addCustomEventListener(
            Director::EVENT_PROJECTION_CHANGED, [this](EventCustom*) { onProjectionChanged(); });
    }
}

int Scene::s_physicsSceneCount = 0;

Scene::~Scene() {
    if (_physicsWorld) {
        --s_physicsSceneCount;
        // The member is cleared before the deletion, so code that asks the scene for its world
        // meanwhile gets null.
        PhysicsWorld* world = _physicsWorld;
        _physicsWorld = nullptr;
        physicsseam::get()->deleteWorld(world);
    }
    // Cameras and lights still listed must not reach back into a dead scene.
    for (Camera* camera : _cameras) camera->_scene = nullptr;
    _cameras.clear();
    _lights.clear();
    renderenv::clearSceneLights(this);
    if (_projectionChangedListener) {
        if (_eventDispatcher) _eventDispatcher->removeEventListener(_projectionChangedListener.get());
        _projectionChangedListener = nullptr;
    }
}

Scene* Scene::create() { return createWith<Scene>(&Scene::init); }

Scene* Scene::createWithSize(const Size& size) {
    return createWith<Scene>([&size](Scene* scene) {
        scene->setContentSize(size);
        return true;
    });
}

Scene* Scene::createWithPhysics() { return createWith<Scene>(&Scene::initWithPhysics); }

bool Scene::initWithPhysics() {
    Director* director = Director::getInstance();
    if (!director) return false;
    PhysicsSeam* physics = physicsseam::get();
    if (!physics) {
        log("ge: Scene::initWithPhysics: no physics library is installed");
        return false;
    }
    setContentSize(director->getWinSize());
    // The size is set before the world is built from this scene. If the build fails, the pointer
    // stays null and the count is untouched, so the destructor's decrement is skipped too.
    _physicsWorld = physics->constructWorld(this);
    if (!_physicsWorld) return false;
    scheduleUpdate();
    ++s_physicsSceneCount;
    return true;
}

void Scene::addChild(Node* child, int localZOrder, int tag) {
    Node::addChild(child, localZOrder, tag);
    addChildToPhysicsWorld(child);
}

void Scene::addChild(Node* child, int localZOrder, const std::string& name) {
    Node::addChild(child, localZOrder, name);
    addChildToPhysicsWorld(child);
}

// Walks the subtree parent first and adds the bodies it finds. The lambda is held in a
// std::function because it has to call itself by name.
void Scene::addChildToPhysicsWorld(Node* child) {
    if (!_physicsWorld || !child) return;
    PhysicsSeam* physics = physicsseam::get();
    std::function<void(Node*)> addBodies = [&](Node* node) {
        if (PhysicsBody* body = node->getPhysicsBody()) physics->addBody(_physicsWorld, body);
        for (Node* grandchild : node->getChildren()) addBodies(grandchild);
    };
    addBodies(child);
}

void Scene::update(float delta) {
    Node::update(delta);
    if (_physicsWorld) physicsseam::get()->autoStep(_physicsWorld, delta);
}

bool Scene::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Scene::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<Scene | tag = %d>", _tag);
    return text;
}

void Scene::onProjectionChanged() {
    if (_defaultCamera) _defaultCamera->initDefault();
}

// The guard keeps a scene that is not running from replacing the running scene's lights. The
// temporary vector converts each light pointer to its LightSource base.
void Scene::publishLights() const {
    if (Director::getInstance()->getRunningScene() != this) return;
    renderenv::setSceneLights(this, std::vector<const LightSource*>(_lights.begin(), _lights.end()));
}

void Scene::render(Renderer* renderer) {
    Director* director = Director::getInstance();
    const Mat4& transform = getNodeToParentTransform();
    publishLights();

    auto renderPass = [&](Camera* camera) {
        Camera::setVisitingCamera(camera);
        director->pushMatrix(Director::MATRIX_STACK_PROJECTION);
        director->loadMatrix(Director::MATRIX_STACK_PROJECTION, camera->getViewProjectionMatrix());
        visit(renderer, transform, 0);
        // Rendering inside the pass flushes this camera's commands while its matrix is still on
        // top of the projection stack; the next pass loads another one.
        if (renderer) renderer->render();
        director->popMatrix(Director::MATRIX_STACK_PROJECTION);
    };

    Camera* defaultFlagCamera = nullptr;
    // Indexing with a fresh size check each round keeps the loop valid if the list grows during a
    // visit.
    for (size_t i = 0; i < _cameras.size(); ++i) {
        Camera* camera = _cameras[i];
        Camera::setVisitingCamera(camera);
        // Held back so that its pass comes after the others: with a default-flag camera listed
        // first and another second, the second is rendered first.
        if (camera->getCameraFlag() == static_cast<unsigned short>(CameraFlag::DEFAULT)) {
            defaultFlagCamera = camera;
            continue;
        }
        renderPass(camera);
    }
    if (defaultFlagCamera) renderPass(defaultFlagCamera);
    Camera::setVisitingCamera(nullptr);
}

}  // namespace ge
