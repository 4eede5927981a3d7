#pragma once
// The work one load of content may ask for. A small file can ask for a great
// deal: child lists shared by many parents, node files embedding the next one
// twice, armatures nesting armatures, one entry naming a particle system of a
// million particles, a whole tile map or an action of thousands of key
// frames. Every reader of content opens a LoadBudget::Scope where a load
// starts, and what a load builds is charged where it is built, whichever
// reader asked for it: nodes and widgets, armatures, bones (by the readers),
// files (FileUtils, at every read), particles (a system's maximum, when it is
// made or grown), tile cells (each layer's declared size, before its data is
// decoded), timelines and key frames (read or cloned), texture bytes (an
// image's declared pixels before it is decoded, and what an upload takes
// beyond them, both in the format the texture is made in), the samples the
// image decoders visit (a progressive JPEG walks its picture once per scan;
// a wrapped image's inflated bytes, as its wrapper declares them),
// the points of map objects (as each entry reads them), the numbers key
// frames copy (frames times a deform's size), the bytes of content text
// copied for each entry that names it, the PCM of sounds decoded whole (as
// each file's header declares it), the area map layers' tiles draw (each
// layer's tiles times its tile image's area, before the tiles are made, and
// what the other drawers content sizes fill), the rasteriser's work for the
// glyphs a text draws (before each is drawn), and what key frames name (a
// texture key frame's image, a sequence's sounds), resolved as they are read
// so that playing them loads nothing. The
// outermost scope on a thread holds the one budget that every load nested in
// it shares. The first charge past a limit logs one line naming the load, and
// from then on every charge of that load fails, so the readers stop at once
// and the load gives nothing. The limits sit far above what real content asks
// for.
//
// The budget also keeps what the load read and parsed (readOnce): within one
// load a file many entries name is read and parsed once; what each entry
// builds from it is charged again. It keeps the load's failures beside its
// successes (failedBefore, keepFailure): a file a reader failed on (an image
// that does not decode once unwrapped, a sound that does not read) is refused
// at once when the same load names it again, with no work done twice.
//
// A load that refuses its file says so in one line naming the file and what
// is wrong, the same for every reader: "<file>: <reason>", or "<file> (named
// by <document>): <reason>" for a file another file of the load names (a
// map's sheet, a node file's nested file, a font's page picture). A reader
// that finds damage calls refuse (the line names the file of the innermost
// file scope open, and the file of the scope around that one's document),
// the file reader says which file it could not read through unreadFile, and
// an entry point that hands back nothing calls its scope's failed, which
// speaks only when no line since the scope opened said why (a refusal, a
// limit passed, the file reader's line). So every refusal gives one line,
// however deep the reader that found the damage and whether or not it gave
// a reason.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <utility>

namespace ge {

class LoadBudget {
public:
    enum class Kind { Node, Armature, Bone, File, Particle, TileCell, Timeline, KeyFrame, TextureByte, ObjectPoint, FrameValue, StringByte, SoundByte, DecodeSample, DrawnArea, OutlineWork, Count };

    struct Limits {
        size_t nodes = 100000;                    // nodes and widgets
        size_t armatures = 2000;
        size_t bones = 100000;
        size_t files = 4096;                      // files read by a load, the first one included
        size_t particles = size_t(1) << 20;       // the maxima of the systems made
        size_t tileCells = size_t(1) << 22;       // declared cells of the map layers read
        size_t timelines = 100000;                // timelines read or cloned
        size_t keyFrames = size_t(1) << 20;       // key frames read or cloned
        size_t textureBytes = size_t(512) << 20;  // bytes of the textures made
        size_t objectPoints = size_t(1) << 20;    // points of the map objects' polygons and polylines
        size_t frameValues = size_t(1) << 24;     // numbers key frames copy beyond their own (a mesh's deform vertices)
        size_t stringBytes = size_t(64) << 20;    // content text copied per entry (names, replayed sheets)
        size_t soundBytes = size_t(256) << 20;    // PCM of the sounds decoded whole (preloads and effects)
        // Samples the image decoders visit: an image's decoded bytes once, and
        // for a JPEG every coefficient of every block each of its scans walks.
        size_t decodeSamples = size_t(1) << 31;
        // Square pixels the drawers content sizes fill each frame (core/DrawnArea.h:
        // map layers, particle systems, 3D models, the sprites and labels of
        // loaded trees), each piece at most the
        // screen; a real scene fills the screen a few times.
        size_t drawnArea = size_t(1) << 28;
        // What FreeType's rasteriser does for the glyphs drawn (each row's
        // cell visits times the cells its list may hold, text/FontFreeType.cpp).
        size_t outlineWork = size_t(1) << 28;
    };

    // What a scope's name is: a file's name, or words for content that is
    // no file (a map's text handed in, an armature by its name). Content
    // nested in a file's scope is that file's: its refusals name the file.
    enum class Names { File, Content };

    // Opens a load named by `what` (a file name, or words for content) on
    // this thread; nested scopes share the outermost one's budget.
    class Scope {
    public:
        explicit Scope(const std::string& what, Names names = Names::File);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // Whether the load (the whole one this scope is part of) went past a limit.
        bool exceeded() const;
        bool outermost() const { return _owned != nullptr; }
        // The entry point that opened this scope hands back nothing: unless a
        // line since the scope opened said why, logs "<what>: `reason`".
        void failed(const char* reason) const;

    private:
        friend class LoadBudget;
        // The innermost file scope at or around this one (content nested in
        // a file is the file's), and the outermost of the scopes around that
        // which name the same file, however spelled: its document, where the
        // file's refusals are counted.
        const Scope* file() const;
        const Scope* document() const;
        // Logs "<file>: <reason>", or "<file> (named by <document>): <reason>"
        // for a file another document names.
        void say(const char* reason) const;

        LoadBudget* _owned = nullptr;
        std::string _what;
        bool _content = false;
        mutable size_t _reasons = 0;    // refusals said for this scope's file (on its document)
        const Scope* _outer = nullptr;  // the scope open when this one opened, on this thread
        size_t _linesAtOpen = 0;        // and those with the file reader's lines
    };

    // A reader refuses the file it reads: logs "<file>: <reason>", the file
    // being the innermost file scope's (the bare reason outside any load),
    // and "<file> (named by <document>): <reason>" for a file that another
    // file's scope around it names (a sheet a map names, a picture a node
    // file names). Only the first reason for a file within its document's
    // scope is logged (a named file's refusal leaves its document free to
    // give its own), and none once the load went past a limit (that line
    // said why).
    static void refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The file reader could not read `file` and says so in a line of its
    // own: that says why for the scopes open (their failed stays quiet) and
    // for `file` itself (its reader's refuse stays quiet). Gives the
    // document that names `file` in the load in progress, for the line to
    // name: the innermost file scope when that is another file, else the one
    // naming that scope's file; "" when nothing names it.
    static std::string unreadFile(const std::string& file);

    // Charges `count` of `kind` to the load in progress on this thread. False
    // (and one log line for the load) once a limit is passed; true when no
    // load is in progress.
    static bool charge(Kind kind, size_t count = 1);
    // Whether the load in progress went past a limit.
    static bool exceeded();
    // Whether a load is in progress on this thread.
    static bool inLoad();

    // What `read` gives for `file` as `reader` (the reader's own name for
    // what it makes of a file) reads it, read once per load: a later call of
    // the same load for the same file (by its identity, core/FileIdentity.h,
    // however it is spelled), reader and type gets the first result, null
    // included. Outside a load `read` runs every time.
    template <class T>
    static std::shared_ptr<const T> readOnce(const std::string& reader, const std::string& file,
                                             const std::function<std::shared_ptr<const T>()>& read) {
        if (!inLoad()) return read();
        const std::string key = readKey(reader, file);
        std::shared_ptr<const void> kept;
        if (findRead(typeid(T), key, &kept)) return std::static_pointer_cast<const T>(kept);
        std::shared_ptr<const T> value = read();
        keepRead(typeid(T), key, value);
        return value;
    }

    // Whether `reader` failed on `file` (by its identity) earlier in the load
    // in progress; never outside a load. A reader asks before it does any
    // work for the file, and refuses at once (the first failure was logged).
    static bool failedBefore(const std::string& reader, const std::string& file);
    // Keeps that `reader` failed on `file` for the rest of the load in
    // progress; nothing outside a load.
    static void keepFailure(const std::string& reader, const std::string& file);

    // The limits new loads get (tests lower them to reach them cheaply).
    static Limits limits();
    static void setLimits(const Limits& limits);

private:
    explicit LoadBudget(const std::string& what);
    size_t limitOf(Kind kind) const;
    static std::string readKey(const std::string& reader, const std::string& file);
    static bool findRead(const std::type_info& type, const std::string& key, std::shared_ptr<const void>* value);
    static void keepRead(const std::type_info& type, const std::string& key, std::shared_ptr<const void> value);

    std::string _what;
    Limits _limits;
    size_t _used[static_cast<size_t>(Kind::Count)] = {};
    bool _exceeded = false;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> _reads;
    std::set<std::string> _failures;  // read keys (readKey)
};

}  // namespace ge
