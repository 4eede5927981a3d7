#pragma once
// The work one load of content may ask for. A small file can ask for a great
// deal: child lists shared by many parents, node files embedding the next
// one twice, armatures nesting armatures. Every reader of content opens a
// LoadBudget::Scope where a load starts and charges what it creates (nodes
// and widgets, armatures, bones, embedded files); the outermost scope on a
// thread holds the one budget that every load nested in it shares. The first
// charge past a limit logs one line naming the load, and from then on every
// charge of that load fails, so the readers stop at once and the load gives
// nothing. The limits sit far above what real content asks for.
#include <cstddef>
#include <string>

namespace ge {

class LoadBudget {
public:
    enum class Kind { Node, Armature, Bone, File };

    struct Limits {
        size_t nodes = 100000;   // nodes and widgets
        size_t armatures = 2000;
        size_t bones = 100000;
        size_t files = 4096;     // files read by a load, the first one included
    };

    // Opens a load named by `what` (a file name) on this thread; nested
    // scopes share the outermost one's budget.
    class Scope {
    public:
        explicit Scope(const std::string& what);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // Whether the load (the whole one this scope is part of) went past a limit.
        bool exceeded() const;
        bool outermost() const { return _owned != nullptr; }

    private:
        LoadBudget* _owned = nullptr;
    };

    // Charges `count` of `kind` to the load in progress on this thread. False
    // (and one log line for the load) once a limit is passed; true when no
    // load is in progress.
    static bool charge(Kind kind, size_t count = 1);
    // Whether the load in progress went past a limit.
    static bool exceeded();

    // The limits new loads get (tests lower them to reach them cheaply).
    static Limits limits();
    static void setLimits(const Limits& limits);

private:
    explicit LoadBudget(const std::string& what);

    std::string _what;
    Limits _limits;
    size_t _used[4] = {0, 0, 0, 0};
    bool _exceeded = false;
};

}  // namespace ge
