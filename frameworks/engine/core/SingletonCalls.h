#pragma once
// A singleton's own calls that may run a script, and the destroy a script
// asks during one. A loader's or a cache's entry point can call a script
// back (a custom create function, a load callback), and the script can call
// the singleton's destroyInstance: freed there, the instance would be freed
// under the member function still running on it. So each such entry point
// opens a Scope on the class's SingletonCalls, and destroyInstance asks
// deferDestroy() first: while a call is open the destroy is noted and runs
// when the outermost call returns. Until then getInstance still answers the
// running instance; after it, the next getInstance makes a fresh one.
//
//   SingletonCalls s_calls(&Loader::destroyInstance);
//   void Loader::destroyInstance() {
//       if (s_calls.deferDestroy()) return;
//       delete s_instance; s_instance = nullptr;
//   }
//   Node* Loader::load(const std::string& file) {
//       SingletonCalls::Scope call(s_calls);
//       ...
//   }
//
// Main thread only, as the singletons' scripts are.

namespace ge {

class SingletonCalls {
public:
    explicit constexpr SingletonCalls(void (*destroy)()) : _destroy(destroy) {}
    SingletonCalls(const SingletonCalls&) = delete;
    SingletonCalls& operator=(const SingletonCalls&) = delete;

    // True while a call is open: the destroy then waits for its end.
    bool deferDestroy() {
        if (_depth == 0) return false;
        _destroyAsked = true;
        return true;
    }
    bool inCall() const { return _depth > 0; }

    class Scope {
    public:
        explicit Scope(SingletonCalls& calls) : _calls(calls) { ++_calls._depth; }
        ~Scope() {
            if (--_calls._depth > 0 || !_calls._destroyAsked) return;
            _calls._destroyAsked = false;
            _calls._destroy();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        SingletonCalls& _calls;
    };

private:
    void (*_destroy)();
    int _depth = 0;
    bool _destroyAsked = false;
};

}  // namespace ge
