// Under the software rasteriser the engine keeps freed heap pages for reuse
// (EglSurface): a content file's buffer of a few hundred KB, read, freed and
// read again, lands on pages already faulted in instead of fresh ones.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "WindowStage.h"
#include "core/Log.h"

#if defined(__SANITIZE_ADDRESS__)
#define GE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GE_TEST_ASAN 1
#endif
#endif

namespace {

long minorFaults() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

TEST(HeapReuseTest, AContentSizedBufferReusesItsPagesAfterTheSurfaceIsMade) {
#ifdef GE_TEST_ASAN
    GTEST_SKIP() << "the sanitizer's allocator keeps its own pages";
#endif
    ge::setLogToStdout(false);
    ge::test::WindowStage stage(64, 64, "heap reuse");
    ASSERT_TRUE(stage.ok()) << stage.error();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer || (!std::strstr(renderer, "llvmpipe") && !std::strstr(renderer, "softpipe"))) {
        GTEST_SKIP() << "not the software rasteriser: " << (renderer ? renderer : "?");
    }
    constexpr size_t kBytes = 640 * 1024;  // a UI file of 2,000 widgets
    constexpr int kReads = 20;
    auto readOnce = [] {
        auto* buffer = static_cast<volatile unsigned char*>(std::malloc(kBytes));
        ASSERT_NE(buffer, nullptr);
        for (size_t i = 0; i < kBytes; i += 4096) buffer[i] = static_cast<unsigned char>(i);
        std::free(const_cast<unsigned char*>(buffer));
    };
    readOnce();
    const long before = minorFaults();
    for (int i = 0; i < kReads; ++i) readOnce();
    // Fresh pages would fault 160 times a read; reused ones do not.
    EXPECT_LT(minorFaults() - before, static_cast<long>(kBytes / 4096)) << "faults over " << kReads << " reads";
}

}  // namespace
