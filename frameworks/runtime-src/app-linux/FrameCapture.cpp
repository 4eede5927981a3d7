/*
 * Reads the surface back after chosen frames and saves each as a numbered image. The caller
 * prepares the folder first, reports frames as they end and closes with finish; frameDone and
 * finish both go through write, which notes the frame number and keeps a failure for the caller to
 * ask about.
 */
#include "FrameCapture.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "platform-linux/EglSurface.h"
#include "platform-linux/EglView.h"
#include "renderer/Image.h"

// An interval of zero or less becomes 1, so that the remainder in frameDone never divides by zero.
FrameCapture::FrameCapture(ge::EglView* view, std::string folder, int every)
    : _view(view), _folder(std::move(folder)), _every(every > 0 ? every : 1) {}

bool FrameCapture::prepare() {
    if (_folder.empty()) return true;
    std::error_code error;
    std::filesystem::create_directories(_folder, error);
    if (error || !std::filesystem::is_directory(_folder)) {
        ge::log("ge: cannot make the capture folder %s", _folder.c_str());
        return false;
    }
    return true;
}

void FrameCapture::frameDone(int frame) {
    if (!_folder.empty() && frame % _every == 0) write(frame);
}

void FrameCapture::finish(int lastFrame) {
    if (!_folder.empty() && lastFrame > 0 && _lastWritten != lastFrame) write(lastFrame);
}

void FrameCapture::write(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", frame);
    const std::string path = (std::filesystem::path(_folder) / name).string();
    // Noted before the attempt, so finish does not try a last frame again after it failed.
    _lastWritten = frame;

    ge::EglSurface* surface = _view->getSurface();
    // Top-down RGBA rows, as image files keep them.
    std::vector<uint8_t> pixels = surface ? surface->readImage() : std::vector<uint8_t>();
    ge::Image image;
    const int width = surface ? surface->getWidth() : 0;
    const int height = surface ? surface->getHeight() : 0;
    // The size check keeps the image from reading past the buffer: 10 by 10 pixels must come as
    // exactly 400 bytes.
    if (pixels.empty() ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4 ||
        !image.initWithDrawnPixels(pixels.data(), width, height) ||
        !image.saveToFile(path)) {
        ge::log("ge: cannot write the frame %s", path.c_str());
        _failed = true;
    }
}
