// Contacts: which pairs collide and which are reported, the four stages,
// listener filters and answers, and changes made from inside a listener.
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"
#include "core/Director.h"
#include "scene/EventDispatcher.h"

namespace physicstest {
namespace {

using ge::EventListenerPhysicsContact;
using ge::PhysicsBody;
using ge::PhysicsContact;
using ge::Vec2;

// Counts how often each contact stage was reported. The callbacks set by listen() hold a plain
// pointer to it, so it must outlive every step in which they can run.
struct Journal {
    int begin = 0;
    int preSolve = 0;
    int postSolve = 0;
    int separate = 0;
};

// Drops a ball on a floor and records what listeners hear. Tests add the listeners they register
// to the listeners vector, because TearDown() removes exactly those; one left out would stay
// registered with the dispatcher.
class PhysicsContactTest : public PhysicsTest {
protected:
    // A ball dropped onto a static floor of the given masks and group.
    struct Pair {
        PhysicsBody* ball;
        PhysicsBody* floor;
        ge::Node* ballNode;
    };
    // Arguments run ball first, then floor, each as category, collision, test. The ball's centre
    // starts at y = 8 with radius 5, so its lowest point is 3 above the floor line. Unhindered, it
    // falls about 12 units in 30 frames, enough to reach the floor, about 48 in 60 and about 109
    // in 90.
    Pair dropBall(int ballCategory, int ballCollision, int ballTest, int floorCategory, int floorCollision,
                  int floorTest, int ballGroup = 0, int floorGroup = 0) {
        PhysicsBody* floor = PhysicsBody::createEdgeSegment(Vec2(-100, 0), Vec2(100, 0));
        PhysicsBody* ball = PhysicsBody::createCircle(5);
        // Masks and groups are set before either body enters the world, so the first step already
        // filters with them.
        floor->setCategoryBitmask(floorCategory);
        floor->setCollisionBitmask(floorCollision);
        floor->setContactTestBitmask(floorTest);
        floor->setGroup(floorGroup);
        ball->setCategoryBitmask(ballCategory);
        ball->setCollisionBitmask(ballCollision);
        ball->setContactTestBitmask(ballTest);
        ball->setGroup(ballGroup);
        addNode(floor, Vec2(0, 0));
        ge::Node* node = addNode(ball, Vec2(0, 8));
        return {ball, floor, node};
    }
    EventListenerPhysicsContact* listen(Journal* journal, bool beginAnswer = true) {
        EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
        // The comma operator counts the call and then returns the answer. Only the begin answer
        // can be chosen by the caller; pre-solve always accepts.
        listener->onContactBegin = [=](PhysicsContact&) { return ++journal->begin, beginAnswer; };
        listener->onContactPreSolve = [=](PhysicsContact&, ge::PhysicsContactPreSolve&) {
            return ++journal->preSolve, true;
        };
        listener->onContactPostSolve = [=](PhysicsContact&, const ge::PhysicsContactPostSolve&) {
            ++journal->postSolve;
        };
        listener->onContactSeparate = [=](PhysicsContact&) { ++journal->separate; };
        scene->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        listeners.push_back(listener);
        return listener;
    }
    void TearDown() override {
        // Removal goes through scene, so it is done before the base class tears down.
        for (auto* listener : listeners) scene->getEventDispatcher()->removeEventListener(listener);
        PhysicsTest::TearDown();
    }
    std::vector<EventListenerPhysicsContact*> listeners;
};

TEST_F(PhysicsContactTest, MasksAndGroupsDecideCollisionAndNotification) {
    // Rows are filled by position, in the order of dropBall()'s parameters, so a field moved here
    // has to be moved there and in the table too.
    struct Row {
        const char* name;
        int ballCategory, ballCollision, ballTest, floorCategory, floorCollision, floorTest, ballGroup, floorGroup;
        bool collides;
        bool notified;
    };
    const int all = static_cast<int>(0xFFFFFFFF);
    // Collision and notification are separate questions, and each needs both directions to match.
    // In "one-sided test" the ball's test 2 meets category 2, but the floor's test 0 meets
    // nothing, so there are no events. In "collision masks exclude", 1 & 8 and 2 & 4 are both 0,
    // so the ball passes, yet the full test masks still report it. An equal non-zero group
    // overrides the collision masks: positive collides, negative neither collides nor notifies.
    const Row rows[] = {
        {"defaults: collide, no events", all, all, 0, all, all, 0, 0, 0, true, false},
        {"both test each other", 1, all, 2, 2, all, 1, 0, 0, true, true},
        {"one-sided test", 1, all, 2, 2, all, 0, 0, 0, true, false},
        {"collision masks exclude", 1, 4, all, 2, 8, all, 0, 0, false, true},
        {"same positive group overrides masks", 1, 4, all, 2, 8, all, 3, 3, true, true},
        {"same negative group never meets", all, all, all, all, all, all, -2, -2, false, false},
        {"different groups use masks", 1, 4, all, 2, 8, all, 3, 4, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new scene for each row keeps earlier balls and floors out of the simulation. world has
        // to be fetched again, since it would otherwise still point at the previous scene's world.
        scene = ge::Scene::createWithPhysics();
        world = scene->getPhysicsWorld();
        Journal journal;
        listen(&journal);
        Pair pair = dropBall(row.ballCategory, row.ballCollision, row.ballTest, row.floorCategory,
                             row.floorCollision, row.floorTest, row.ballGroup, row.floorGroup);
        run(60);
        if (row.collides) {
            // A resting ball's centre stays about one radius, 5, above the floor, while one that
            // falls through is near -40 after 60 frames. The two bounds leave plenty of room on
            // either side.
            EXPECT_GT(pair.ballNode->getPositionY(), 3.0f);  // resting on the floor
        } else {
            EXPECT_LT(pair.ballNode->getPositionY(), -10.0f);  // fell through
        }
        EXPECT_EQ(journal.begin > 0, row.notified);
        // The solver stages run only for pairs that really collide; a pair that is merely reported
        // gets begin and separate.
        if (row.notified && row.collides) {
            EXPECT_GT(journal.preSolve, 0);
            EXPECT_GT(journal.postSolve, 0);
        }
        if (row.notified && !row.collides) {
            EXPECT_EQ(journal.separate, 1);  // it passed through and left
            EXPECT_EQ(journal.preSolve, 0);
        }
        // Must happen before the next row: the callbacks point at this row's journal, which ends
        // with the loop body.
        for (auto* listener : listeners) scene->getEventDispatcher()->removeEventListener(listener);
        listeners.clear();
    }
}

TEST_F(PhysicsContactTest, AFalseBeginLetsThePairPassButItsSeparateStillComes) {
    Journal journal;
    listen(&journal, false);
    // -1 sets every collision bit, so the masks alone would let the pair collide and only the
    // false answer stops it. The refusal lasts for the whole overlap: begin is not asked again and
    // no solver stage runs.
    Pair pair = dropBall(1, -1, 1, 1, -1, 1);
    run(90);
    EXPECT_EQ(journal.begin, 1);
    EXPECT_EQ(journal.preSolve, 0);
    EXPECT_EQ(journal.postSolve, 0);
    EXPECT_EQ(journal.separate, 1);
    EXPECT_LT(pair.ballNode->getPositionY(), -10.0f);
}

// Every listener reached writes the answer, true when its begin callback does
// not run: the last one reached decides whether the pair collides.
TEST_F(PhysicsContactTest, TheLastListenerReachedDecides) {
    const struct {
        int refusingPriority, silentPriority;
        // Lower priority numbers are reached first. With {1, 2} the silent listener comes last and
        // its default true wins, so the ball rests; with {2, 1} the refuser comes last and the
        // ball falls through.
        bool collides;
    } cases[] = {{1, 2, true}, {2, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusingPriority);
        scene = ge::Scene::createWithPhysics();
        world = scene->getPhysicsWorld();
        Journal refusing, silent;
        EventListenerPhysicsContact* refuser = listen(&refusing, false);
        // listen() registers at priority 1, so the case's own priority is applied afterwards.
        scene->getEventDispatcher()->setPriority(refuser, c.refusingPriority);
        EventListenerPhysicsContact* other = EventListenerPhysicsContact::create();
        // Only separate is set, so this listener has no begin answer of its own. It needs at least
        // one callback, as a listener without any does not pass checkAvailable().
        other->onContactSeparate = [&](PhysicsContact&) { ++silent.separate; };
        scene->getEventDispatcher()->addEventListenerWithFixedPriority(other, c.silentPriority);
        listeners.push_back(other);
        Pair pair = dropBall(1, -1, 1, 1, -1, 1);
        run(90);
        EXPECT_GE(refusing.begin, 1);
        if (c.collides) {
            EXPECT_GT(pair.ballNode->getPositionY(), 3.0f);  // resting on the floor
            // The refuser still hears pre-solve, because its own false answer was overruled.
            EXPECT_GT(refusing.preSolve, 0);
        } else {
            EXPECT_LT(pair.ballNode->getPositionY(), -10.0f);
            EXPECT_EQ(silent.separate, 1);
        }
        for (auto* listener : listeners) scene->getEventDispatcher()->removeEventListener(listener);
        listeners.clear();
    }
}

TEST_F(PhysicsContactTest, FilteredListenersFireForTheirPairInEitherOrder) {
    // The ball is in group 5 and the floor in group 0. The groups differ, so the masks decide and
    // the pair is reported.
    Pair pair = dropBall(1, -1, 1, 1, -1, 1, 5, 0);
    struct Case {
        EventListenerPhysicsContact* listener;
        bool fires;
    };
    PhysicsBody* stranger = PhysicsBody::createCircle(1);
    // The floor is named before the ball, so the match cannot depend on which shape the library
    // puts first. Group 5 fires although only one of the two bodies belongs to it. The stranger is
    // never added to the world, so its listener has to stay quiet.
    const Case cases[] = {
        {ge::EventListenerPhysicsContactWithBodies::create(pair.floor, pair.ball), true},
        {ge::EventListenerPhysicsContactWithBodies::create(pair.ball, stranger), false},
        {ge::EventListenerPhysicsContactWithShapes::create(pair.floor->getFirstShape(), pair.ball->getFirstShape()),
         true},
        {ge::EventListenerPhysicsContactWithGroup::create(5), true},
        {ge::EventListenerPhysicsContactWithGroup::create(6), false},
    };
    // Sized once and never grown, because the callbacks keep pointers to its elements.
    std::vector<int> begins(std::size(cases), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        int* count = &begins[i];
        cases[i].listener->onContactBegin = [count](PhysicsContact& contact) {
            ++*count;
            EXPECT_NE(contact.getContactData(), nullptr);
            return true;
        };
        scene->getEventDispatcher()->addEventListenerWithFixedPriority(cases[i].listener, 1);
        listeners.push_back(cases[i].listener);
    }
    run(30);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(begins[i] > 0, cases[i].fires) << "listener " << i;
}

TEST_F(PhysicsContactTest, ContactDataComesFromTheLibrarysPair) {
    PhysicsContact* seen = nullptr;
    const ge::PhysicsContactData* before = nullptr;
    int points = 0;
    Vec2 normal, point;
    auto* listener = EventListenerPhysicsContact::create();
    listener->onContactBegin = [&](PhysicsContact& contact) {
        // The values are copied out during the callback. Afterwards the stored pointer is only
        // compared with null and never followed, since the contact may be gone by then.
        seen = &contact;
        before = contact.getPreContactData();
        points = contact.getContactData()->count;
        normal = contact.getContactData()->normal;
        point = contact.getContactData()->points[0];
        return true;
    };
    scene->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    listeners.push_back(listener);
    dropBall(1, -1, 1, 1, -1, 1);
    run(30);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(before, nullptr);  // the first generation has no previous data
    // A circle touches a segment at a single point.
    EXPECT_EQ(points, 1);
    // The sign of the normal depends on which shape comes first, so only its size is checked.
    EXPECT_NEAR(std::fabs(normal.y), 1.0f, 1e-3);
    EXPECT_NEAR(point.x, 0.0f, 1e-3);
    EXPECT_NEAR(point.y, 0.0f, 1.5f);  // between the floor and the ball's surface
    EXPECT_FALSE(listener->checkAvailable() == false);
    EXPECT_FALSE(EventListenerPhysicsContact::create()->checkAvailable());
}

TEST_F(PhysicsContactTest, ABodyRemovedInsideAListenerLeavesAtTheNextUpdate) {
    Pair pair = dropBall(1, -1, 1, 1, -1, 1);
    int begins = 0;
    auto* listener = EventListenerPhysicsContact::create();
    listener->onContactBegin = [&](PhysicsContact& contact) {
        ++begins;
        EXPECT_TRUE(world->isLocked());
        // All three changes are made in the middle of a step. The removal has to wait, while
        // setDynamic() and setMass() must also be accepted on bodies the library is working with.
        // Shape A may belong to either body, so the mass change can land on the ball or on the
        // floor.
        pair.ball->removeFromWorld();  // the space is stepping: queued
        pair.ball->setDynamic(false);
        contact.getShapeA()->getBody()->setMass(3);
        return true;
    };
    scene->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    listeners.push_back(listener);
    run(30);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(pair.ball->getWorld(), nullptr);
    // The wrapper's world pointer alone would not prove the removal. The library registers bodies
    // and shapes separately, so both must have left its space.
    EXPECT_EQ(cpBodyGetSpace(pair.ball->getCpBody()), nullptr);
    EXPECT_EQ(cpShapeGetSpace(pair.ball->getFirstShape()->getShapeInfo()->getShapes().front()), nullptr);
    EXPECT_TRUE(world->getAllBodies().contains(pair.floor));
}

TEST_F(PhysicsContactTest, PreSolveCanChangeTheSurface) {
    // Starts at a value no surface has, so a callback that never ran fails the last check.
    float restitution = -1;
    auto* listener = EventListenerPhysicsContact::create();
    listener->onContactPreSolve = [&](PhysicsContact&, ge::PhysicsContactPreSolve& solve) {
        restitution = solve.getRestitution();
        // The change applies to this contact only. The variable is overwritten at each pre-solve,
        // so a 0 carried over to a later step would show up in the final check.
        solve.setRestitution(0);
        solve.setFriction(0.25f);
        EXPECT_FLOAT_EQ(solve.getFriction(), 0.25f);
        return true;
    };
    scene->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    listeners.push_back(listener);
    dropBall(1, -1, 1, 1, -1, 1);
    run(30);
    EXPECT_FLOAT_EQ(restitution, 0.25f);  // the two shapes' 0.5 multiplied
}

// The link record: made with the contact's two shapes, pointing back at that
// contact, and freed with it (the sanitizer build sees a leak or a double
// free); a contact refused for a missing shape makes none.
TEST_F(PhysicsContactTest, ALinkRecordIsMadeWithBothShapesAndFreedWithTheContact) {
    // Neither body is in a world: a contact can be built directly from two shapes, without any
    // simulation.
    PhysicsBody* a = PhysicsBody::createCircle(5);
    PhysicsBody* b = PhysicsBody::createBox(ge::Size(4, 4));
    ge::PhysicsShape* shapeA = a->getFirstShape();
    ge::PhysicsShape* shapeB = b->getFirstShape();

    PhysicsContact* contact = PhysicsContact::construct(shapeA, shapeB);
    ASSERT_NE(contact, nullptr);
    ASSERT_NE(contact->getLink(), nullptr);
    EXPECT_EQ(contact->getLink()->contact, contact);
    EXPECT_EQ(contact->getShapeA(), shapeA);
    EXPECT_EQ(contact->getShapeB(), shapeB);
    EXPECT_STREQ(contact->getEventName().c_str(), PhysicsContact::PHYSICSCONTACT_EVENT_NAME);
    // construct() hands over a reference that the test must give back. This release ends the
    // contact and its link, so neither is touched afterwards.
    contact->release();

    EXPECT_EQ(PhysicsContact::construct(nullptr, shapeB), nullptr);
    EXPECT_EQ(PhysicsContact::construct(shapeA, nullptr), nullptr);
    EXPECT_EQ(PhysicsContact::construct(nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace physicstest
