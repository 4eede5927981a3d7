"""What the tests of the checks that judge the compiler's facts share
(check_weak_members_test.py, check_stored_work_test.py,
check_load_scopes_test.py, check_input_holds_test.py): a small engine of the same shapes as the real
one (Ref and classes derived from it, the holders, a file reader, the load
budget's scope), written into a temporary tree with the test's own sources,
and ge-ast-facts run on each source.

The reader is named by the first argument of the test (ctest passes the
built tool) or by GE_AST_FACTS.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ast_facts  # noqa: E402

ENGINE_HEADER = r"""
#pragma once
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ge {
class Ref {
public:
    virtual ~Ref() = default;
    void retain() {}
    void release() {}
};
template <class T> class RefPtr {
public:
    RefPtr(T* object = nullptr) : _object(object) {}
    T* get() const { return _object; }
    T* operator->() const { return _object; }
private:
    T* _object;
};
template <class T> class WeakRef {
public:
    WeakRef(T* object = nullptr) : _object(object) {}
    T* get() const { return _object; }
    T* operator->() const { return _object; }
    explicit operator bool() const { return _object != nullptr; }
private:
    T* _object;
};
template <class T> class Vector {
public:
    void pushBack(T object) { _items.push_back(object); }
private:
    std::vector<T> _items;
};
class Texture {};
class RenderCommand {
public:
    std::function<void()> func;
};
class Renderer : public Ref {
public:
    void addCommand(RenderCommand* command, Ref* owner) { _queued.push_back(command); (void)owner; }
private:
    std::vector<RenderCommand*> _queued;
};
class Node : public Ref {
public:
    Node* getParent() const { return _parentNode.get(); }
    void setVisible(bool visible) { _visible = visible; }
    void removeFromParent() {}
    int tag() const { return _tag; }
private:
    WeakRef<Node> _parentNode;
    bool _visible = true;
    int _tag = 0;
};
class Sprite : public Node {};
template <class Base> class Painted : public Base {};
class Tinted : public Painted<Sprite> {};
class Scheduler : public Ref {
public:
    // Keeps its callable: the timer runs it later.
    void schedule(const std::function<void(float)>& step) { _steps.push_back(step); }
    // Runs its callable before it returns.
    void runNow(const std::function<void(float)>& step) { step(0); }
private:
    std::vector<std::function<void(float)>> _steps;
};
struct Task {
    std::function<void()> run;
    int order = 0;
};
class FileUtils {
public:
    static FileUtils* getInstance();
    std::string getStringFromFile(const std::string& path);
    std::string fullPathForFilename(const std::string& path);
};
class LoadBudget {
public:
    class Scope {
    public:
        explicit Scope(const std::string& what);
        ~Scope();
    };
};
}  // namespace ge
"""


def tool():
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        path = sys.argv.pop(1)
        os.environ["GE_AST_FACTS"] = os.path.abspath(path)
    path = os.environ.get("GE_AST_FACTS")
    if not path or not os.path.exists(path):
        raise SystemExit("the AST facts reader: pass its path (build/tools/ast-facts/ge-ast-facts) or set GE_AST_FACTS")
    return path


def facts_of(sources):
    """Facts of `sources` ({path under frameworks/engine: text}); each .cpp is
    a translation unit, beside the small engine as core/Engine.h."""
    with tempfile.TemporaryDirectory() as root:
        engine = os.path.join(root, "frameworks", "engine")
        files = dict(sources)
        files["core/Engine.h"] = ENGINE_HEADER
        for path, text in files.items():
            full = os.path.join(engine, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        units = [os.path.join("frameworks", "engine", p) for p in sorted(sources) if p.endswith(".cpp")]
        return ast_facts.facts_of_snippets(os.environ["GE_AST_FACTS"], root, units, include=engine,
                                           folders=("frameworks/engine",))
