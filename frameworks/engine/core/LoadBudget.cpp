#include "core/LoadBudget.h"

#include <mutex>

#include "core/FileIdentity.h"
#include "core/Log.h"

namespace ge {

namespace {

thread_local LoadBudget* t_current = nullptr;

std::mutex& limitsMutex() {
    static std::mutex mutex;
    return mutex;
}

LoadBudget::Limits& sharedLimits() {
    static LoadBudget::Limits limits;
    return limits;
}

const char* const kKindNames[] = {"nodes",     "armatures", "bones",     "files",        "particles",
                                  "tile cells", "timelines", "key frames", "texture bytes", "object points",
                                  "frame values", "string bytes", "sound bytes", "decoded samples", "drawn area",
                                  "glyph outline work"};
static_assert(sizeof(kKindNames) / sizeof(kKindNames[0]) == static_cast<size_t>(LoadBudget::Kind::Count));

}  // namespace

LoadBudget::LoadBudget(const std::string& what) : _what(what), _limits(limits()) {}

LoadBudget::Scope::Scope(const std::string& what) {
    if (t_current) return;
    _owned = new LoadBudget(what);
    t_current = _owned;
}

LoadBudget::Scope::~Scope() {
    if (!_owned) return;
    t_current = nullptr;
    delete _owned;
}

bool LoadBudget::Scope::exceeded() const { return LoadBudget::exceeded(); }

bool LoadBudget::charge(Kind kind, size_t count) {
    LoadBudget* budget = t_current;
    if (!budget) return true;
    if (budget->_exceeded) return false;
    const size_t index = static_cast<size_t>(kind);
    if (index >= static_cast<size_t>(Kind::Count)) return false;
    const size_t limit = budget->limitOf(kind);
    if (count <= limit && budget->_used[index] <= limit - count) {
        budget->_used[index] += count;
        return true;
    }
    budget->_exceeded = true;
    log("load budget: %s asks for more than %zu %s; the load is refused", budget->_what.c_str(), limit,
        kKindNames[index]);
    return false;
}

size_t LoadBudget::limitOf(Kind kind) const {
    switch (kind) {
        case Kind::Node: return _limits.nodes;
        case Kind::Armature: return _limits.armatures;
        case Kind::Bone: return _limits.bones;
        case Kind::File: return _limits.files;
        case Kind::Particle: return _limits.particles;
        case Kind::TileCell: return _limits.tileCells;
        case Kind::Timeline: return _limits.timelines;
        case Kind::KeyFrame: return _limits.keyFrames;
        case Kind::TextureByte: return _limits.textureBytes;
        case Kind::ObjectPoint: return _limits.objectPoints;
        case Kind::FrameValue: return _limits.frameValues;
        case Kind::StringByte: return _limits.stringBytes;
        case Kind::SoundByte: return _limits.soundBytes;
        case Kind::DecodeSample: return _limits.decodeSamples;
        case Kind::DrawnArea: return _limits.drawnArea;
        case Kind::OutlineWork: return _limits.outlineWork;
        case Kind::Count: break;
    }
    return 0;
}

bool LoadBudget::exceeded() { return t_current && t_current->_exceeded; }

bool LoadBudget::inLoad() { return t_current != nullptr; }

std::string LoadBudget::readKey(const std::string& reader, const std::string& file) {
    return reader + '\n' + fileIdentity(file);
}

bool LoadBudget::findRead(const std::type_info& type, const std::string& key, std::shared_ptr<const void>* value) {
    if (!t_current) return false;
    auto found = t_current->_reads.find({std::type_index(type), key});
    if (found == t_current->_reads.end()) return false;
    *value = found->second;
    return true;
}

void LoadBudget::keepRead(const std::type_info& type, const std::string& key, std::shared_ptr<const void> value) {
    if (t_current) t_current->_reads[{std::type_index(type), key}] = std::move(value);
}

bool LoadBudget::failedBefore(const std::string& reader, const std::string& file) {
    return t_current && t_current->_failures.count(readKey(reader, file)) != 0;
}

void LoadBudget::keepFailure(const std::string& reader, const std::string& file) {
    if (t_current) t_current->_failures.insert(readKey(reader, file));
}

LoadBudget::Limits LoadBudget::limits() {
    std::lock_guard<std::mutex> lock(limitsMutex());
    return sharedLimits();
}

void LoadBudget::setLimits(const Limits& limits) {
    std::lock_guard<std::mutex> lock(limitsMutex());
    sharedLimits() = limits;
}

}  // namespace ge
