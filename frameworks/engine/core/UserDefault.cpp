#include "core/UserDefault.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <algorithm>
#include <cctype>
#include <ctime>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <tinyxml2.h>

#include "core/AtomicFile.h"

#include "core/SharedStore.h"
#include "core/ExactXmlPrinter.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/ScriptEngine.h"

namespace ge {

namespace {

UserDefault* s_userDefault = nullptr;
std::string s_legacyFilePath;

const char* const kRootName = "userDefaults";
// The store's root attribute naming the waiting files it took in.
const char* const kTakenAttribute = "taken";
// The store's root attribute giving, for each writing process, the number
// of the latest of its waiting files the store took in: "<writer>:<n> ...".
const char* const kTakenUpToAttribute = "takenUpTo";
// A waiting change's attribute: the time of the flush that made it. The
// store's entries carry it too: the time of the flush whose value it holds.
const char* const kStampAttribute = "at";
// The store's root attribute naming keys deleted lately, with the time of
// the flush that deleted each: "<stamp>:<key, %-escaped> ...".
const char* const kDeletedAttribute = "deleted";
// How long a deletion is remembered once no waiting file is left: a client
// stopped before it wrote its waiting file may still leave an older value.
constexpr long long kDeletionKeptNanoseconds = 24LL * 3600 * 1000000000;
// A waiting change's attribute: the number of the file of its process it
// was first written to, when a later file carries it on.
const char* const kFromAttribute = "from";

// What a store says it took in of the changes waiting beside it: files by
// name, and every change its writer first wrote to a file numbered up to
// `upTo[writer]`. A process's later files carry on the changes of its
// earlier ones (all of them, or all since it learned the store took that
// one in), so a change first written to file n and found anywhere later was
// in every file of its process from n on: once one of them was taken in,
// so was the change (or a newer value of its key).
struct TakenIn {
    std::set<std::string> files;
    std::map<std::string, uint64_t> upTo;

    bool covers(const std::string& writer, uint64_t origin) const {
        auto found = upTo.find(writer);
        return origin > 0 && found != upTo.end() && origin <= found->second;
    }
};

// For each key, the time of the latest flush the store holds of it: of its
// value, or of its deletion. A change waiting beside the store counts only
// when it was flushed later, so whichever process flushed a key last wins,
// whatever an earlier flush's files still carry on and whenever a stopped
// writer resumes. Stores of earlier versions carry no times: their values
// count as older than every flush.
struct FlushTimes {
    std::map<std::string, std::string> of;
    std::set<std::string> deleted;

    bool isLater(const std::string& key, const std::string& stamp) const {
        auto found = of.find(key);
        return found == of.end() || stamp > found->second;
    }
    void set(const std::string& key, const std::string& stamp, bool deletion) {
        of[key] = stamp;
        if (deletion) {
            deleted.insert(key);
        } else {
            deleted.erase(key);
        }
    }
};

std::string escapeKey(const std::string& key) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : key) {
        if (isalnum(c) || c == '_' || c == '.' || c == '-') {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

bool unescapeKey(const std::string& escaped, std::string* key) {
    key->clear();
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '%') {
            *key += escaped[i];
            continue;
        }
        if (i + 2 >= escaped.size() || !isxdigit(static_cast<unsigned char>(escaped[i + 1])) ||
            !isxdigit(static_cast<unsigned char>(escaped[i + 2]))) {
            return false;
        }
        *key += static_cast<char>(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return true;
}

bool isStamp(const char* text) { return text && strlen(text) == 20 && strspn(text, "0123456789") == 20; }

std::string environment(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

// The platform's cache folder for this client, without a trailing '/'.
std::string cacheFolder() {
    std::string cacheHome = environment("XDG_CACHE_HOME");
    if (cacheHome.empty()) {
        std::string home = environment("HOME");
        cacheHome = home.empty() ? "." : home + "/.cache";
    }
    return cacheHome + "/ge-client";
}

const char* elementNameOf(Value::Type type) {
    switch (type) {
        case Value::Type::BOOLEAN: return "bool";
        case Value::Type::INTEGER: return "int";
        case Value::Type::FLOAT: return "float";
        case Value::Type::DOUBLE: return "double";
        default: return "string";
    }
}

std::string textOf(const Value& value) {
    char buffer[64];
    switch (value.getType()) {
        case Value::Type::BOOLEAN: return value.asBool() ? "true" : "false";
        case Value::Type::INTEGER: return std::to_string(value.asInt64());
        // Enough digits to read the same number back.
        case Value::Type::FLOAT: snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value.asFloat())); return buffer;
        case Value::Type::DOUBLE: snprintf(buffer, sizeof buffer, "%.17g", value.asDouble()); return buffer;
        default: return value.asString();
    }
}

// One stored entry from its element; false when the element is not one.
bool valueOf(const tinyxml2::XMLElement& element, Value* out) {
    const std::string kind = element.Name();
    const char* raw = element.GetText();
    const std::string text = raw ? raw : "";
    char* end = nullptr;
    if (kind == "string") {
        *out = Value(text);
        return true;
    }
    if (kind == "bool") {
        if (text != "true" && text != "false") return false;
        *out = Value(text == "true");
        return true;
    }
    if (text.empty()) return false;
    errno = 0;
    if (kind == "int") {
        const long long number = strtoll(text.c_str(), &end, 10);
        if (*end != '\0' || errno == ERANGE) return false;
        *out = Value(static_cast<int64_t>(number));
        return true;
    }
    if (kind == "float" || kind == "double") {
        double number = strtod(text.c_str(), &end);
        if (*end != '\0') return false;
        *out = kind == "float" ? Value(static_cast<float>(number)) : Value(number);
        return true;
    }
    return false;
}

// Calls `entry` with each element of a store's text and its key (null when
// it has none), in order; false when the text is not a store. `taken` (when
// given) gets what the store says it took in of the waiting files.
bool readEntries(const std::string& text,
                 const std::function<void(const tinyxml2::XMLElement&, const char* key)>& entry,
                 TakenIn* taken = nullptr, FlushTimes* times = nullptr) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const tinyxml2::XMLElement* root = nullptr;
    if (document.Parse(text.c_str(), text.size()) == tinyxml2::XML_SUCCESS) root = document.RootElement();
    if (!root || strcmp(root->Name(), kRootName) != 0) return false;
    if (taken) {
        // Names of our making hold no blanks.
        std::istringstream names(root->Attribute(kTakenAttribute) ? root->Attribute(kTakenAttribute) : "");
        for (std::string name; names >> name;) taken->files.insert(name);
        std::istringstream marks(root->Attribute(kTakenUpToAttribute) ? root->Attribute(kTakenUpToAttribute) : "");
        for (std::string mark; marks >> mark;) {
            const size_t colon = mark.rfind(':');
            if (colon == std::string::npos || colon == 0) continue;
            char* end = nullptr;
            const unsigned long long number = strtoull(mark.c_str() + colon + 1, &end, 10);
            if (*end != '\0' || end == mark.c_str() + colon + 1) continue;
            uint64_t& upTo = taken->upTo[mark.substr(0, colon)];
            upTo = std::max<uint64_t>(upTo, number);
        }
    }
    if (times) {
        std::istringstream deletions(root->Attribute(kDeletedAttribute) ? root->Attribute(kDeletedAttribute) : "");
        for (std::string deletion; deletions >> deletion;) {
            const size_t colon = deletion.find(':');
            std::string key;
            if (colon == std::string::npos || !isStamp(deletion.substr(0, colon).c_str()) ||
                !unescapeKey(deletion.substr(colon + 1), &key)) {
                continue;
            }
            times->set(key, deletion.substr(0, colon), true);
        }
    }
    for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        entry(*e, e->Attribute("key"));
    }
    return true;
}

// The store's entries from its text; false (logged) when it is not a store.
bool parseStore(const std::string& text, const std::string& path, std::map<std::string, Value>* values,
                TakenIn* taken, FlushTimes* times) {
    const bool read = readEntries(
        text,
        [&](const tinyxml2::XMLElement& e, const char* key) {
            Value value;
            if (!key || !valueOf(e, &value)) {
                log("ge: UserDefault: skipped a malformed entry (line %d) of %s", e.GetLineNum(), path.c_str());
                return;
            }
            (*values)[key] = std::move(value);
            if (const char* stamp = e.Attribute(kStampAttribute); times && isStamp(stamp)) {
                times->set(key, stamp, false);
            }
        },
        taken, times);
    return read;
}

// Keeps a store that cannot be read beside it, under the first free name
// "<store>.damaged-<n>", so that writing the store again throws nothing
// away; says so in one line naming both (an empty file holds nothing).
void keepDamagedStoreAside(const std::string& path, const std::string& bytes) {
    if (bytes.empty()) {
        log("ge: UserDefault: the store %s cannot be read (it is empty); starting with no settings", path.c_str());
        return;
    }
    AtomicFileWriter aside(path + ".damaged", 0600);
    aside.write(bytes.data(), bytes.size());
    std::string taken;
    const auto nameOf = [&](unsigned attempt) { return path + ".damaged-" + std::to_string(attempt + 1); };
    if (aside.commitUnderFreeName(nameOf, 100, &taken)) {
        log("ge: UserDefault: the store %s cannot be read (kept aside as %s); starting with no settings", path.c_str(),
            taken.c_str());
    } else {
        log("ge: UserDefault: the store %s cannot be read, nor kept aside (%s); starting with no settings",
            path.c_str(), strerror(errno));
    }
}

// The store's text: its values, and what it took in of the waiting files
// that may still lie beside it or be carried on (attributes readers before
// it ignore).
std::string printStore(const std::map<std::string, Value>& values, const TakenIn& taken, const FlushTimes& times) {
    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration());
    tinyxml2::XMLElement* root = document.NewElement(kRootName);
    document.InsertEndChild(root);
    if (!taken.files.empty()) {
        std::string names;
        for (const std::string& name : taken.files) names += (names.empty() ? "" : " ") + name;
        root->SetAttribute(kTakenAttribute, names.c_str());
    }
    if (!taken.upTo.empty()) {
        std::string marks;
        for (const auto& [writer, number] : taken.upTo) {
            marks += (marks.empty() ? "" : " ") + writer + ":" + std::to_string(number);
        }
        root->SetAttribute(kTakenUpToAttribute, marks.c_str());
    }
    std::string deletions;
    for (const std::string& key : times.deleted) {
        if (values.count(key)) continue;
        deletions += (deletions.empty() ? "" : " ") + times.of.at(key) + ":" + escapeKey(key);
    }
    if (!deletions.empty()) root->SetAttribute(kDeletedAttribute, deletions.c_str());
    for (const auto& [key, value] : values) {
        tinyxml2::XMLElement* e = document.NewElement(elementNameOf(value.getType()));
        e->SetAttribute("key", key.c_str());
        if (auto stamp = times.of.find(key); stamp != times.of.end()) e->SetAttribute(kStampAttribute, stamp->second.c_str());
        e->SetText(textOf(value).c_str());
        root->InsertEndChild(e);
    }
    return printXmlExactly(document);
}

// --- changes waiting beside the store -------------------------------------------
//
// A write that finds the store locked by another process (one stopped in
// its write by a debugger or a terminal's Ctrl-Z holds it as long as it is
// stopped) does not wait for it: its changes go to a file beside the store,
// in the folder "<store>.pending", each change stamped with the time of its
// flush. A process keeps one such file: each busy flush writes the changes
// its file still holds and its own as a new file that supersedes it (the
// superseded files go a few at a time), whatever another process holds:
// a client stopped inside its write holds the folder's lock as well as the
// store's. The next write of the store by any process takes every file in,
// the latest flush of each key winning, before its own changes, records in
// the store what it took in (the files by name, and for each process the
// number of its latest file taken) and then removes them. Readers and
// writers skip a file the store names, and a change carried on from a file
// numbered up to what the store took of its process: a write that read a
// file before its process replaced it, or killed before the removals,
// leaves nothing to apply over newer values. Files are named
// "<stamp>-<writer>-<n>.xml": the flush's time, the process ("<pid>.<its
// start>", so that a later process with the same id is another writer)
// and the file's number among that process's files. Taking files in holds
// the folder's lock (only tried), so two writes never take files in at once.

// Marks a deletion in a file of changes (the store itself holds values only).
const char* const kDeletedName = "deleted";

using WaitingChange = UserDefault::WaitingChange;
using WaitingChanges = UserDefault::WaitingChanges;

std::string pendingFolderOf(const std::string& storePath) { return storePath + ".pending"; }

// A waiting file's writer and number, from its name; `numbered` only for
// names this version makes (earlier versions named the writer by its
// process id alone, which a later process may have again).
struct WaitingName {
    std::string writer;
    uint64_t number = 0;
    bool numbered = false;
};

WaitingName parseWaitingName(const std::string& name) {
    WaitingName parsed;
    const size_t first = name.find('-');
    const size_t last = name.rfind('-');
    if (first == std::string::npos || last <= first + 1) return parsed;
    parsed.writer = name.substr(first + 1, last - first - 1);
    char* end = nullptr;
    errno = 0;
    const unsigned long long number = strtoull(name.c_str() + last + 1, &end, 10);
    parsed.number = number;
    parsed.numbered = parsed.writer.find('.') != std::string::npos && end != name.c_str() + last + 1 &&
                      strcmp(end, ".xml") == 0 && errno == 0 && number > 0;
    return parsed;
}

// The files of changes waiting in `folder`, in name order (their names start
// with the flush's time, zero-padded).
std::vector<std::string> pendingFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* entries = ::opendir(folder.c_str());
    if (!entries) return names;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        const bool ours = !name.empty() && isdigit(static_cast<unsigned char>(name[0])) && name.size() > 4 &&
                          name.compare(name.size() - 4, 4, ".xml") == 0;
        if (ours) names.push_back(name);
    }
    ::closedir(entries);
    std::sort(names.begin(), names.end());
    return names;
}

// A file of changes: the store's form, each entry stamped, with deletions
// as <deleted key="..." at="..."/>; a change carried on from an earlier
// file says which (from="<n>").
std::string printWaiting(const WaitingChanges& changes) {
    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration());
    tinyxml2::XMLElement* root = document.NewElement(kRootName);
    document.InsertEndChild(root);
    for (const auto& [key, change] : changes) {
        tinyxml2::XMLElement* e =
            document.NewElement(change.value ? elementNameOf(change.value->getType()) : kDeletedName);
        e->SetAttribute("key", key.c_str());
        e->SetAttribute(kStampAttribute, change.stamp.c_str());
        if (change.origin > 0) e->SetAttribute(kFromAttribute, std::to_string(change.origin).c_str());
        if (change.value) e->SetText(textOf(*change.value).c_str());
        root->InsertEndChild(e);
    }
    return printXmlExactly(document);
}

// Adds a file of changes to `into`, keeping each key's latest flush (of two
// flushed at once, the later file's) and leaving out what `taken` says the
// store took in; false (logged) when it is not one. Entries without a stamp
// (files of earlier versions) take the file name's.
bool readWaitingFile(const std::string& text, const std::string& name, const std::string& path,
                     const TakenIn& taken, WaitingChanges* into) {
    const std::string fileStamp = name.substr(0, name.find('-'));
    const WaitingName file = parseWaitingName(name);
    const bool read = readEntries(text, [&](const tinyxml2::XMLElement& e, const char* key) {
        if (!key) return;
        const char* stamped = e.Attribute(kStampAttribute);
        const bool wellStamped = isStamp(stamped);
        uint64_t origin = file.numbered ? file.number : 0;
        if (const char* from = e.Attribute(kFromAttribute); from && file.numbered) {
            char* end = nullptr;
            const unsigned long long number = strtoull(from, &end, 10);
            // A change is carried on only to later files.
            if (*end != '\0' || end == from || number == 0 || number > file.number) return;
            origin = number;
        }
        if (taken.covers(file.writer, origin)) return;
        WaitingChange change{wellStamped ? stamped : fileStamp, std::nullopt, origin};
        Value value;
        if (valueOf(e, &value)) {
            change.value = std::move(value);
        } else if (strcmp(e.Name(), kDeletedName) != 0) {
            return;
        }
        auto found = into->find(key);
        // Stamps are zero-padded decimals of one width: they compare as text.
        if (found != into->end() && found->second.stamp > change.stamp) return;
        (*into)[key] = std::move(change);
    });
    if (!read) log("ge: UserDefault: the changes %s cannot be read; left out", path.c_str());
    return read;
}

// The files of changes waiting in `folder`, as (name, text) in name order;
// false (errno set) when the folder or a file in it cannot be read, with
// the others read (a file removed meanwhile is left out).
bool readWaitingTexts(const std::string& folder, std::vector<std::pair<std::string, std::string>>* texts) {
    DIR* probe = ::opendir(folder.c_str());
    if (!probe) return errno == ENOENT;
    ::closedir(probe);
    int failure = 0;
    for (const std::string& name : pendingFiles(folder)) {
        std::optional<std::string> text = readStoreFile(folder + "/" + name);
        if (text) {
            texts->emplace_back(name, std::move(*text));
        } else if (errno != ENOENT) {
            failure = errno;
        }
    }
    errno = failure;
    return failure == 0;
}

// Adds the changes of `texts` that the store did not take in to `into` (a
// damaged file is logged and adds nothing).
void collectWaiting(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& texts,
                    const TakenIn& taken, WaitingChanges* into) {
    for (const auto& [name, text] : texts) {
        if (!taken.files.count(name)) readWaitingFile(text, name, folder + "/" + name, taken, into);
    }
}

// Applies the changes flushed later than what the store holds of their keys.
void applyWaiting(const WaitingChanges& changes, std::map<std::string, Value>* values, FlushTimes* times) {
    for (const auto& [key, change] : changes) {
        if (!times->isLater(key, change.stamp)) continue;
        times->set(key, change.stamp, !change.value);
        if (change.value) {
            (*values)[key] = *change.value;
        } else {
            values->erase(key);
        }
    }
}

// Drops the deletions flushed more than a day before `now` once no waiting
// file is left but those this write takes in: no older value of their keys
// can come back then.
void forgetOldDeletions(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& texts,
                        const std::string& now, FlushTimes* times) {
    const long long cutoff = std::atoll(now.c_str()) - kDeletionKeptNanoseconds;
    const auto isOld = [&](const std::string& key) {
        auto found = times->of.find(key);
        return found == times->of.end() || std::atoll(found->second.c_str()) < cutoff;
    };
    if (std::none_of(times->deleted.begin(), times->deleted.end(), isOld)) return;  // the folder is not listed
    std::set<std::string> takenNow;
    for (const auto& text : texts) takenNow.insert(text.first);
    for (const std::string& name : pendingFiles(folder)) {
        if (!takenNow.count(name)) return;
    }
    for (auto it = times->deleted.begin(); it != times->deleted.end();) {
        if (isOld(*it)) {
            times->of.erase(*it);
            it = times->deleted.erase(it);
        } else {
            ++it;
        }
    }
}

// Realtime nanoseconds, zero-padded: names and stamps that sort as the
// writes came.
std::string timeStampName() {
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    char text[32];
    snprintf(text, sizeof text, "%020lld",
             static_cast<long long>(now.tv_sec) * 1000000000LL + static_cast<long long>(now.tv_nsec));
    return text;
}

// This process as the writer of waiting files: its id and its start, so
// that a later process given the same id is another writer (a forked child
// too).
const std::string& thisWriter() {
    static pid_t s_process = 0;
    static std::string s_writer;
    if (s_process != ::getpid()) {
        s_process = ::getpid();
        s_writer = std::to_string(s_process) + "." + timeStampName();
    }
    return s_writer;
}

// Whether the writer of that id has surely ended (its process id is not in
// use): nothing of it can be carried on any more.
bool writerEnded(const std::string& writer) {
    char* end = nullptr;
    const long process = strtol(writer.c_str(), &end, 10);
    if (end == writer.c_str() || *end != '.' || process <= 0) return false;
    return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    if (!s_userDefault) {
        s_legacyFilePath = cacheFolder() + "/" + LEGACY_FILE_NAME;
        FileUtils* files = FileUtils::getInstance();
        std::string storePath = files ? files->getWritablePath() + STORE_FILE_NAME : std::string();
        s_userDefault = new UserDefault(std::move(storePath));
    }
    return s_userDefault;
}

void UserDefault::destroyInstance() {
    // Not reference counted: a script's value of it is emptied (core/ScriptEngine.h).
    ScriptEngineManager::uncountedObjectEnded(s_userDefault);
    delete s_userDefault;
    s_userDefault = nullptr;
}

const std::string& UserDefault::getXMLFilePath() { return s_legacyFilePath; }

bool UserDefault::isXMLFileExist() {
    if (s_legacyFilePath.empty()) return false;
    FILE* fp = fopen(s_legacyFilePath.c_str(), "r");
    if (!fp) return false;
    fclose(fp);
    return true;
}

UserDefault::UserDefault(std::string storePath) : _storePath(std::move(storePath)) { load(); }

UserDefault::~UserDefault() {
    if (_changes.empty()) return;
    // The last write of the process: nothing comes after it to retry.
    switch (write()) {
        case Written::Store:
            break;
        case Written::Pending:
            log("ge: UserDefault: could not write %s at exit: another process holds it; the changes wait in %s "
                "for the next write of the store",
                _storePath.c_str(), pendingFolderOf(_storePath).c_str());
            break;
        case Written::Failed:
            log("ge: UserDefault: could not write %s at exit: the settings changed since the last write are lost",
                _storePath.c_str());
            break;
    }
}

void UserDefault::load() {
    if (_storePath.empty()) {
        log("ge: UserDefault: no writable folder; settings are kept in memory only");
        return;
    }
    TakenIn taken;
    FlushTimes times;
    struct stat st;
    if (::stat(_storePath.c_str(), &st) == 0) {  // else nothing stored yet, but maybe changes waiting
        std::ifstream in(_storePath, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!parseStore(text, _storePath, &_values, &taken, &times)) {
            keepDamagedStoreAside(_storePath, text);
            _damagedStore = text;
        }
    }
    // Then what writes that found the store busy left beside it, but for
    // the files the store took in already: read after the store, so a write
    // taking them in meanwhile leaves an older view, never one with older
    // values over newer ones.
    const std::string pendingFolder = pendingFolderOf(_storePath);
    std::vector<std::pair<std::string, std::string>> texts;
    readWaitingTexts(pendingFolder, &texts);  // what cannot be read is left out
    WaitingChanges waiting;
    collectWaiting(pendingFolder, texts, taken, &waiting);
    applyWaiting(waiting, &_values, &times);
}

bool UserDefault::flush() { return write() != Written::Failed; }

UserDefault::Written UserDefault::write() {
    if (!_legacyUnremoved.empty()) removeLegacyEntries(std::set<std::string>(_legacyUnremoved));
    if (_changes.empty()) return Written::Store;
    if (_storePath.empty()) return Written::Failed;
    // Taken before the lock is tried: the order of this write among others.
    const std::string stamp = timeStampName();
    const std::string pendingFolder = pendingFolderOf(_storePath);
    // No other write takes waiting files in while this one does (without a
    // folder there are none); only tried, like the store's lock. A busy
    // flush of another process may replace its file meanwhile: what this
    // write reads of it, the store records as taken in.
    StoreLock waitingLock(pendingFolder + "/", /*waitSeconds=*/0);
    const int waitingError = waitingLock.held() ? 0 : errno;
    // Another process may have written the store since this one read it:
    // its keys are kept, then what writes that found the store busy left
    // beside it is taken in, the latest flush of each key winning, and this
    // process's own changes go last. The lock is only tried: a holder
    // stopped in its write must not stall this process's frames.
    std::map<std::string, Value> merged;
    bool written = false;
    int error = waitingError;
    if (waitingLock.held() || waitingError == ENOENT) {
        // Read first, whole: a file that cannot be read now fails the write
        // rather than stay beside a store that holds newer values.
        std::vector<std::pair<std::string, std::string>> texts;
        if (!readWaitingTexts(pendingFolder, &texts)) {
            error = errno;
        } else {
            written = rewriteSharedStore(
                _storePath,
                [&](const std::optional<std::string>& current) {
                    merged.clear();
                    TakenIn takenBefore;
                    FlushTimes times;
                    if (current && !parseStore(*current, _storePath, &merged, &takenBefore, &times) &&
                        *current != _damagedStore) {
                        keepDamagedStoreAside(_storePath, *current);  // damaged since it was read
                        _damagedStore = *current;
                    }
                    WaitingChanges waiting;
                    collectWaiting(pendingFolder, texts, takenBefore, &waiting);
                    applyWaiting(waiting, &merged, &times);
                    for (const auto& [key, change] : _changes) {
                        // A flush of another process that began later (this
                        // one was stopped before it took the lock) wins.
                        if (auto held = times.of.find(key); held != times.of.end() && held->second > stamp) continue;
                        times.set(key, stamp, !change);
                        if (change) {
                            merged[key] = *change;
                        } else {
                            merged.erase(key);
                        }
                    }
                    MergedStore result;
                    if (!current && merged.empty() && texts.empty()) return result;  // nothing stored, nothing to store
                    // The store names the files it took in (and those it
                    // names already) until they are gone, and keeps for each
                    // other process the number of its latest file taken in
                    // while that process may carry changes of it on to
                    // later files. This process's own files are all taken
                    // in now and it carries nothing on; a process that ended
                    // carries nothing either.
                    TakenIn takenNow;
                    takenNow.upTo = takenBefore.upTo;
                    for (const auto& text : texts) {
                        takenNow.files.insert(text.first);
                        result.takenIn.push_back(pendingFolder + "/" + text.first);
                        const WaitingName file = parseWaitingName(text.first);
                        if (file.numbered) {
                            uint64_t& upTo = takenNow.upTo[file.writer];
                            upTo = std::max(upTo, file.number);
                        }
                    }
                    takenNow.upTo.erase(thisWriter());
                    for (auto it = takenNow.upTo.begin(); it != takenNow.upTo.end();) {
                        it = writerEnded(it->first) ? takenNow.upTo.erase(it) : std::next(it);
                    }
                    forgetOldDeletions(pendingFolder, texts, stamp, &times);
                    result.edit = MergedStore::Edit::Write;
                    result.bytes = printStore(merged, takenNow, times);
                    return result;
                },
                0600, /*waitSeconds=*/0);
            error = errno;
        }
    }
    Written outcome = Written::Store;
    if (written) {
        _values = std::move(merged);
        _storeBusyLogged = false;
        _waitingFile.clear();  // taken in with the rest
        _waiting.clear();
        _supersededFiles.clear();
    } else if (error == EBUSY && writePending(pendingFolder, stamp)) {
        outcome = Written::Pending;
    } else {
        log("ge: UserDefault: cannot write %s: %s", _storePath.c_str(), strerror(error));
        return Written::Failed;
    }
    std::set<std::string> keys;
    for (const auto& change : _changes) keys.insert(change.first);
    _changes.clear();
    // Only now that the store (or the changes beside it, which every reader
    // and writer applies) holds these keys may their legacy entries go.
    removeLegacyEntries(keys);
    return outcome;
}

void UserDefault::dropWaitingTakenIn(const std::string& folder) {
    if (_waitingFile.empty()) {
        _waiting.clear();
        return;
    }
    // Only a write that took it in removes a process's latest file.
    if (::access((folder + "/" + _waitingFile).c_str(), F_OK) != 0) {
        if (errno == ENOENT) _waiting.clear();
        return;
    }
    const std::optional<std::string> store = readStoreFile(_storePath);
    if (!store) return;
    TakenIn taken;
    if (!readEntries(*store, [](const tinyxml2::XMLElement&, const char*) {}, &taken)) return;
    if (taken.files.count(_waitingFile)) {
        _waiting.clear();
        return;
    }
    const std::string writer = parseWaitingName(_waitingFile).writer;
    for (auto it = _waiting.begin(); it != _waiting.end();) {
        it = taken.covers(writer, it->second.origin) ? _waiting.erase(it) : std::next(it);
    }
}

bool UserDefault::writePending(const std::string& folder, const std::string& stamp) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        log("ge: UserDefault: cannot make %s: %s", folder.c_str(), strerror(errno));
        return false;
    }
    // The new file holds what this process's file holds that the store did
    // not take in (all of it when that cannot be told: readers skip what it
    // took in), with the changes since the last write, so the file it
    // supersedes may go. This needs no lock: a write that read the old
    // file before it goes names it in the store, and the changes carried on
    // from it are known by their first file's number. Superseded files go
    // a few at a time: freeing a file costs a flush as much as writing one,
    // and a file that stays holds nothing its successor does not.
    dropWaitingTakenIn(folder);
    WaitingChanges next = _waiting;
    for (const auto& [key, change] : _changes) next[key] = WaitingChange{stamp, change, 0};
    const std::string bytes = printWaiting(next);
    AtomicFileWriter writer(folder + "/changes.xml", 0600);
    writer.write(bytes.data(), bytes.size());
    static uint64_t s_written = 0;
    std::string path;
    const auto nameOf = [&](unsigned) {
        return folder + "/" + stamp + "-" + thisWriter() + "-" + std::to_string(++s_written) + ".xml";
    };
    if (!writer.commitUnderFreeName(nameOf, 4, &path)) {
        log("ge: UserDefault: cannot write %s: %s", folder.c_str(), strerror(errno));
        return false;
    }
    if (!_waitingFile.empty()) _supersededFiles.push_back(_waitingFile);
    if (_supersededFiles.size() >= kSupersededFilesKept) {
        for (const std::string& name : _supersededFiles) ::unlink((folder + "/" + name).c_str());
        _supersededFiles.clear();
    }
    _waitingFile = path.substr(path.rfind('/') + 1);
    // The changes written first to this file are known by its number.
    const uint64_t number = parseWaitingName(_waitingFile).number;
    for (auto& [key, change] : next) {
        if (change.origin == 0) change.origin = number;
    }
    _waiting = std::move(next);
    if (!_storeBusyLogged) {
        _storeBusyLogged = true;
        log("ge: UserDefault: %s is being written by another process; changes wait in %s for the next write",
            _storePath.c_str(), folder.c_str());
    }
    return true;
}

const Value* UserDefault::find(const char* key) const {
    if (!key) return nullptr;
    auto it = _values.find(key);
    return it == _values.end() ? nullptr : &it->second;
}

void UserDefault::store(const char* key, Value value) {
    if (!key) return;
    _values[key] = value;
    _changes[key] = std::move(value);
}

// --- legacy file ---------------------------------------------------------------

namespace {

// The parsed legacy file, or false when there is nothing to look in. A file
// whose root has no entries left is deleted.
bool loadLegacyDocument(const std::string& path, tinyxml2::XMLDocument* document) {
    if (path.empty() || !UserDefault::isXMLFileExist()) return false;
    FileUtils* files = FileUtils::getInstance();
    std::string text = files ? files->getStringFromFile(path) : std::string();
    if (text.empty()) {
        log("can not read xml file");
        return false;
    }
    document->Parse(text.c_str(), text.size());
    const tinyxml2::XMLElement* root = document->RootElement();
    if (document->Error() || !root) {
        log("read root node error");
        return false;
    }
    if (!root->FirstChildElement()) {
        ::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace

void UserDefault::loadLegacyEntries() {
    _legacyLoaded = true;
    _legacyEntries.clear();
    _legacyStamp = fileChangeStamp(s_legacyFilePath);
    if (_legacyStamp.empty()) return;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!loadLegacyDocument(s_legacyFilePath, &document)) return;
    for (const tinyxml2::XMLElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
        // The first entry of a name is the one a look-up finds.
        const tinyxml2::XMLNode* child = e->FirstChild();
        std::optional<std::string> text;
        if (child) text = child->Value() ? child->Value() : "";
        _legacyEntries.emplace(e->Name(), std::move(text));
    }
}

bool UserDefault::hasLegacyEntry(const std::string& key) {
    if (!_legacyLoaded) loadLegacyEntries();
    return _legacyEntries.count(key) > 0;
}

bool UserDefault::legacyText(const char* key, std::string* text) {
    if (!key) return false;
    const std::string name(key);
    const bool changedHere = _changes.count(name) > 0 || _legacyUnremoved.count(name) > 0;
    if (changedHere || _values.count(name)) {
        // The store answers for the key. A legacy entry left beside a key
        // the store file holds (a run ended between the two writes) is stale.
        if (!changedHere && hasLegacyEntry(name)) removeLegacyEntries({name});
        return false;
    }
    if (!hasLegacyEntry(name)) return false;
    // The file is read once; another process may have moved the entry since.
    if (fileChangeStamp(s_legacyFilePath) != _legacyStamp) loadLegacyEntries();
    auto it = _legacyEntries.find(name);
    if (it == _legacyEntries.end()) return false;
    if (!it->second) {
        removeLegacyEntries({name});  // an entry without a value: nothing to move
        return false;
    }
    *text = *it->second;
    return true;
}

void UserDefault::removeLegacyEntries(const std::set<std::string>& keys) {
    std::set<std::string> present;
    for (const std::string& key : keys) {
        if (hasLegacyEntry(key)) present.insert(key);
    }
    if (present.empty()) return;
    // Under the store lock, from the file as it is now: another process may
    // have removed other entries since this one read it.
    const bool written = rewriteSharedStore(s_legacyFilePath, [&](const std::optional<std::string>& current) {
        MergedStore result;
        if (!current) return result;
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        document.Parse(current->c_str(), current->size());
        tinyxml2::XMLElement* root = document.RootElement();
        if (document.Error() || !root) return result;
        bool changed = false;
        for (const std::string& key : present) {
            while (tinyxml2::XMLElement* element = root->FirstChildElement(key.c_str())) {
                root->DeleteChild(element);
                changed = true;
            }
        }
        if (!root->FirstChildElement()) {
            result.edit = MergedStore::Edit::Remove;
        } else if (changed) {
            result.edit = MergedStore::Edit::Write;
            result.bytes = printXmlExactly(document);
        }
        return result;
    }, 0600, /*waitSeconds=*/0);
    // A busy legacy file is tried again by the next write; until then the
    // store answers for these keys.
    for (const std::string& key : present) {
        if (written) {
            _legacyUnremoved.erase(key);
        } else {
            _legacyUnremoved.insert(key);
        }
    }
    if (!written && errno != EBUSY) log("ge: UserDefault: cannot write %s: %s", s_legacyFilePath.c_str(), strerror(errno));
    loadLegacyEntries();
}

// --- getters and setters -------------------------------------------------------

bool UserDefault::getBoolForKey(const char* key) { return getBoolForKey(key, false); }

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    std::string text;
    if (legacyText(key, &text)) {
        bool value = text == "true";
        setBoolForKey(key, value);
        flush();
        return value;
    }
    const Value* value = find(key);
    return value ? value->asBool() : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key) { return getIntegerForKey(key, 0); }

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    std::string text;
    if (legacyText(key, &text)) {
        // Kept whole in the store; the caller gets it as an int.
        const Value value(static_cast<int64_t>(strtoll(text.c_str(), nullptr, 10)));
        store(key, value);
        flush();
        return value.asInt();
    }
    const Value* value = find(key);
    return value ? value->asInt() : defaultValue;
}

float UserDefault::getFloatForKey(const char* key) { return getFloatForKey(key, 0.0f); }

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    std::string text;
    if (legacyText(key, &text)) {
        float value = static_cast<float>(atof(text.c_str()));
        setFloatForKey(key, value);
        flush();
        return value;
    }
    const Value* value = find(key);
    return value ? value->asFloat() : defaultValue;
}

double UserDefault::getDoubleForKey(const char* key) { return getDoubleForKey(key, 0.0); }

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    std::string text;
    if (legacyText(key, &text)) {
        double value = atof(text.c_str());
        setDoubleForKey(key, value);
        flush();
        return value;
    }
    const Value* value = find(key);
    return value ? value->asDouble() : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key) { return getStringForKey(key, std::string()); }

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    std::string text;
    if (legacyText(key, &text)) {
        setStringForKey(key, text);
        flush();
        return text;
    }
    const Value* value = find(key);
    return value && value->getType() == Value::Type::STRING ? value->asString() : defaultValue;
}

Value UserDefault::getValueForKey(const char* key) {
    std::string text;
    if (legacyText(key, &text)) {
        setStringForKey(key, text);
        flush();
        return Value(text);
    }
    const Value* value = find(key);
    return value ? *value : Value();
}

void UserDefault::deleteValueForKey(const char* key) {
    if (!key) return;
    const bool held = _values.erase(key) > 0;
    const bool changedHere = _changes.count(key) > 0;
    // Recorded even when this process holds no value for it: another
    // process may have stored one since, and the next write removes it.
    _changes[key] = std::nullopt;
    // Its legacy entry goes once the store is written without it; when no
    // store file held a value for it, at once.
    if (!held && !changedHere) removeLegacyEntries({key});
}

void UserDefault::setBoolForKey(const char* key, bool value) { store(key, Value(value)); }
void UserDefault::setIntegerForKey(const char* key, int value) { store(key, Value(value)); }
void UserDefault::setInteger64ForKey(const char* key, int64_t value) { store(key, Value(value)); }
void UserDefault::setFloatForKey(const char* key, float value) { store(key, Value(value)); }
void UserDefault::setDoubleForKey(const char* key, double value) { store(key, Value(value)); }
void UserDefault::setStringForKey(const char* key, const std::string& value) { store(key, Value(value)); }

}  // namespace ge
