#include "core/LoadBudget.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "core/FileIdentity.h"
#include "core/Log.h"

namespace ge {

namespace {

thread_local LoadBudget* t_current = nullptr;
// The scopes open on this thread (each names the one open before it), and
// the lines that said why a load or a file was refused: the reasons (a
// refusal, a limit passed), and those with the file reader's lines for files
// it could not read. A scope compares the counts with those at its opening.
thread_local const LoadBudget::Scope* t_innermost = nullptr;
thread_local size_t t_reasonLines = 0;
thread_local size_t t_refusalLines = 0;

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

LoadBudget::Scope::Scope(const std::string& what)
    : _what(what), _outer(t_innermost), _reasonsAtOpen(t_reasonLines), _linesAtOpen(t_refusalLines) {
    t_innermost = this;
    if (t_current) return;
    _owned = new LoadBudget(what);
    t_current = _owned;
}

LoadBudget::Scope::~Scope() {
    t_innermost = _outer;
    if (!_owned) return;
    t_current = nullptr;
    delete _owned;
}

bool LoadBudget::Scope::exceeded() const { return LoadBudget::exceeded(); }

void LoadBudget::Scope::failed(const char* reason) const {
    if (t_refusalLines != _linesAtOpen) return;
    ++t_reasonLines;
    ++t_refusalLines;
    log("%s: %s", _what.c_str(), reason);
}

void LoadBudget::noteRefusalLine() { ++t_refusalLines; }

void LoadBudget::refuse(const char* format, ...) {
    const Scope* scope = t_innermost;
    if (scope && (t_reasonLines != scope->_reasonsAtOpen || exceeded())) return;
    char reason[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(reason, sizeof(reason), format, args);
    va_end(args);
    ++t_reasonLines;
    ++t_refusalLines;
    if (scope) {
        log("%s: %s", scope->_what.c_str(), reason);
    } else {
        log("%s", reason);
    }
}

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
    ++t_reasonLines;
    ++t_refusalLines;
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
