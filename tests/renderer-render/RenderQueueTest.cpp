// Queueing and ordering of render commands, without GL.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "RunningScene.h"
#include "TestSupport.h"
#include "core/Director.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/RenderQueue.h"
#include "renderer/Renderer.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace ge {
namespace {

// Exposes the queues so that tests can see what the renderer holds.
class InspectableRenderer : public Renderer {
public:
    // Queue 0 is the main queue, where commands go while no group is pushed; higher ids come from
    // createRenderQueue().
    size_t queued(int queueID) const { return _renderGroups.at(queueID).size(); }
    size_t queueCount() const { return _renderGroups.size(); }
    // Transparent commands are held apart from the numbered queues, so queued() does not count
    // them.
    size_t transparentQueued() const { return _transparentCommands.size(); }
};

// Reads by index from 0 to size() - 1, the order in which the queue presents its lists: negative,
// zero, then positive.
std::vector<float> ordersOf(const RenderQueue& queue) {
    std::vector<float> orders;
    for (size_t i = 0; i < queue.size(); ++i) {
        orders.push_back(queue[i]->getGlobalOrder());
    }
    return orders;
}

TEST(RenderQueue, SplitsByGlobalOrderAndSortsOnlyTheSignedLists) {
    // NaN compares false with 0 both ways, so it belongs to neither signed list. The repeated -1
    // and 0 show what happens to ties.
    std::vector<float> added = {3.f, -1.f, 0.f, 0.f, -2.f, 7.f, NAN, -1.f, 1.f};
    // Sized up front: the queue is given the addresses of the elements, and a vector that grew
    // would move them.
    std::vector<CustomCommand> commands(added.size());
    RenderQueue queue;
    for (size_t i = 0; i < added.size(); ++i) {
        commands[i].init(added[i]);
        queue.push_back(&commands[i]);
    }
    // Equal orders must keep their arrival order, so the sort has to be stable: commands[1] and
    // commands[7] both have -1 and must come out in that order.
    queue.sort();
    ASSERT_EQ(queue.size(), added.size());

    // -2, -1 (first added), -1 (second added), then the zero list in order of
    // arrival (NaN counts as zero), then 1, 3, 7.
    const std::vector<RenderCommand*> expected = {
        &commands[4], &commands[1], &commands[7], &commands[2], &commands[3],
        &commands[6], &commands[8], &commands[0], &commands[5]};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(queue[i], expected[i]) << "index " << i;
    }
    // An index past the end answers null, both directly behind the last command and far beyond it.
    EXPECT_EQ(queue[added.size()], nullptr);
    EXPECT_EQ(queue[1000], nullptr);

    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(queue[0], nullptr);
}

TEST(RenderQueue, EmptyListsAreSkippedByIndex) {
    CustomCommand positive;
    positive.init(5.f);
    RenderQueue queue;
    queue.push_back(&positive);
    EXPECT_EQ(queue.size(), 1u);
    // No sort is needed for one command. Index 0 has to pass over the empty negative and zero
    // lists to reach the positive one.
    EXPECT_EQ(queue[0], &positive);
    EXPECT_EQ(ordersOf(queue), std::vector<float>{5.f});
}

TEST(Renderer, RenderBeforeInitGLViewRunsNothingAndEmptiesTheQueues) {
    // Without initGLView() nothing may be drawn, yet render() must still let go of the queued
    // pointers, since the commands belong to the caller and may be gone by the next frame.
    InspectableRenderer renderer;
    int calls = 0;
    CustomCommand opaque;
    opaque.init(0.f);
    opaque.func = [&] { ++calls; };
    CustomCommand transparent;
    transparent.init(1.f);
    transparent.setTransparent(true);
    transparent.func = [&] { ++calls; };

    // One command lands in queue 0 and the other in the transparent list, so the emptying of both
    // is checked.
    renderer.addCommand(&opaque, nullptr);
    renderer.addCommand(&transparent, nullptr);
    EXPECT_EQ(renderer.queued(0), 1u);
    EXPECT_EQ(renderer.transparentQueued(), 1u);

    renderer.render();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(renderer.queued(0), 0u);
    EXPECT_EQ(renderer.transparentQueued(), 0u);
    EXPECT_FALSE(renderer.isRendering());
    EXPECT_EQ(renderer.getDrawnBatches(), 0);
}

TEST(Renderer, CommandsFollowTheGroupStack) {
    InspectableRenderer renderer;
    // Queue 0 exists from construction, so the first id handed out is 1.
    int first = renderer.createRenderQueue();
    int second = renderer.createRenderQueue();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);

    CustomCommand a, b, c, d;
    renderer.addCommand(&a, nullptr);
    // The top of the stack picks the queue: a goes to 0, b to first, c to second and, after one
    // pop, d to first again. That gives 1, 2 and 1 commands.
    renderer.pushGroup(first);
    renderer.addCommand(&b, nullptr);
    renderer.pushGroup(second);
    renderer.addCommand(&c, nullptr);
    renderer.popGroup();
    renderer.addCommand(&d, nullptr);
    renderer.popGroup();

    EXPECT_EQ(renderer.queued(0), 1u);
    EXPECT_EQ(renderer.queued(first), 2u);
    EXPECT_EQ(renderer.queued(second), 1u);

    // An explicit queue id wins over the stack; transparent commands ignore it.
    CustomCommand e, f;
    f.setTransparent(true);
    // The stack is back at the main queue here, so only the explicit id can bring e into second,
    // which grows from 1 to 2. first stays at 2 although f names it.
    renderer.addCommand(&e, nullptr, second);
    renderer.addCommand(&f, nullptr, first);
    EXPECT_EQ(renderer.queued(second), 2u);
    EXPECT_EQ(renderer.queued(first), 2u);
    EXPECT_EQ(renderer.transparentQueued(), 1u);

    // clean() empties the queues but keeps them: the loop can still look up ids 0 to 2.
    renderer.clean();
    for (int id = 0; id < 3; ++id) {
        EXPECT_EQ(renderer.queued(id), 0u);
    }
    EXPECT_EQ(renderer.transparentQueued(), 0u);
}

TEST(Renderer, MisuseIsRefusedWithALogLine) {
    test::LogCapture log;
    InspectableRenderer renderer;
    CustomCommand command;

    // Only queue 0 exists, so 5 is past the end and -1 before the start. A refused command must
    // not fall back to the main queue, and -1 is no shorthand for the group on top of the stack.
    renderer.addCommand(&command, nullptr, 5);
    renderer.addCommand(&command, nullptr, -1);
    EXPECT_TRUE(log.contains("render queue 5 does not exist"));
    EXPECT_EQ(renderer.queued(0), 0u);

    renderer.addCommand(nullptr, nullptr);
    EXPECT_EQ(renderer.queued(0), 0u);

    // Popping the main queue would leave later commands nowhere to go.
    renderer.popGroup();
    EXPECT_TRUE(log.contains("popGroup without a matching pushGroup"));
    // The refused pop left queue 0 on the stack, so a command added without an id still finds its
    // place.
    renderer.addCommand(&command, nullptr);
    EXPECT_EQ(renderer.queued(0), 1u);
}

TEST(GroupCommand, IdsAreUniqueWhileAliveAndRecycled) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    auto* a = new GroupCommand();
    // A group has its id as soon as it is constructed; init() is not needed for that.
    auto* b = new GroupCommand();
    EXPECT_GT(a->getRenderQueueID(), 0);
    EXPECT_GT(b->getRenderQueueID(), 0);
    EXPECT_NE(a->getRenderQueueID(), b->getRenderQueueID());
    EXPECT_EQ(a->getType(), RenderCommand::Type::GROUP_COMMAND);

    // Re-initialising takes a free id back, here its own.
    int aID = a->getRenderQueueID();
    a->init(2.f);
    EXPECT_EQ(a->getRenderQueueID(), aID);
    EXPECT_EQ(a->getGlobalOrder(), 2.f);

    // Copied before the delete, whose destructor frees the id. The group built next must get that
    // very id.
    int bID = b->getRenderQueueID();
    delete b;
    GroupCommand c;
    EXPECT_EQ(c.getRenderQueueID(), bID);
    // Queues 0, 1 and 2 exist, so a new one gets 3.
    EXPECT_EQ(renderer->createRenderQueue(), 3);
    delete a;
    // c is destroyed only after this reset. A group may outlive the Director because it keeps its
    // id manager alive.
    test::resetEngine();
}

// Ids in use are never handed out twice; ids taken back are handed out
// again before new queues are made; an id taken back twice, or one the
// manager never handed out, is ignored.
TEST(GroupCommand, TheManagerHandsOutEachIdOnceAndTakesBackOnlyItsOwn) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    GroupCommandManager* manager = renderer->getGroupCommandManager();
    std::vector<int> ids;
    for (int i = 0; i < 1000; ++i) ids.push_back(manager->getGroupID());
    // A set drops duplicates, so equal sizes mean that no id was handed out twice.
    const std::set<int> handedOut(ids.begin(), ids.end());
    EXPECT_EQ(handedOut.size(), ids.size());
    EXPECT_EQ(handedOut.count(0), 0u) << "queue 0 is the renderer's own";

    std::set<int> released;
    // Releases every second id: 500 become free and 500 stay in use.
    for (size_t i = 0; i < ids.size(); i += 2) {
        manager->releaseGroupID(ids[i]);
        released.insert(ids[i]);
    }
    // If the second release counted, this id would be in the free list twice and could be given to
    // two groups at once.
    manager->releaseGroupID(ids[0]);
    for (int stranger : {-5, 0, 1000000}) manager->releaseGroupID(stranger);

    std::set<int> again;
    // Draws exactly as many ids as were released. The sets match only if the free ids are used up
    // before a new queue is made.
    for (size_t i = 0; i < released.size(); ++i) again.insert(manager->getGroupID());
    EXPECT_EQ(again, released);
    const int fresh = manager->getGroupID();
    EXPECT_EQ(handedOut.count(fresh), 0u);
    // The thousand ids are 1 to 1000, so the next new queue is 1001.
    EXPECT_EQ(fresh, static_cast<int>(ids.size()) + 1) << "a new queue after the last one";
    test::resetEngine();
}

TEST(GroupCommand, OutlivingTheDirectorIsSafe) {
    auto* group = new GroupCommand();
    // The exact ids in this test need a Director that starts anew, so tests that use the Director
    // reset the engine at their end.
    EXPECT_EQ(group->getRenderQueueID(), 1);
    test::purgeDirector();
    // The id goes back to the manager it came from, which the group kept
    // alive, and never into the next renderer.
    delete group;

    GroupCommand fresh;
    EXPECT_EQ(fresh.getRenderQueueID(), 1);
    EXPECT_EQ(Director::getInstance()->getRenderer()->createRenderQueue(), 2);

    // Re-initialised after another purge, it takes an id from the new renderer.
    test::purgeDirector();
    fresh.init(0.f);
    EXPECT_EQ(fresh.getRenderQueueID(), 1);
    // Id 1 alone could be the one from before the purge. Had the group kept that one, the new
    // renderer would hold only queue 0 and return 1 here; 2 shows that it made a queue for the
    // group.
    EXPECT_EQ(Director::getInstance()->getRenderer()->createRenderQueue(), 2);
    test::resetEngine();
}

// Records what the renderer answers about it in every camera pass.
class VisibilityProbe : public Node {
public:
    // autorelease() gives up the reference from new, so the probe lives on only through the scene
    // that it is added to.
    static VisibilityProbe* create() {
        auto* probe = new VisibilityProbe();
        probe->init();
        probe->autorelease();
        return probe;
    }
    // Runs once for each camera that visits the node. The question has to be asked in here,
    // because the answer depends on the camera visiting at that moment.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        answers.push_back({Camera::getVisitingCamera()->getCameraFlag(),
                           renderer->checkVisibility(transform, Size(10, 10))});
    }
    std::vector<std::pair<unsigned short, bool>> answers;
};

TEST(Renderer, EveryNodeIsVisibleToANonDefaultCamera) {
    Director* director = Director::getInstance();
    Scene* scene = test::runScene();

    Camera* second = Camera::createOrthographic(100, 100, -10, 10);
    second->setCameraFlag(2);
    scene->addChild(second);
    VisibilityProbe* farAway = VisibilityProbe::create();
    farAway->setPosition(100000.f, 100000.f);
    // Mask 3 is 1 | 2, so the scene's own camera (flag 1) and the second one (flag 2) both visit
    // the node.
    farAway->setCameraMask(3);
    scene->addChild(farAway);

    scene->render(director->getRenderer());
    // The second camera's pass comes first. The same far position is culled only in the pass of
    // the default camera.
    EXPECT_EQ(farAway->answers, (std::vector<std::pair<unsigned short, bool>>{{2, true}, {1, false}}));
    test::resetEngine();
}

TEST(RenderCommand, InitRecordsTheDepthInTheVisitingCamera) {
    // A 3D node 30 units in front of a camera at z = 50.
    struct DepthProbe : Node {
        // init() has to run inside a camera pass, since it measures the depth from the visiting
        // camera.
        void draw(Renderer*, const Mat4& transform, uint32_t) override {
            command.init(1.f, transform, RenderCommand::FLAGS_RENDER_AS_3D);
            depth = command.getDepth();
            is3D = command.is3D();
        }
        CustomCommand command;
        float depth = -1.f;
        bool is3D = false;
    };
    Director* director = Director::getInstance();
    Scene* scene = test::runScene();
    // The camera at z = 50 looks at the origin, down the z axis, so a node at z = 20 lies 50 - 20
    // = 30 units ahead.
    for (Camera* camera : scene->getCameras()) {
        camera->setPosition3D(Vec3(0, 0, 50));
        camera->lookAt(Vec3(0, 0, 0), Vec3(0, 1, 0));
    }
    auto* probe = new DepthProbe();
    probe->init();
    probe->setPosition3D(Vec3(0, 0, 20));
    scene->addChild(probe);
    // Gives up the reference from new. The scene took its own in addChild(), which keeps the
    // pointer valid for the checks below.
    probe->release();
    scene->render(director->getRenderer());
    EXPECT_NEAR(probe->depth, 30.f, 1e-3);
    EXPECT_TRUE(probe->is3D);

    // Outside a camera pass the depth stays as it was.
    probe->command.init(1.f, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D);
    EXPECT_NEAR(probe->command.getDepth(), 30.f, 1e-3);
    // Without the 3D flag init() sets the depth back to 0, camera or not, so the 30 from before
    // does not linger.
    probe->command.init(1.f, Mat4::IDENTITY, 0);
    EXPECT_FALSE(probe->command.is3D());
    EXPECT_EQ(probe->command.getDepth(), 0.f);
    test::resetEngine();
}

TEST(CustomCommand, ExecuteWithoutCallbackDoesNothing) {
    CustomCommand command;
    EXPECT_EQ(command.getType(), RenderCommand::Type::CUSTOM_COMMAND);
    // func is not set yet, so execute() has to check for it before calling.
    command.execute();
    int calls = 0;
    command.func = [&] { ++calls; };
    command.execute();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace ge
