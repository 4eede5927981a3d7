// Ends while many threads hold dynamic TLS blocks of a dlopen'ed library,
// each pointing at a heap block: the leak check at exit must scan them
// without dying and find nothing. With "leak", one block nothing points at
// is left behind and must be reported. The many small blocks make one that
// starts 16 bytes into a page all but certain (see scripts/test).
//   ge_dynamic_tls_probe <library> [leak]
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
using KeepFunction = void (*)(void*);
KeepFunction g_keep = nullptr;
pthread_barrier_t g_ready;
constexpr int kThreads = 256;

void* holdABlock(void*) {
    g_keep(std::malloc(40));
    pthread_barrier_wait(&g_ready);
    for (;;) pause();
    return nullptr;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: ge_dynamic_tls_probe <library> [leak]\n", stderr);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "ge_dynamic_tls_probe: %s\n", dlerror());
        return 2;
    }
    g_keep = reinterpret_cast<KeepFunction>(dlsym(library, "keepInThreadSlot"));
    if (!g_keep) return 2;
    pthread_barrier_init(&g_ready, nullptr, kThreads + 1);
    for (int i = 0; i < kThreads; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, holdABlock, nullptr) != 0) return 2;
        pthread_detach(thread);
    }
    pthread_barrier_wait(&g_ready);
    if (argc > 2 && std::strcmp(argv[2], "leak") == 0) {
        // The block's only pointer is dropped: the leak check must report it.
        static void* volatile forgotten;
        forgotten = std::malloc(77);
        forgotten = nullptr;
        static_cast<void>(forgotten);
    }
    return 0;
}
