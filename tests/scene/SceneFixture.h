#pragma once
// A fresh Director for every test, torn down by the engine reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTest.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "scene/Node.h"
#include "RecordingNode.h"

namespace scenetest {

class SceneTest : public ge::test::EngineTest {
protected:
    // Outlives the test's nodes, which may still write to it when the
    // autorelease pool frees them in TearDown.
    std::vector<std::string> journal;
};

using RecordingNode = ge::test::RecordingNode;

}  // namespace scenetest
