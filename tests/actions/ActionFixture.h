#pragma once
// A fresh Director per test, and a node with a known state to act on.
#include <gtest/gtest.h>

#include "EngineTest.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "scene/Node.h"

namespace actiontest {

class ActionFixture : public ge::test::EngineTest {
protected:
    // Position (10, 20), rotation 30, opacity 200, grey (100, 100, 100),
    // size 40 x 30, unit scale, no skew, visible.
    static ge::Node* makeNode() {
        ge::Node* node = ge::Node::create();
        node->setPosition(ge::Vec2(10.0f, 20.0f));
        node->setRotation(30.0f);
        node->setOpacity(200);
        node->setColor(ge::Color3B(100, 100, 100));
        node->setContentSize(ge::Size(40.0f, 30.0f));
        return node;
    }
};

}  // namespace actiontest
