#include "core/LoadBudget.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/FileIdentity.h"
#include "core/Log.h"

namespace ge {

namespace {

thread_local LoadBudget* t_current = nullptr;
// The scopes open on this thread (each names the one open before it), and
// the lines that said why a load or a file was refused (a refusal, a limit
// passed, the file reader's line for a file it could not read): a scope's
// failed compares the count with the one at its opening.
thread_local const LoadBudget::Scope* t_innermost = nullptr;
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

// A reason is one line however a reader built it: a reader that quotes its
// file (a parser's error position, a name read from the file) may bring
// line ends and other control bytes along, each run of which becomes one
// space.
std::string reasonOnOneLine(const char* text) {
    std::string line;
    bool gap = false;
    for (const char* c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == 0x7F) {
            gap = true;
            continue;
        }
        if (gap && !line.empty()) line += ' ';
        gap = false;
        line += *c;
    }
    return line;
}

}  // namespace

LoadBudget::LoadBudget(const std::string& what) : _what(what), _limits(limits()) {}

LoadBudget::Scope::Scope(const std::string& what, Names names)
    : _what(what), _content(names == Names::Content || what.empty()), _outer(t_innermost),
      _linesAtOpen(t_refusalLines) {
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

const LoadBudget::Scope* LoadBudget::Scope::file() const {
    const Scope* file = this;
    while (file->_content && file->_outer) file = file->_outer;
    return file;
}

// Identities are compared only as a refusal is said: opening a scope costs
// no look-up.
const LoadBudget::Scope* LoadBudget::Scope::document() const {
    const Scope* document = file();
    std::string identity;
    for (const Scope* outer = document->_outer; outer && !outer->_content; outer = outer->_outer) {
        if (outer->_what != document->_what) {
            if (identity.empty()) identity = fileIdentity(document->_what);
            if (fileIdentity(outer->_what) != identity) break;
        }
        document = outer;
    }
    return document;
}

void LoadBudget::Scope::say(const char* text) const {
    const Scope* document = this->document();
    ++document->_reasons;
    ++t_refusalLines;
    const std::string& file = this->file()->_what;
    const std::string reason = reasonOnOneLine(text);
    // A file another document names is named with that document.
    if (const Scope* namer = document->_outer) {
        log("%s (named by %s): %s", file.c_str(), namer->file()->_what.c_str(), reason.c_str());
    } else if (file.empty()) {
        log("%s", reason.c_str());
    } else {
        log("%s: %s", file.c_str(), reason.c_str());
    }
}

void LoadBudget::Scope::failed(const char* reason) const {
    if (t_refusalLines != _linesAtOpen || document()->_reasons != 0) return;
    say(reason);
}

std::string LoadBudget::unreadFile(const std::string& file) {
    ++t_refusalLines;
    if (!t_innermost || file.empty()) return std::string();
    const Scope* scope = t_innermost->file();
    if (scope->_content) return scope->_what;
    if (scope->_what != file && fileIdentity(scope->_what) != fileIdentity(file)) return scope->_what;
    const Scope* document = scope->document();
    ++document->_reasons;
    return document->_outer ? document->_outer->file()->_what : std::string();
}

void LoadBudget::refuse(const char* format, ...) {
    const Scope* scope = t_innermost;
    if (exceeded()) return;
    if (scope && scope->document()->_reasons != 0) return;
    char reason[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(reason, sizeof(reason), format, args);
    va_end(args);
    if (scope) {
        scope->say(reason);
        return;
    }
    ++t_refusalLines;
    log("%s", reasonOnOneLine(reason).c_str());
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
