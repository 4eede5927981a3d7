// The client's entry point. For now it starts the engine core and exits.
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "core/Ref.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--help")) {
            std::printf("usage: ge-client [options]\n");
            return 0;
        }
    }
    ge::PoolManager::getInstance();
    ge::log("ge: client started");
    ge::PoolManager::destroyInstance();
    return 0;
}
