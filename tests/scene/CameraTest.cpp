/*
 * Checks the order in which a scene draws through its cameras, the matrices a camera derives from
 * its place in the tree, and how lights join and leave a scene. CameraProbe writes a journal line
 * for each draw, so a test can read the render order as a list of strings. Entering a scene fills
 * its camera and light lists and leaving it empties them, so a render before onEnter finds no
 * camera; setScene registers a camera without that step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Scene.h"

namespace {

using ge::Camera;
using ge::Mat4;
using ge::Node;
using ge::Scene;
using ge::Vec3;

class CameraTest : public scenetest::SceneTest {};

// Writes "<label>@<flag of the visiting camera>" for every draw.
class CameraProbe : public Node {
public:
    // Keeps a plain pointer to the caller's journal, which must outlive every draw.
    static CameraProbe* create(const std::string& label, std::vector<std::string>* journal) {
        auto* node = new CameraProbe();
        node->label = label;
        node->journal = journal;
        node->autorelease();
        return node;
    }
    void draw(ge::Renderer*, const Mat4&, uint32_t) override {
        Camera* camera = Camera::getVisitingCamera();
        journal->push_back(label + "@" + std::to_string(camera ? camera->getCameraFlag() : 0));
    }
    std::string label;
    std::vector<std::string>* journal = nullptr;
};

TEST_F(CameraTest, UserCamerasRenderBeforeTheDefaultCamera) {
    Scene* scene = Scene::create();
    EXPECT_EQ(scene->getChildrenCount(), 1);  // the default camera

    // A scene no camera has entered yet renders nothing.
    CameraProbe* both = CameraProbe::create("both", &journal);
    // Mask 3 shares a bit with flag 1 and with flag 2, so this node is drawn once by each camera.
    both->setCameraMask(1 | 2);
    scene->addChild(both);
    scene->render(nullptr);
    EXPECT_TRUE(journal.empty());

    Camera* user = Camera::createOrthographic(100, 100, -10, 10);
    user->setCameraFlag(2);
    scene->addChild(user);
    CameraProbe* onlyDefault = CameraProbe::create("default", &journal);
    CameraProbe* onlyUser = CameraProbe::create("user", &journal);
    onlyUser->setCameraMask(2);
    // The parent's mask decides only its own drawing, not its children's.
    onlyDefault->addChild(onlyUser);
    scene->addChild(onlyDefault);

    scene->onEnter();
    ASSERT_EQ(scene->getCameras().size(), 2u);
    // The default camera comes first in the list although it renders last, so list order is not
    // render order.
    EXPECT_EQ(scene->getCameras().front(), scene->getDefaultCamera());
    scene->render(nullptr);
    // The pass with flag 2 skips onlyDefault but still reaches its child onlyUser. The pass with
    // flag 1 does the opposite, drawing the parent and skipping the child.
    EXPECT_EQ(journal, (std::vector<std::string>{"both@2", "user@2", "both@1", "default@1"}));
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    scene->onExit();
    EXPECT_TRUE(scene->getCameras().empty());
    scene->onEnter();
    EXPECT_EQ(scene->getCameras().size(), 2u);
    scene->onExit();
}

TEST_F(CameraTest, SceneRegistrationHasNoDuplicates) {
    Scene* scene = Scene::create();
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->setScene(scene);
    camera->setScene(scene);
    // The repeated call adds nothing. The scene's default camera is not counted either, because
    // the scene was never entered.
    EXPECT_EQ(scene->getCameras().size(), 1u);
    camera->setScene(nullptr);
    EXPECT_TRUE(scene->getCameras().empty());
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_EQ(Camera::createOrthographic(1, 1, 0, 1)->getType(), Camera::Type::ORTHOGRAPHIC);
}

TEST_F(CameraTest, ViewFollowsTheWorldTransform) {
    Node* rig = Node::create();
    Camera* camera = Camera::createOrthographic(100, 100, -10, 10);
    rig->addChild(camera);
    camera->setPosition3D(Vec3(5, 0, 0));
    // The view matrix is the inverse of the camera's world transform, so a camera at x = 5 gives a
    // translation by -5.
    Mat4 expected;
    Mat4::createTranslation(-5, 0, 0, &expected);
    EXPECT_EQ(camera->getViewMatrix(), expected);

    // Moving the parent moves the camera too.
    rig->setPosition(10, 20);
    // The rig's (10, 20) and the camera's own (5, 0) add up to (15, 20), which the view negates.
    // The earlier read must not leave a stale matrix behind.
    Mat4::createTranslation(-15, -20, 0, &expected);
    EXPECT_EQ(camera->getViewMatrix(), expected);
    Mat4 viewProjection = camera->getProjectionMatrix() * expected;
    EXPECT_EQ(camera->getViewProjectionMatrix(), viewProjection);

    Mat4 at;
    // The camera sits at z = 0 and looks along -z, so a point at z = -3 lies 3 units in front of
    // it.
    Mat4::createTranslation(15, 20, -3, &at);
    EXPECT_FLOAT_EQ(camera->getDepthInView(at), 3);
}

TEST_F(CameraTest, UnprojectOfTheCentreLandsOnTheViewAxis) {
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->setPosition3D(Vec3(10, 20, 50));
    camera->lookAt(Vec3(10, 20, 0), Vec3(0, 1, 0));
    Vec3 rotation = camera->getRotation3D();
    EXPECT_NEAR(rotation.x, 0, 1e-4);
    EXPECT_NEAR(rotation.y, 0, 1e-4);

    // The centre of a 100 by 100 window, at a depth between the near and far planes. It must land
    // on the line the camera looks along, at x = 10 and y = 20, and in front of z = 50.
    Vec3 window(50, 50, 0.5f);
    Vec3 world;
    camera->unproject(ge::Size(100, 100), &window, &world);
    EXPECT_NEAR(world.x, 10, 1e-3);
    EXPECT_NEAR(world.y, 20, 1e-3);
    EXPECT_LT(world.z, 50);
}

TEST_F(CameraTest, LightsRegisterWithTheirScene) {
    Scene* scene = Scene::create();
    ge::DirectionLight* sun = ge::DirectionLight::create(Vec3(0, 0, -1), ge::Color3B::RED);
    Vec3 rotation = sun->getRotation3D();
    // A light without rotation already points along -z, so no turn is expected. Summing absolute
    // values keeps opposite angles from cancelling out.
    EXPECT_NEAR(std::fabs(rotation.x) + std::fabs(rotation.y) + std::fabs(rotation.z), 0, 1e-5);
    Vec3 direction = sun->getDirection();
    EXPECT_NEAR(direction.x, 0, 1e-5);
    EXPECT_NEAR(direction.y, 0, 1e-5);
    EXPECT_NEAR(direction.z, -1, 1e-5);
    EXPECT_EQ(sun->getColor(), ge::Color3B::RED);
    EXPECT_EQ(sun->getLightType(), ge::LightType::DIRECTIONAL);

    ge::DirectionLight* down = ge::DirectionLight::create(Vec3(0, -1, 0), ge::Color3B::WHITE);
    Vec3 pointing = down->getDirection();
    EXPECT_NEAR(pointing.y, -1, 1e-5);

    // An inner angle of 0 gives a cosine of exactly 1.
    ge::SpotLight* spot = ge::SpotLight::create(Vec3(0, 0, -1), Vec3(1, 2, 3), ge::Color3B::WHITE, 0, 0.5f, 10);
    EXPECT_FLOAT_EQ(spot->getCosInnerAngle(), 1);
    EXPECT_FLOAT_EQ(spot->getCosOuterAngle(), std::cos(0.5f));
    EXPECT_FLOAT_EQ(spot->getPosition3D().z, 3);
    EXPECT_FLOAT_EQ(spot->getRange(), 10);

    Node* holder = Node::create();
    holder->addChild(spot);
    scene->addChild(sun);
    scene->addChild(holder);
    scene->addChild(ge::AmbientLight::create(ge::Color3B::GRAY));
    scene->onEnter();
    EXPECT_EQ(scene->getLights().size(), 3u);
    // The spot light is only a grandchild of the scene, yet it leaves the list along with its
    // parent, taking the count from 3 to 2.
    holder->removeFromParent();
    EXPECT_EQ(scene->getLights().size(), 2u);
    scene->onExit();
    EXPECT_TRUE(scene->getLights().empty());
}

}  // namespace
