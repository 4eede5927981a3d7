// The Director's statistics overlay: three character-map labels (frame rate,
// draw calls, vertices) drawn over the scene when statistics are on.
#include <string>

#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "director/StatsGlyphs.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "text/LabelAtlas.h"

namespace ge {

namespace {

const char* const kStatsTextureKey = "/ge_fps_images";

// Filtered values carried from one frame to the next.
float g_previousDeltaTime = 0.016f;
// Starts at zero, so the displayed seconds per frame climb to the real value over the first few
// dozen frames.
float g_previousSecondsPerFrame = 0.0f;
unsigned long g_previousBatches = 0;
unsigned long g_previousVertices = 0;

LabelAtlas* makeStatsLabel(const std::string& text, Texture2D* texture, float scaleFactor) {
    LabelAtlas* label = LabelAtlas::create();
    // This reference belongs to the Director's label field and is given back in
    // releaseStatsLabels.
    label->retain();
    label->setIgnoreContentScaleFactor(true);
    label->initWithString(text, texture, 12, 32, '.');
    // The content scale factor is ignored above, so the scale is undone here: at factor 2 a 12 x
    // 32 cell covers 6 x 16 points.
    label->setScale(1.0f / scaleFactor);
    return label;
}

}  // namespace

void Director::releaseStatsLabels() {
    for (LabelAtlas** label : {&_FPSLabel, &_drawnBatchesLabel, &_drawnVerticesLabel}) {
        if (*label) (*label)->release();
        *label = nullptr;
    }
}

// The labels are made when the statistics are first shown: their texture and
// program cost start-up time and memory that a game without statistics never uses.
void DisplayLinkDirector::createStatsLabel() {
    // With statistics off, labels that already exist are still rebuilt; the call returns only when
    // there are none either.
    if (!_displayStats && !_FPSLabel) return;
    std::string fpsText = "00.0";
    std::string batchesText = "000";
    std::string verticesText = "00000";
    // The texts outlive a rebuild because showStats rewrites the two counters only when their
    // numbers change; fresh labels would otherwise show zeros until then.
    if (_FPSLabel && _drawnBatchesLabel && _drawnVerticesLabel) {
        fpsText = _FPSLabel->getString();
        batchesText = _drawnBatchesLabel->getString();
        verticesText = _drawnVerticesLabel->getString();
    }
    if (_FPSLabel || _drawnBatchesLabel || _drawnVerticesLabel) {
        releaseStatsLabels();
        // The old glyph texture leaves the cache too, which frees the key for the image added
        // below.
        if (_textureCache) _textureCache->removeTextureForKey(kStatsTextureKey);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    if (!_textureCache) return;

    // The default pixel format is global, so it is saved here and put back before the early return
    // below; otherwise later textures would be loaded as RGBA4444.
    const PixelFormat savedFormat = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithImageData(statsGlyphsPng, static_cast<ssize_t>(fpsImageLength()))) {
        texture = _textureCache->addImage(image, kStatsTextureKey);
    } else {
        log("ge: Director: the statistics glyph image does not decode");
    }
    image->release();

    if (texture) {
        _FPSLabel = makeStatsLabel(fpsText, texture, _contentScaleFactor);
        _drawnBatchesLabel = makeStatsLabel(batchesText, texture, _contentScaleFactor);
        _drawnVerticesLabel = makeStatsLabel(verticesText, texture, _contentScaleFactor);
    }
    Texture2D::setDefaultAlphaPixelFormat(savedFormat);
    if (!texture) return;

    // Whole points between the rows: factor 1 gives 22, factor 1.5 gives 14 (from 14.67). From the
    // bottom up the rows are frame rate, draw calls, vertices.
    const float spacing = static_cast<float>(static_cast<int>(22.0f / _contentScaleFactor));
    const Vec2 origin = getVisibleOrigin();
    _drawnVerticesLabel->setPosition(origin + Vec2(0, spacing * 2));
    _drawnBatchesLabel->setPosition(origin + Vec2(0, spacing));
    _FPSLabel->setPosition(origin);
}

void Director::showStats() {
    // Time adds up even while the statistics are hidden, so the frame rate text is usually
    // refreshed as soon as they are shown.
    _accumDt += _deltaTime;
    if (!_displayStats) return;
    if (!_FPSLabel && !_statsLabelsFailed) {
        createStatsLabel();
        // Remembers a failed attempt, so that the image is not decoded and the failure not logged
        // again on the next frame.
        _statsLabelsFailed = !_FPSLabel;
    }
    if (!(_FPSLabel && _drawnBatchesLabel && _drawnVerticesLabel)) return;
    // Smooths the rate: after a steady 0.016 s, one frame of 0.116 s gives 0.026 s, or about 38
    // frames per second instead of 9.
    const float filteredDelta = _deltaTime * 0.1f + g_previousDeltaTime * 0.9f;
    g_previousDeltaTime = filteredDelta;
    _frameRate = 1.0f / filteredDelta;

    // Limits the text to about ten changes a second, which keeps it readable; the filter above
    // still runs on the frames between.
    if (_accumDt > 0.1f) {
        _FPSLabel->setString(StringUtils::format("%.1f / %.3f", _frameRate, _secondsPerFrame));
        _accumDt = 0.0f;
    }
    if (!_renderer) return;
    const auto batches = static_cast<unsigned long>(_renderer->getDrawnBatches());
    const auto vertices = static_cast<unsigned long>(_renderer->getDrawnVertices());
    if (batches != g_previousBatches) {
        _drawnBatchesLabel->setString(StringUtils::format("GL calls:%6lu", batches));
        g_previousBatches = batches;
    }
    if (vertices != g_previousVertices) {
        _drawnVerticesLabel->setString(StringUtils::format("GL verts:%6lu", vertices));
        g_previousVertices = vertices;
    }
    _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

void Director::calculateMPF() {
    int64_t now = 0;
    if (!readClock(&now)) return;
    // The clock counts microseconds; the result is in seconds, measured from _lastUpdate. When the
    // clock cannot be read, the previous value stays.
    const float elapsed = static_cast<float>(now - _lastUpdate) / 1000000.0f;
    _secondsPerFrame = elapsed * 0.1f + g_previousSecondsPerFrame * 0.9f;
    g_previousSecondsPerFrame = _secondsPerFrame;
}

}  // namespace ge
