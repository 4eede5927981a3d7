#include "director/ScreenCapture.h"

#include <GLES2/gl2.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>

#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "platform-linux/GLView.h"
#include "renderer/CustomCommand.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "scene/Node.h"

namespace ge::utils {

namespace {

// One queued capture. The renderer keeps a pointer to the command until the
// end of its frame, so finished requests are dropped only outside rendering.
struct CaptureRequest {
    CustomCommand command;
    bool done = false;
};

std::list<CaptureRequest>& captureRequests() {
    static std::list<CaptureRequest> requests;
    return requests;
}

void dropFinishedRequests(const Renderer* renderer) {
    if (renderer && renderer->isRendering()) return;
    captureRequests().remove_if([](const CaptureRequest& request) { return request.done; });
}

void report(const CaptureCallback& afterCaptured, bool succeeded, const std::string& path) {
    if (afterCaptured) afterCaptured(succeeded, path);
}

}  // namespace

void captureScreen(const CaptureCallback& afterCaptured, const std::string& filename) {
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    if (!director->getOpenGLView() || !renderer) {
        log("ge: captureScreen: no GL view to capture (%s)", filename.c_str());
        report(afterCaptured, false, filename);
        return;
    }
    if (FileUtils::getInstance()->checkedWritablePath(filename).empty()) {
        report(afterCaptured, false, filename);
        return;
    }

    dropFinishedRequests(renderer);
    CaptureRequest& request = captureRequests().emplace_back();
    request.command.init(FLT_MAX);
    request.command.func = [&request, afterCaptured, filename] {
        request.done = true;
        onCaptureScreen(afterCaptured, filename);
    };
    renderer->addCommand(&request.command);
}

void onCaptureScreen(const CaptureCallback& afterCaptured, const std::string& filename) {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view) {
        log("ge: captureScreen: no GL view to capture (%s)", filename.c_str());
        report(afterCaptured, false, filename);
        return;
    }
    const std::string outputPath = FileUtils::getInstance()->checkedWritablePath(filename);
    if (outputPath.empty()) {
        report(afterCaptured, false, filename);
        return;
    }
    const Size frameSize = view->getFrameSize();
    const int width = static_cast<int>(frameSize.width);
    const int height = static_cast<int>(frameSize.height);
    if (width <= 0 || height <= 0) {
        log("ge: captureScreen: the view has no pixels (%d x %d)", width, height);
        report(afterCaptured, false, outputPath);
        return;
    }

    bool succeeded = false;
    {
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        const size_t bytes = rowBytes * static_cast<size_t>(height);
        std::shared_ptr<uint8_t> read(new (std::nothrow) uint8_t[bytes], std::default_delete<uint8_t[]>());
        std::shared_ptr<uint8_t> flipped(new (std::nothrow) uint8_t[bytes], std::default_delete<uint8_t[]>());
        if (!read || !flipped) {
            log("ge: captureScreen: out of memory for %d x %d pixels", width, height);
            report(afterCaptured, false, outputPath);
            return;
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, read.get());
        // GL gives the bottom row first; image files start at the top.
        for (int row = 0; row < height; ++row) {
            memcpy(flipped.get() + static_cast<size_t>(height - 1 - row) * rowBytes,
                   read.get() + static_cast<size_t>(row) * rowBytes, rowBytes);
        }
        std::shared_ptr<Image> image(new Image(), [](Image* object) { object->release(); });
        if (image->initWithRawData(flipped.get(), static_cast<ssize_t>(bytes), width, height, 8)) {
            succeeded = image->saveToFile(outputPath, true);
        }
        if (!succeeded) log("ge: captureScreen: could not save %s", outputPath.c_str());
    }
    report(afterCaptured, succeeded, outputPath);
}

std::vector<Node*> findChildren(const Node& node, const std::string& name) {
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        return false;
    });
    return found;
}

}  // namespace ge::utils
