#pragma once
// The benchmarks that draw frames: the tests' windowed stage (a Director
// with a headless view over a 480 x 320 surface and a stepped clock) with a
// running scene, the log kept off stdout.
#include "WindowStage.h"
#include "core/Log.h"
#include "scene/Scene.h"

namespace ge::bench {

constexpr int kWidth = 480;
constexpr int kHeight = 320;

// Quiet before the stage makes its view (which logs the GPU).
struct QuietLog {
    QuietLog() { ge::setLogToStdout(false); }
};

class Stage : private QuietLog, public ge::test::WindowStage {
public:
    Stage() : WindowStage(kWidth, kHeight, "bench") {
        if (ok()) scene = runScene();
    }

    ge::Scene* scene = nullptr;
};

}  // namespace ge::bench
