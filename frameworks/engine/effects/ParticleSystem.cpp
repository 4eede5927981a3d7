/*
 * Simulates a particle emitter. Parameters come from setters or a definition dictionary;
 * initWithParticleCount allocates the particle array, and update then emits, moves and retires
 * particles each frame. Living particles fill the front of the array, up to _particleCount, and a
 * dead one is replaced by the last living one. The base class draws nothing itself: it hands each
 * position to updateParticleQuad and ends with postStep. Inside a batch node, each record also
 * carries the atlas slot it owns, and the batch's texture is used instead of one loaded here.
 */
#include "effects/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/NamedFile.h"
#include "core/Base64.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "core/DrawnArea.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "core/math/Mat4.h"
#include "core/math/Vec3.h"
#include "effects/ParticleBatchNode.h"
#include "renderer/Image.h"
#include "renderer/ImagePixels.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace ge {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// xorshift32: small, fast and the same on every platform.
uint32_t g_randomState = 0x9E3779B9u;
// When set, it replaces the built-in generator for all systems, since both are shared by the whole
// process.
std::function<float()> g_randomFunction;

// A missing key reads as zero, here and in the int, bool and string readers below, so a definition
// may leave out whatever it does not need.
float readFloat(const ValueMap& dict, const char* key) {
    auto it = dict.find(key);
    return it == dict.end() ? 0.0f : it->second.asFloat();
}
int readInt(const ValueMap& dict, const char* key) {
    auto it = dict.find(key);
    return it == dict.end() ? 0 : it->second.asInt();
}
bool readBool(const ValueMap& dict, const char* key) {
    auto it = dict.find(key);
    return it == dict.end() ? false : it->second.asBool();
}
std::string readString(const ValueMap& dict, const char* key) {
    auto it = dict.find(key);
    return it == dict.end() ? std::string() : it->second.asString();
}
// Builds four keys from the prefix: startColor becomes startColorRed, startColorGreen,
// startColorBlue and startColorAlpha.
Color4F readColor(const ValueMap& dict, const char* prefix) {
    std::string p(prefix);
    return Color4F(readFloat(dict, (p + "Red").c_str()), readFloat(dict, (p + "Green").c_str()),
                   readFloat(dict, (p + "Blue").c_str()), readFloat(dict, (p + "Alpha").c_str()));
}
float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

}  // namespace

// Zero is replaced because xorshift maps zero to zero and would never leave it.
void ParticleSystem::setRandomSeed(uint32_t seed) { g_randomState = seed ? seed : 0x9E3779B9u; }

// An empty function brings the built-in generator back.
void ParticleSystem::setRandomFunction(std::function<float()> function) { g_randomFunction = std::move(function); }

// The source of every variance: a value is its base plus its variance times this number, so 60
// with a variance of 20 falls between 40 and 80.
float ParticleSystem::randomMinus1To1() {
    if (g_randomFunction) return g_randomFunction();
    uint32_t x = g_randomState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    g_randomState = x;
    // 31 random bits scaled to [0, 1), then to [-1, 1).
    return static_cast<float>(x >> 1) * (1.0f / 2147483648.0f) * 2.0f - 1.0f;
}

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    return createWith<ParticleSystem>(&ParticleSystem::initWithPlistFile, plistFile);
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int numberOfParticles) {
    return createWith<ParticleSystem>(&ParticleSystem::initWithParticleCount, numberOfParticles);
}

ParticleSystem::~ParticleSystem() {
    // The array comes from calloc, so it must go back through free, not delete.
    std::free(_particles);
    _particles = nullptr;
}

bool ParticleSystem::init() { return initWithParticleCount(150); }

// May be called again on a live system. The count and the load budget are checked before the old
// array is freed, so a refusal at that point leaves the system as it was.
bool ParticleSystem::initWithParticleCount(int numberOfParticles) {
    if (numberOfParticles <= 0 || numberOfParticles > kMaxParticles) {
        LoadBudget::refuse("Particle system: refused a particle count of %d (1 to %d)", numberOfParticles, kMaxParticles);
        return false;
    }
    // A system made within a load is charged its maximum.
    if (!LoadBudget::charge(LoadBudget::Kind::Particle, static_cast<size_t>(numberOfParticles))) return false;
    std::free(_particles);
    _particles = static_cast<ParticleRecord*>(std::calloc(static_cast<size_t>(numberOfParticles), sizeof(ParticleRecord)));
    // The old array is already gone here, so all three counts drop to zero to keep later loops off
    // the null pointer.
    if (!_particles) {
        log("Particle system: not enough memory");
        _allocatedParticles = 0;
        _totalParticles = 0;
        _particleCount = 0;
        return false;
    }
    _totalParticles = numberOfParticles;
    _allocatedParticles = numberOfParticles;
    // After a second initialisation the living count must not exceed the new array. The records
    // are zeroed, so those still counted have no life left and go at the next update.
    _particleCount = std::min(_particleCount, numberOfParticles);
    if (_batchNode) {
        // Slot numbers are relative to the start of this system's run in the atlas.
        for (int i = 0; i < _totalParticles; ++i) _particles[i].atlasIndex = i;
    }
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    _transformSystemDirty = false;
    return true;
}

// The budget scope spans the whole load, so the result is false if any step went over it, even
// when each step returned success.
bool ParticleSystem::initWithPlistFile(const std::string& plistFile) {
    LoadBudget::Scope budget(plistFile);
    FileUtils* files = FileUtils::getInstance();
    _plistFile = files->fullPathForFilename(plistFile);
    // Read and parsed once per load, however many entries name it.
    const std::shared_ptr<const ValueMap> definition = LoadBudget::readOnce<ValueMap>(
        "particle definition", _plistFile,
        [&] { return std::make_shared<const ValueMap>(files->getValueMapFromFile(_plistFile)); });
    const ValueMap& dict = *definition;
    if (dict.empty()) {
        // Quiet where the file reader or the parser said why.
        budget.failed("Particle system: no particle definition");
        return false;
    }
    // The definition as the game named it: what its picture's name is
    // relative to.
    return initWithDefinitionNamedBy(dict, plistFile) && !budget.exceeded();
}

// With no document name there is no folder to resolve the picture against.
bool ParticleSystem::initWithDefinition(const ValueMap& dictionary) { return initWithDefinitionNamedBy(dictionary, ""); }

// Turns the folder into a document name, so the picture is looked up just as for a definition read
// from a file.
bool ParticleSystem::initWithDefinition(const ValueMap& dictionary, const std::string& dirname) {
    return initWithDefinitionNamedBy(dictionary, folderAsDocument(dirname));
}

// Shared by all the definition loaders. It allocates first, then reads the parameters, then finds
// a texture; a false return can therefore leave the system partly filled in.
bool ParticleSystem::initWithDefinitionNamedBy(const ValueMap& dict, const std::string& document) {
    // A definition the caller read is a load of its own (its particles, its texture).
    LoadBudget::Scope budget("a particle definition", ge::LoadBudget::Names::Content);
    // A definition without maxParticles reads as 0 and is refused here.
    if (!initWithParticleCount(readInt(dict, "maxParticles"))) return false;

    _configName = readString(dict, "configName");
    // A configName marks the variant of the format in which the blend source is read as a float
    // and the radius and rotation keys as integers.
    const bool integerKeys = !_configName.empty();
    _angle = readFloat(dict, "angle");
    _angleVar = readFloat(dict, "angleVariance");
    _duration = readFloat(dict, "duration");
    _blendFunc.src = integerKeys ? static_cast<uint32_t>(readFloat(dict, "blendFuncSource"))
                                 : static_cast<uint32_t>(readInt(dict, "blendFuncSource"));
    _blendFunc.dst = static_cast<uint32_t>(readInt(dict, "blendFuncDestination"));
    _startColor = readColor(dict, "startColor");
    _startColorVar = readColor(dict, "startColorVariance");
    _endColor = readColor(dict, "finishColor");
    _endColorVar = readColor(dict, "finishColorVariance");
    _startSize = readFloat(dict, "startParticleSize");
    _startSizeVar = readFloat(dict, "startParticleSizeVariance");
    _endSize = readFloat(dict, "finishParticleSize");
    _endSizeVar = readFloat(dict, "finishParticleSizeVariance");
    // Every particle may be at its largest at once: the area the system can
    // fill in a frame is charged before anything is made of it.
    if (!drawnAreaFits(double(_totalParticles), largestParticleArea())) return false;
    setPosition(readFloat(dict, "sourcePositionx"), readFloat(dict, "sourcePositiony"));
    _posVar = Vec2(readFloat(dict, "sourcePositionVariancex"), readFloat(dict, "sourcePositionVariancey"));
    _startSpin = readFloat(dict, "rotationStart");
    _startSpinVar = readFloat(dict, "rotationStartVariance");
    _endSpin = readFloat(dict, "rotationEnd");
    _endSpinVar = readFloat(dict, "rotationEndVariance");

    // A missing emitterType reads as 0 and so selects gravity mode. Values other than 0 and 1 fail
    // the load.
    const int emitterType = readInt(dict, "emitterType");
    if (emitterType == 0) {
        _emitterMode = Mode::GRAVITY;
        _gravity = Vec2(readFloat(dict, "gravityx"), readFloat(dict, "gravityy"));
        _speed = readFloat(dict, "speed");
        _speedVar = readFloat(dict, "speedVariance");
        _radialAccel = readFloat(dict, "radialAcceleration");
        _radialAccelVar = readFloat(dict, "radialAccelVariance");
        _tangentialAccel = readFloat(dict, "tangentialAcceleration");
        _tangentialAccelVar = readFloat(dict, "tangentialAccelVariance");
        _rotationIsDir = readBool(dict, "rotationIsDir");
    } else if (emitterType == 1) {
        _emitterMode = Mode::RADIUS;
        auto intOrFloat = [&](const char* key) {
            return integerKeys ? static_cast<float>(readInt(dict, key)) : readFloat(dict, key);
        };
        _startRadius = intOrFloat("maxRadius");
        _startRadiusVar = readFloat(dict, "maxRadiusVariance");
        _endRadius = intOrFloat("minRadius");
        _endRadiusVar = dict.count("minRadiusVariance") ? readFloat(dict, "minRadiusVariance") : 0.0f;
        _rotatePerSecond = intOrFloat("rotatePerSecond");
        _rotatePerSecondVar = readFloat(dict, "rotatePerSecondVariance");
    } else {
        return false;
    }

    _life = readFloat(dict, "particleLifespan");
    _lifeVar = readFloat(dict, "particleLifespanVariance");
    // Keeps the system about full: 200 particles living 4 seconds give 50 per second. A life of
    // zero gives infinity, which update treats as no wait between particles.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // A batched system draws with the batch's texture, so none is looked for.
    if (_batchNode) return !budget.exceeded();

    _opacityModifyRGB = false;
    // The picture is named relative to the definition, like every file a
    // document names (core/NamedFile.h); editors may have saved a folder of
    // their author's machine, so a name found nowhere as named is looked for
    // by its file name beside the definition.
    const std::string named = readString(dict, "textureFileName");
    const std::string textureName = namedFileName(named, document);
    Texture2D* texture = nullptr;
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!textureName.empty() && cache) {
        FileUtils* files = FileUtils::getInstance();
        // The file may rightly be absent when the image is embedded, so the popup is silenced for
        // this one lookup and its former setting is put back.
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        texture = cache->addImage(namedFilePathOrFileNameBeside(named, document));
        files->setPopupNotify(notify);
    }
    // An embedded image is kept in the cache under the texture's name, or
    // for want of one under its definition's file; a definition of neither
    // (made by a caller) makes a texture of its own. The texture an earlier
    // system made from it is taken as it is.
    const std::string embeddedKey =
        !textureName.empty() ? textureName : (_plistFile.empty() ? std::string() : _plistFile + "#textureImageData");
    // Reached when the named file gave no texture. Asking the cache first avoids decoding the
    // embedded image again for each system made from the same definition.
    if (!texture && cache && !embeddedKey.empty() && dict.count("textureImageData")) {
        texture = cache->getTextureForKey(embeddedKey);
    }
    if (texture) {
        setTexture(texture);
    } else if (dict.count("textureImageData")) {
        const std::string text = readString(dict, "textureImageData");
        if (!text.empty()) {
            // Many entries of a load may name one definition: an embedded
            // image that failed is decoded once per load.
            const bool named = !_plistFile.empty();
            // Only a definition with a file can be remembered as failed; one passed in by a caller
            // has no name to file the failure under.
            if (named && LoadBudget::failedBefore("embedded texture", _plistFile)) return false;
            const RefPtr<Texture2D> embedded = embeddedTexture(text, embeddedKey);
            if (!embedded) {
                if (named) LoadBudget::keepFailure("embedded texture", _plistFile);
                return false;
            }
            setTexture(embedded.get());
        }
    }
    // The factor applied to vertical movement in update; 1 leaves it as it is.
    _yCoordFlipped = dict.count("yCoordFlipped") ? readInt(dict, "yCoordFlipped") : 1;
    return !budget.exceeded();
}

// Decodes in stages: base64 text, compressed bytes, image bytes, pixels, texture. Each buffer is
// freed as soon as the next stage has its result, and a failure at any stage returns null.
RefPtr<Texture2D> ParticleSystem::embeddedTexture(const std::string& text, const std::string& key) {
    unsigned char* decoded = nullptr;
    const int decodedLength =
        base64Decode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned int>(text.size()), &decoded);
    if (!decoded || decodedLength <= 0) {
        std::free(decoded);
        LoadBudget::refuse("Particle system: embedded texture data is not base64");
        return nullptr;
    }
    // The image comes zlib- or gzip-wrapped: what it declares, or each buffer
    // it fills, is charged before it is inflated (renderer/ImagePixels.h).
    unsigned char* inflated = nullptr;
    const size_t length = static_cast<size_t>(decodedLength);
    const ImageWrapper wrapper = imageWrapperOf(decoded, length, true);
    // Data in neither wrapper is not tried as a plain image: its inflated length stays 0 and it is
    // refused below.
    const bool zipped = wrapper == ImageWrapper::GZip || wrapper == ImageWrapper::Zlib;
    const size_t inflatedLength =
        zipped ? inflateWrappedImage(decoded, length, wrapper, "embedded texture data", &inflated) : 0;
    std::free(decoded);
    if (!inflated || inflatedLength == 0) {
        std::free(inflated);
        LoadBudget::refuse("Particle system: embedded texture data cannot be inflated");
        return nullptr;
    }
    Image* image = new (std::nothrow) Image();
    const bool decodedImage = image && image->initWithImageData(inflated, static_cast<ssize_t>(inflatedLength));
    std::free(inflated);
    TextureCache* cache = Director::getInstance()->getTextureCache();
    RefPtr<Texture2D> texture;
    // With a key the cache creates and shares the texture; without one this system gets a texture
    // of its own.
    if (decodedImage && !key.empty()) {
        if (cache) texture = cache->addImage(image, key);
    } else if (decodedImage) {
        // adopt takes over the reference that new created instead of adding a second one, which
        // would leak the texture.
        texture = RefPtr<Texture2D>::adopt(new (std::nothrow) Texture2D());
        if (texture && !texture->initWithImage(image)) texture = nullptr;
    }
    // The image is needed only until the texture has been made from it.
    if (image) image->release();
    if (!texture) LoadBudget::refuse("Particle system: embedded texture data is not a usable image");
    return texture;
}

// The square of the largest side a particle can have at birth or at death, in pixels. A start size
// of 54 with variance 10 and no growth, at a scale factor of 2, gives (64 * 2) squared = 16384.
double ParticleSystem::largestParticleArea() const {
    // The marker value is no real size, so the start size stands in for it.
    const float endSize = _endSize == START_SIZE_EQUAL_TO_END_SIZE ? _startSize : _endSize;
    const double side = std::max(double(_startSize) + std::fabs(double(_startSizeVar)),
                                 double(endSize) + std::fabs(double(_endSizeVar))) *
                        double(Director::getInstance()->getContentScaleFactor());
    // Negative sizes are drawn as zero, so they must not turn into a positive area by squaring.
    return side > 0.0 ? side * side : 0.0;
}

void ParticleSystem::setScaleX(float scaleX) {
    // The flag stays set until the next update clears it, after the quads have been rebuilt. The
    // three setters below follow the same rule.
    _transformSystemDirty = true;
    Node::setScaleX(scaleX);
}
void ParticleSystem::setScaleY(float scaleY) {
    _transformSystemDirty = true;
    Node::setScaleY(scaleY);
}
void ParticleSystem::setScale(float scale) {
    _transformSystemDirty = true;
    Node::setScale(scale);
}
void ParticleSystem::setRotation(float rotation) {
    _transformSystemDirty = true;
    Node::setRotation(rotation);
}

// The system is stepped only while on stage: this schedules update and onExit cancels it.
void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

// Seeds the first unused record, directly behind the living ones, and only then counts it. Returns
// false when the system is full.
bool ParticleSystem::addParticle() {
    if (isFull() || _particleCount >= _allocatedParticles) return false;
    seedParticle(&_particles[_particleCount]);
    ++_particleCount;
    return true;
}

// Draws all the random properties of one new particle. It leaves atlasIndex alone, because the
// slot belongs to the record's place in the array and survives from one particle to the next.
void ParticleSystem::seedParticle(ParticleRecord* p) {
    // Each call takes the next number of the shared sequence, so adding or dropping one changes
    // every later particle for a given seed.
    auto r = &ParticleSystem::randomMinus1To1;
    p->timeToLive = std::max(0.0f, _life + _lifeVar * r());
    p->pos.x = _sourcePosition.x + _posVar.x * r();
    p->pos.y = _sourcePosition.y + _posVar.y * r();

    Color4F start(clamp01(_startColor.r + _startColorVar.r * r()), clamp01(_startColor.g + _startColorVar.g * r()),
                  clamp01(_startColor.b + _startColorVar.b * r()), clamp01(_startColor.a + _startColorVar.a * r()));
    Color4F end(clamp01(_endColor.r + _endColorVar.r * r()), clamp01(_endColor.g + _endColorVar.g * r()),
                clamp01(_endColor.b + _endColorVar.b * r()), clamp01(_endColor.a + _endColorVar.a * r()));
    // The changes per second are differences over the lifetime: red going from 0.8 to 0.2 in 3
    // seconds loses 0.2 per second. A lifetime of zero makes them infinite or NaN, but update
    // retires such a particle before applying them.
    const float ttl = p->timeToLive;
    p->color = start;
    p->deltaColor = Color4F((end.r - start.r) / ttl, (end.g - start.g) / ttl, (end.b - start.b) / ttl,
                            (end.a - start.a) / ttl);

    const float startSize = std::max(0.0f, _startSize + _startSizeVar * r());
    p->size = startSize;
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p->deltaSize = 0;
    } else {
        const float endSize = std::max(0.0f, _endSize + _endSizeVar * r());
        p->deltaSize = (endSize - startSize) / ttl;
    }

    const float startAngle = _startSpin + _startSpinVar * r();
    const float endAngle = _endSpin + _endSpinVar * r();
    p->rotation = startAngle;
    p->deltaRotation = (endAngle - startAngle) / ttl;

    // Remembers where the emitter was at birth, in world or parent coordinates, so update can tell
    // how far it has moved since. Other position types need no record, as their particles move
    // with the emitter.
    if (_positionType == PositionType::FREE) {
        p->startPos = convertToWorldSpace(Vec2::ZERO);
    } else if (_positionType == PositionType::RELATIVE) {
        p->startPos = _position;
    }

    const float a = (_angle + _angleVar * r()) * kDegreesToRadians;
    if (_emitterMode == Mode::GRAVITY) {
        const float speed = _speed + _speedVar * r();
        p->dir = Vec2(std::cos(a) * speed, std::sin(a) * speed);
        p->radialAccel = _radialAccel + _radialAccelVar * r();
        p->tangentialAccel = _tangentialAccel + _tangentialAccelVar * r();
        // Turns the particle to face its flight, replacing the start spin. A direction of (0, 60)
        // gives -90 degrees.
        if (_rotationIsDir) p->rotation = -std::atan2(p->dir.y, p->dir.x) * kRadiansToDegrees;
    } else {
        p->radius = _startRadius + _startRadiusVar * r();
        const float endRadius = _endRadius + _endRadiusVar * r();
        // Tests the configured radius, not the drawn one, because the variance may have moved that
        // off the marker value.
        p->deltaRadius = _endRadius == START_RADIUS_EQUAL_TO_END_RADIUS ? 0.0f : (endRadius - p->radius) / ttl;
        p->angle = a;
        // Despite the field's name the stored value is in radians, as update adds it straight to
        // an angle in radians.
        p->degreesPerSecond = (_rotatePerSecond + _rotatePerSecondVar * r()) * kDegreesToRadians;
    }
}

// Ends every living particle by taking away its time, and leaves the removal to the next update,
// which also frees the atlas slots. Emission starts again from zero elapsed time.
void ParticleSystem::resetSystem() {
    _isActive = true;
    _elapsed = 0;
    for (int i = 0; i < _particleCount; ++i) _particles[i].timeToLive = 0;
    _particleIdx = _particleCount;
}

// Stops emission only; particles already alive run out their lives. Clearing the counter keeps
// leftover time from emitting at a restart.
void ParticleSystem::stopSystem() {
    _isActive = false;
    _elapsed = _duration;
    _emitCounter = 0;
}

bool ParticleSystem::isFull() const { return _particleCount >= _totalParticles; }

// Called by update for each living particle with the position to draw it at; the base version
// writes nothing.
void ParticleSystem::updateParticleQuad(ParticleRecord*, const Vec2&) {}

void ParticleSystem::postStep() {}

// Emits nothing new from elapsed time and moves nothing, but passes every living particle to
// updateParticleQuad again.
void ParticleSystem::updateWithNoTime() { update(0.0f); }

// One step: emit what is due, then age every particle, moving those that live on and retiring the
// rest. New particles are seeded first, so they move in the same step.
void ParticleSystem::update(float dt) {
    // A rate that is NaN, zero or negative emits nothing.
    if (_isActive && _emissionRate > 0) {
        // Seconds between two particles. At 83.3 per second this is 0.012, so a frame of 0.0167
        // emits one and carries 0.0047 over to the next frame.
        const float rate = 1.0f / _emissionRate;
        if (_particleCount < _totalParticles) {
            // Time is saved up only while there is room. A full system would otherwise release a
            // burst as soon as some particles died.
            _emitCounter += dt;
            while (_particleCount < _totalParticles && _emitCounter > rate) {
                if (!addParticle()) break;
                _emitCounter -= rate;
            }
        }
        _elapsed += dt;
        // An endless system skips this test; the others stop once they have run past their
        // duration.
        if (_duration != DURATION_INFINITY && _duration < _elapsed) stopSystem();
    }

    _particleIdx = 0;
    Vec2 currentPosition = Vec2::ZERO;
    if (_positionType == PositionType::FREE) {
        currentPosition = convertToWorldSpace(Vec2::ZERO);
    } else if (_positionType == PositionType::RELATIVE) {
        currentPosition = _position;
    }
    Mat4 worldToNode;
    // Fetched once per step, as it is the same for all particles.
    if (_positionType == PositionType::FREE) worldToNode = getWorldToNodeTransform();
    Vec3 currentInNode;
    if (_positionType == PositionType::FREE)
        worldToNode.transformVector(currentPosition.x, currentPosition.y, 0, 1, &currentInNode);

    const float flip = static_cast<float>(_yCoordFlipped);
    // The index moves on only past a survivor. After a removal the same place holds the former
    // last particle, which still needs its step.
    while (_particleIdx < _particleCount) {
        ParticleRecord* p = &_particles[_particleIdx];
        p->timeToLive -= dt;
        if (p->timeToLive > 0) {
            if (_emitterMode == Mode::GRAVITY) {
                Vec2 radial = Vec2::ZERO;
                // A particle exactly at the origin has no outward direction, so it gets neither
                // radial nor tangential acceleration in this step.
                if (p->pos.x != 0 || p->pos.y != 0) radial = p->pos.getNormalized();
                // The outward direction turned by a quarter: (1, 0) becomes (0, 1). It must be
                // taken before radial is scaled on the next line.
                Vec2 tangential(-radial.y, radial.x);
                radial = radial * p->radialAccel;
                tangential = tangential * p->tangentialAccel;
                Vec2 step = (radial + tangential + _gravity) * dt;
                // The velocity changes before the position, so the new speed already counts for
                // this step.
                p->dir = p->dir + step;
                Vec2 move = p->dir * dt;
                p->pos.x += move.x;
                p->pos.y += move.y * flip;
            } else {
                p->angle += p->degreesPerSecond * dt;
                p->radius += p->deltaRadius * dt;
                // The minus signs place angle 0 to the left of the emitter, at (-radius, 0). The
                // position is computed afresh from angle and radius, so nothing adds up in pos.
                p->pos.x = -std::cos(p->angle) * p->radius;
                p->pos.y = -std::sin(p->angle) * p->radius * flip;
            }
            p->color.r += p->deltaColor.r * dt;
            p->color.g += p->deltaColor.g * dt;
            p->color.b += p->deltaColor.b * dt;
            p->color.a += p->deltaColor.a * dt;
            // Shrinking stops at zero, as a negative size would turn the quad inside out.
            p->size = std::max(0.0f, p->size + p->deltaSize * dt);
            p->rotation += p->deltaRotation * dt;

            // Works on a copy, so the emitter's movement never gets into the simulated position.
            Vec2 newPos = p->pos;
            if (_positionType == PositionType::FREE) {
                Vec3 startInNode;
                worldToNode.transformVector(p->startPos.x, p->startPos.y, 0, 1, &startInNode);
                // Takes away the distance the emitter has moved since this particle was born,
                // which leaves it in place in the world. An emitter that went from x = 100 to 130
                // shifts it by -30.
                newPos.x -= currentInNode.x - startInNode.x;
                newPos.y -= currentInNode.y - startInNode.y;
            } else if (_positionType == PositionType::RELATIVE) {
                newPos = newPos - (currentPosition - p->startPos);
            }
            // The batch does not visit this node, so its position has to be added to the vertices
            // here.
            if (_batchNode) newPos = newPos + _position;
            updateParticleQuad(p, newPos);
            ++_particleIdx;
        } else {
            // Must be read before the swap below overwrites the record.
            const int freedIndex = p->atlasIndex;
            if (_particleIdx != _particleCount - 1) _particles[_particleIdx] = _particles[_particleCount - 1];
            if (_batchNode) {
                // The batch draws all its quads, so a dead particle's quad has to be blanked or it
                // would stay on screen.
                disableBatchedParticle(_atlasIndex + freedIndex);
                // The freed slot goes to the record that just fell out of use. If slot 0 of 0, 1,
                // 2 dies, record 0 takes over slot 2 and record 2 holds slot 0 for the next birth,
                // so no two records share a slot.
                _particles[_particleCount - 1].atlasIndex = freedIndex;
            }
            --_particleCount;
            if (_particleCount == 0 && _isAutoRemoveOnFinish) {
                unscheduleUpdate();
                if (_parent) _parent->removeChild(this, true);
                // Removal may have released the last reference to this system, so no member may be
                // touched after it.
                return;
            }
        }
    }
    _transformSystemDirty = false;
    // A batched system has already written into the shared atlas and has nothing of its own to
    // finish; a hidden one is not drawn.
    if (_visible && !_batchNode) postStep();
}

// Takes an index into the whole atlas, that is the start of the run plus the particle's slot; the
// base version does nothing.
void ParticleSystem::disableBatchedParticle(int) {}

// Limits how many particles may live, within the memory already allocated: after initialisation
// with 200, asking for 300 gives 200. Lowering it ends no living particle; emission waits until
// enough have died.
void ParticleSystem::setTotalParticles(int totalParticles) {
    _totalParticles = std::max(0, std::min(totalParticles, _allocatedParticles));
}

// The blend function depends on the texture's alpha, so it is matched again whenever the texture
// changes.
void ParticleSystem::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    _texture = texture;
    refreshBlendFunc();
}

// Settles premultiplied blending against the texture. If the texture is premultiplied too, opacity
// must also scale the colour channels; if not, the straight-alpha blend takes its place. Other
// blend functions stay, with the flag off.
void ParticleSystem::refreshBlendFunc() {
    if (!_texture) return;
    _opacityModifyRGB = false;
    if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        if (_texture->hasPremultipliedAlpha())
            _opacityModifyRGB = true;
        else
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

// The function given may not be the one kept: refreshBlendFunc swaps premultiplied blending if the
// texture does not suit it.
void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blendFunc == blendFunc) return;
    _blendFunc = blendFunc;
    refreshBlendFunc();
}

bool ParticleSystem::isBlendAdditive() const { return _blendFunc == BlendFunc::ADDITIVE; }

// Writes the blend function directly, without refreshBlendFunc, so the opacity flag keeps its
// value. With no texture yet, turning additive off assumes premultiplied alpha.
void ParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        _blendFunc = BlendFunc::ADDITIVE;
    } else if (!_texture || _texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

// Accepts a start only if the whole run fits: in an atlas of 500, a system of 100 may start at 400
// at the latest. The sum is taken in 64 bits so that a large index cannot wrap round. A refused
// index leaves the old one in force.
void ParticleSystem::setAtlasIndex(int index) {
    const TextureAtlas* atlas = _batchNode ? _batchNode->getTextureAtlas() : nullptr;
    if (index < 0 || (atlas && int64_t(index) + _totalParticles > int64_t(atlas->getCapacity()))) {
        log("ge: ParticleSystem::setAtlasIndex: index %d is outside the batch's atlas", index);
        return;
    }
    _atlasIndex = index;
}

// Null detaches the system and is accepted whoever the parent is. A batch is accepted only if it
// is already the parent.
void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) return;
    if (batchNode && batchNode != _parent) {
        log("ge: ParticleSystem::setBatchNode: a system draws into a batch node only as its child (add it with "
            "addChild)");
        return;
    }
    _batchNode = batchNode;
    if (batchNode) {
        // On joining a batch the records are numbered afresh in array order, so each owns one slot
        // of the run.
        for (int i = 0; i < _allocatedParticles && i < _totalParticles; ++i) _particles[i].atlasIndex = i;
    }
}

}  // namespace ge
