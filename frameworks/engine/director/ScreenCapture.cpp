#include "director/ScreenCapture.h"

#include <GLES2/gl2.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <list>
#include <memory>
#include <new>

#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "platform-linux/GLView.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "scene/Node.h"

namespace ge::utils {

namespace {

// One capture, from the request to its callback. Its command reads the
// pixels during the render; the file is written and the callback called
// only once the frame is drawn, since a callback may change the scene the
// render is still walking.
struct CaptureRequest {
    enum class Stage { Waiting, Queued, Read };

    CaptureCallback afterCaptured;
    std::string outputPath;
    Stage stage = Stage::Waiting;
    int width = 0;
    int height = 0;
    std::unique_ptr<uint8_t[]> pixels;  // bottom row first, as GL reads them
};

// Shared with the work queued on the renderer, which holds its request
// until the queue has been rendered or cleaned, whatever drops the list.
using SharedRequest = std::shared_ptr<CaptureRequest>;
std::list<SharedRequest>& captureRequests() {
    static std::list<SharedRequest> requests;
    return requests;
}

void report(const CaptureCallback& afterCaptured, bool succeeded, const std::string& path) {
    if (afterCaptured) afterCaptured(succeeded, path);
}

// Run by the request's command, with the GL context current.
void readFramebuffer(CaptureRequest& request) {
    request.stage = CaptureRequest::Stage::Read;
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view) return;
    const Size frameSize = view->getFrameSize();
    const int width = static_cast<int>(frameSize.width);
    const int height = static_cast<int>(frameSize.height);
    if (width <= 0 || height <= 0) return;
    const size_t bytes = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
    request.pixels.reset(new (std::nothrow) uint8_t[bytes]);
    if (!request.pixels) return;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, request.pixels.get());
    request.width = width;
    request.height = height;
}

// Writes what the command read, top row first; false (logged) when nothing
// was read or the file cannot be written.
bool save(const CaptureRequest& request) {
    if (request.stage != CaptureRequest::Stage::Read) {
        log("ge: captureScreen: the frame was not drawn (%s)", request.outputPath.c_str());
        return false;
    }
    if (!request.pixels) {
        log("ge: captureScreen: no pixels to capture (%s)", request.outputPath.c_str());
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(request.width) * 4;
    const size_t bytes = rowBytes * static_cast<size_t>(request.height);
    std::unique_ptr<uint8_t[]> flipped(new (std::nothrow) uint8_t[bytes]);
    if (!flipped) {
        log("ge: captureScreen: out of memory for %d x %d pixels", request.width, request.height);
        return false;
    }
    // GL gives the bottom row first; image files start at the top.
    for (int row = 0; row < request.height; ++row) {
        memcpy(flipped.get() + static_cast<size_t>(request.height - 1 - row) * rowBytes,
               request.pixels.get() + static_cast<size_t>(row) * rowBytes, rowBytes);
    }
    std::shared_ptr<Image> image(new Image(), [](Image* object) { object->release(); });
    bool succeeded = image->initWithDrawnPixels(flipped.get(), request.width, request.height) &&
                     image->saveToFile(request.outputPath, true);
    if (!succeeded) log("ge: captureScreen: could not save %s", request.outputPath.c_str());
    return succeeded;
}

}  // namespace

void captureScreen(const CaptureCallback& afterCaptured, const std::string& filename) {
    Director* director = Director::getInstance();
    if (!director->getOpenGLView() || !director->getRenderer()) {
        log("ge: captureScreen: no GL view to capture (%s)", filename.c_str());
        report(afterCaptured, false, filename);
        return;
    }
    std::string outputPath = FileUtils::getInstance()->checkedWritablePath(filename);
    if (outputPath.empty()) {
        report(afterCaptured, false, filename);
        return;
    }
    auto request = std::make_shared<CaptureRequest>();
    request->afterCaptured = afterCaptured;
    request->outputPath = std::move(outputPath);
    captureRequests().push_back(std::move(request));
}

void queueScreenCaptures(Renderer* renderer) {
    if (!renderer) return;
    for (const SharedRequest& request : captureRequests()) {
        if (request->stage != CaptureRequest::Stage::Waiting) continue;
        request->stage = CaptureRequest::Stage::Queued;
        renderer->addWork(FLT_MAX, [request] { readFramebuffer(*request); });
    }
}

void finishScreenCaptures() {
    // Taken out of the list first: a callback may ask for more captures
    // (they wait for the next frame) or end the Director.
    std::list<SharedRequest>& requests = captureRequests();
    std::list<SharedRequest> finished;
    for (auto it = requests.begin(); it != requests.end();) {
        auto next = std::next(it);
        if ((*it)->stage != CaptureRequest::Stage::Waiting) finished.splice(finished.end(), requests, it);
        it = next;
    }
    for (const SharedRequest& request : finished) {
        const bool succeeded = save(*request);
        request->pixels.reset();
        report(request->afterCaptured, succeeded, request->outputPath);
    }
}

void dropScreenCaptures() { captureRequests().clear(); }

std::vector<Node*> findChildren(const Node& node, const std::string& name) {
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        return false;
    });
    return found;
}

}  // namespace ge::utils
