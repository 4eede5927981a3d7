// Harnesses that break the replay's rules on purpose, linked into the replay
// driver only (never fuzzed): the tests fuzz.replay.* run each and expect
// the replay to fail naming the rule. Without them a replay that lost a
// limit or its read check would stay green.
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "Harness.h"

namespace {

std::string_view bytesOf(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// Works until the CPU limit ends it.
int burnCpu(const uint8_t* data, size_t size) {
    ge::fuzz::writeContent("fuzz.bin", bytesOf(data, size));
    volatile uint64_t sum = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until) sum = sum + 1;
    return 0;
}

// Touches memory, a chunk at a time, until the resident limit ends it.
int touchMemory(const uint8_t* data, size_t size) {
    ge::fuzz::writeContent("fuzz.bin", bytesOf(data, size));
    std::vector<std::unique_ptr<char[]>> chunks;
    for (int i = 0; i < 256; ++i) {
        constexpr size_t kChunk = 16u << 20;
        chunks.emplace_back(new char[kChunk]);
        std::memset(chunks.back().get(), 1, kChunk);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// One allocation past the memory limit, never touched (kept where the
// compiler cannot drop it).
char* volatile keptBlock = nullptr;

int allocateTooMuch(const uint8_t* data, size_t size) {
    ge::fuzz::writeContent("fuzz.bin", bytesOf(data, size));
    volatile size_t bytes = size_t{3} << 30;
    keptBlock = new char[bytes];
    delete[] keptBlock;
    keptBlock = nullptr;
    return 0;
}

// Writes its input and never reads it (a cache answering in the reader's place).
int readNothing(const uint8_t* data, size_t size) {
    ge::fuzz::writeContent("fuzz.bin", bytesOf(data, size));
    return 0;
}

const ge::fuzz::HarnessRegistration probes[] = {
    ge::fuzz::HarnessRegistration({"probe_cpu", &burnCpu, "works past the CPU limit", {{"files/archive.zip"}}}),
    ge::fuzz::HarnessRegistration({"probe_memory", &touchMemory, "touches memory past the limit", {{"files/archive.zip"}}}),
    ge::fuzz::HarnessRegistration(
        {"probe_allocation", &allocateTooMuch, "one allocation past the limit", {{"files/archive.zip"}}}),
    ge::fuzz::HarnessRegistration({"probe_unread", &readNothing, "never reads its input", {{"files/archive.zip"}}}),
    ge::fuzz::HarnessRegistration({"probe_no_input", &readNothing, "has no seed", {}}),
};

}  // namespace
