#pragma once
// The benchmarks that draw frames: the tests' windowed stage (a Director
// with a headless view over a 480 x 320 surface and a stepped clock) with a
// running scene, the log kept off stdout.
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Log.h"
#include "renderer/Image.h"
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

// A 16 x 16 PNG of one opaque blue written into `dir`; its full path.
inline std::string writeBlueImage(const ge::test::TempDir& dir, const std::string& name) {
    std::vector<unsigned char> pixels(16 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 90;
        pixels[i + 1] = 140;
        pixels[i + 2] = 220;
        pixels[i + 3] = 255;
    }
    ge::Image image;
    image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8);
    const std::string path = (dir.path() / name).string();
    image.saveToFile(path, false);
    return path;
}

}  // namespace ge::bench
