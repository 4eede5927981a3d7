// The benchmarks' main: they run on a thread with the stack scripts need
// (scripting/lua-bindings/manual/LuaCStack.h), as the client's main loop
// does.
#include <benchmark/benchmark.h>

#include "scripting/lua-bindings/manual/LuaCStack.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    return ge::lua::runOnScriptStack([] {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}
