// The engine against a plain program over the physics library: the same
// bodies stepped the same way end at the same places, so what the engine
// adds (bodies, nodes, write-back) changes nothing in the simulation.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"

namespace physicstest {
namespace {

using ge::PhysicsBody;
using ge::Vec2;

struct Place {
    float x, y, rotation;
};

// Runs the reference program built beside this test.
std::vector<Place> referencePlaces(int steps) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string command = (self.parent_path() / "physics_reference").string() + " " + std::to_string(steps);
    std::vector<Place> places;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return places;
    std::array<char, 256> line{};
    while (fgets(line.data(), line.size(), pipe)) {
        Place place{};
        if (std::sscanf(line.data(), "%f %f %f", &place.x, &place.y, &place.rotation) == 3) places.push_back(place);
    }
    pclose(pipe);
    return places;
}

using PhysicsReferenceTest = PhysicsTest;

TEST_F(PhysicsReferenceTest, TheEngineEndsWhereTheLibraryAloneEnds) {
    addNode(PhysicsBody::createEdgeSegment(Vec2(0, 0), Vec2(400, 0)), Vec2(0, 0));
    std::vector<ge::Node*> nodes = {
        addNode(PhysicsBody::createCircle(10), Vec2(100, 50)),  addNode(PhysicsBody::createCircle(10), Vec2(105, 80)),
        addNode(PhysicsBody::createCircle(8), Vec2(95, 110)),   addNode(PhysicsBody::createBox(ge::Size(30, 20)), Vec2(200, 40)),
        addNode(PhysicsBody::createBox(ge::Size(20, 20)), Vec2(210, 70)), addNode(PhysicsBody::createCircle(12), Vec2(300, 30)),
    };
    int done = 0;
    for (int steps : {1, 30, 120, 300}) {
        run(steps - done);
        done = steps;
        const std::vector<Place> expected = referencePlaces(steps);
        ASSERT_EQ(expected.size(), nodes.size()) << "the reference program did not run";
        for (size_t i = 0; i < nodes.size(); ++i) {
            SCOPED_TRACE("body " + std::to_string(i) + " after " + std::to_string(steps) + " steps");
            EXPECT_EQ(nodes[i]->getPositionX(), expected[i].x);
            EXPECT_EQ(nodes[i]->getPositionY(), expected[i].y);
            EXPECT_EQ(nodes[i]->getRotation(), expected[i].rotation);
        }
    }
    // Not a trivial scene: bodies fell, collided, and came to lie on the floor.
    EXPECT_NEAR(nodes[0]->getPositionY(), 11.0f, 0.1f);
    EXPECT_NEAR(nodes[3]->getPositionY(), 11.0f, 0.1f);
}

}  // namespace
}  // namespace physicstest
