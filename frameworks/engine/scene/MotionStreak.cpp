/*
 * Records a moving head position and draws the path behind it as a fading textured strip. The
 * scheduled update ages the points and closes the gaps left by dead ones, then may append the
 * head, then refreshes vertices and texture coordinates; draw queues a command that later hands
 * the arrays to GL. The parallel arrays share one point index, so code that moves a point must
 * move its state, position, vertices and colours together.
 */
#include "scene/MotionStreak.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdlib>

#include "core/Director.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/PolylineStroke.h"

namespace ge {

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   const std::string& path) {
    return createWith<MotionStreak>(
        [&](MotionStreak* streak) { return streak->initWithFade(fade, minSeg, stroke, color, path); });
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture) {
    return createWith<MotionStreak>(
        [&](MotionStreak* streak) { return streak->initWithFade(fade, minSeg, stroke, color, texture); });
}

MotionStreak::~MotionStreak() {
    freeArrays();
}

// Called by the destructor, by init and after a failed allocation. The pointers are nulled so that
// a second call does not free them again.
void MotionStreak::freeArrays() {
    std::free(_pointState);
    std::free(_pointVertexes);
    std::free(_vertices);
    std::free(_colorPointer);
    std::free(_texCoords);
    _pointState = nullptr;
    _pointVertexes = nullptr;
    _vertices = nullptr;
    _colorPointer = nullptr;
    _texCoords = nullptr;
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(path) : nullptr;
    // A missing texture does not stop the init: the streak goes on with none, and onDraw then
    // binds texture 0.
    if (!texture) log("ge: MotionStreak: could not load the texture %s", path.c_str());
    return initWithFade(fade, minSeg, stroke, color, texture);
}

// May run again on a streak already set up, since it frees the old arrays. With MAX_POINTS at
// 65536 the longest fade is about 1092 seconds. A NaN fade is refused too, as the test negates
// fade > 0.
bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture) {
    // A fade that is not positive would give an infinite fade rate and a
    // negative point count.
    if (!(fade > 0.0f) || fade * 60.0f + 2.0f > static_cast<float>(MAX_POINTS)) {
        log("ge: MotionStreak: a fade of %g seconds cannot be drawn", static_cast<double>(fade));
        return false;
    }

    Node::setPosition(Vec2::ZERO);
    setAnchorPoint(Vec2::ZERO);
    ignoreAnchorPointForPosition(true);
    // Must follow the position call above: Node's Vec2 setter forwards to the virtual two-float
    // setter, which in this class moves the head and sets this flag.
    _startingPositionInitialized = false;
    _positionR = Vec2::ZERO;
    _fastMode = true;
    _minSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    // Kept squared so that update can compare squared distances without a root. With minSeg -1 and
    // stroke 10 the distance is 2 and the stored value 4.
    _minSeg *= _minSeg;
    _stroke = stroke;
    _fadeDelta = 1.0f / fade;

    // A fade of 0.5 seconds gives 30 + 2 = 32 points.
    _maxPoints = static_cast<unsigned int>(fade * 60.0f) + 2;
    _nuPoints = 0;
    // Zero makes the next update that has points fill the new texture coordinate array.
    _previousNuPoints = 0;
    freeArrays();
    _pointState = static_cast<float*>(std::malloc(sizeof(float) * _maxPoints));
    _pointVertexes = static_cast<Vec2*>(std::malloc(sizeof(Vec2) * _maxPoints));
    _vertices = static_cast<Vec2*>(std::malloc(sizeof(Vec2) * _maxPoints * 2));
    _texCoords = static_cast<Tex2F*>(std::malloc(sizeof(Tex2F) * _maxPoints * 2));
    _colorPointer = static_cast<uint8_t*>(std::malloc(sizeof(uint8_t) * _maxPoints * 8));
    if (!_pointState || !_pointVertexes || !_vertices || !_texCoords || !_colorPointer) {
        log("ge: MotionStreak: out of memory for %u points", _maxPoints);
        freeArrays();
        // update returns at once while this is 0, so it does not touch the null arrays.
        _maxPoints = 0;
        return false;
    }

    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setTexture(texture);
    setColor(color);
    scheduleUpdate();
    return true;
}

// ---------------------------------------------------------------- head position

void MotionStreak::setPosition(const Vec2& position) {
    _startingPositionInitialized = true;
    _positionR = position;
}

void MotionStreak::setPosition(float x, float y) { setPosition(Vec2(x, y)); }

void MotionStreak::getPosition(float* x, float* y) const {
    if (x) *x = _positionR.x;
    if (y) *y = _positionR.y;
}

void MotionStreak::setPositionX(float x) {
    _startingPositionInitialized = true;
    _positionR.x = x;
}

void MotionStreak::setPositionY(float y) {
    _startingPositionInitialized = true;
    _positionR.y = y;
}

// ---------------------------------------------------------------- points

void MotionStreak::setTexture(Texture2D* texture) {
    _texture = texture;
}

void MotionStreak::tintWithColor(const Color3B& color) {
    setColor(color);
    for (unsigned int i = 0; i < _nuPoints * 2; ++i) {
        _colorPointer[i * 4] = color.r;
        _colorPointer[i * 4 + 1] = color.g;
        _colorPointer[i * 4 + 2] = color.b;
    }
}

void MotionStreak::reset() { _nuPoints = 0; }

void MotionStreak::update(float delta) {
    if (!_startingPositionInitialized || _maxPoints == 0) return;

    // Fade every point; drop the dead ones and move the rest down.
    const float decay = delta * _fadeDelta;
    unsigned int removed = 0;
    for (unsigned int i = 0; i < _nuPoints; ++i) {
        // A point starts at 1 and dies at 0. For a 0.5 second fade _fadeDelta is 2, so a frame of
        // 1/60 second takes off 1/30 and the point lasts about 30 frames.
        _pointState[i] -= decay;
        if (_pointState[i] <= 0.0f) {
            ++removed;
            continue;
        }
        // The target index is at most the source index, so moving in place does not overwrite a
        // point still to be read. With two points dead, point 2 moves to 0.
        const unsigned int to = i - removed;
        if (removed > 0) {
            _pointState[to] = _pointState[i];
            _pointVertexes[to] = _pointVertexes[i];
            _vertices[to * 2] = _vertices[i * 2];
            _vertices[to * 2 + 1] = _vertices[i * 2 + 1];
            for (unsigned int c = 0; c < 3; ++c) {
                _colorPointer[to * 8 + c] = _colorPointer[i * 8 + c];
                _colorPointer[to * 8 + 4 + c] = _colorPointer[i * 8 + 4 + c];
            }
        }
        const auto alpha = static_cast<uint8_t>(_pointState[to] * 255.0f);
        _colorPointer[to * 8 + 3] = alpha;
        _colorPointer[to * 8 + 7] = alpha;
    }
    _nuPoints -= removed;

    // Record the head unless it is too close to the last points.
    bool append = _nuPoints < _maxPoints;
    // With full arrays nothing is appended until a point dies. Distances are squared: with _minSeg
    // 4 the head must be at least 2 away from the last point and about 2.83, the root of 8, from
    // the one before.
    if (append && _nuPoints > 0) {
        const bool nearLast = _pointVertexes[_nuPoints - 1].distanceSquared(_positionR) < _minSeg;
        const bool nearSecondLast =
            _nuPoints > 1 && _pointVertexes[_nuPoints - 2].distanceSquared(_positionR) < _minSeg * 2.0f;
        append = !nearLast && !nearSecondLast;
    }
    if (append) {
        _pointVertexes[_nuPoints] = _positionR;
        _pointState[_nuPoints] = 1.0f;
        uint8_t* colors = _colorPointer + _nuPoints * 8;
        for (unsigned int v = 0; v < 2; ++v) {
            colors[v * 4] = _displayedColor.r;
            colors[v * 4 + 1] = _displayedColor.g;
            colors[v * 4 + 2] = _displayedColor.b;
            colors[v * 4 + 3] = 255;
        }
        if (_fastMode && _nuPoints > 0) {
            // _nuPoints does not count the new point yet, so it is that point's index, and just
            // its vertices are computed. The second point is the exception: the first one alone
            // got no vertices, so both are done then.
            if (_nuPoints > 1) {
                gePolylineToStripVertices(_pointVertexes, _stroke, _vertices, _nuPoints, 1);
            } else {
                gePolylineToStripVertices(_pointVertexes, _stroke, _vertices, 0, 2);
            }
        }
        ++_nuPoints;
    }
    if (!_fastMode) gePolylineToStripVertices(_pointVertexes, _stroke, _vertices, 0, _nuPoints);

    // The coordinates depend on the point count alone, so they are rewritten when it changes: 4
    // points get 0, 0.25, 0.5 and 0.75 along the strip.
    if (_nuPoints > 0 && _previousNuPoints != _nuPoints) {
        const float texDelta = 1.0f / static_cast<float>(_nuPoints);
        for (unsigned int i = 0; i < _nuPoints; ++i) {
            _texCoords[i * 2] = Tex2F(0, texDelta * static_cast<float>(i));
            _texCoords[i * 2 + 1] = Tex2F(1, texDelta * static_cast<float>(i));
        }
        _previousNuPoints = _nuPoints;
    }
}

// ---------------------------------------------------------------- drawing

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_nuPoints <= 1 || !renderer) return;
    // The command runs after this call has returned, so the transform is copied into the node
    // instead of being captured by reference.
    _drawTransform = transform;
    _drawFlags = flags;
    _customCommand.init(_globalZOrder, transform, flags);
    _customCommand.func = [this] { onDraw(_drawTransform, _drawFlags); };
    renderer->addCommand(&_customCommand, this);
}

void MotionStreak::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* program = _glProgramState ? _glProgramState->getGLProgram() : nullptr;
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    GL::bindTexture2D(_texture ? _texture->getName() : 0);

    // Client-side arrays: no buffer may be bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, _vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoords);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, _colorPointer);
    const auto vertexCount = static_cast<GLsizei>(_nuPoints * 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, vertexCount);

    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(vertexCount);
    }
}

}  // namespace ge
