// The libFuzzer binary of the content readers (docs/fuzzing.md). One binary
// holds every harness: the harness is named by GE_FUZZ_HARNESS, or by an
// argument "--harness=<name>" (libFuzzer ignores arguments that start with
// "--"). With GE_FUZZ_WRITE_SEEDS=<folder> it writes the harness's fixture
// seeds there and exits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Harness.h"

namespace {

const ge::fuzz::Harness* chosen = nullptr;

// Inputs run and inputs whose file reached the reader, said at exit (the
// fuzzing script shows them: a reader that answers from a cache reads one).
size_t inputsRun = 0;
size_t inputsRead = 0;

void sayInputsRead() {
    std::fprintf(stderr, "fuzz: %s: %zu of %zu inputs read\n", chosen ? chosen->name : "?", inputsRead, inputsRun);
}

void listHarnesses() {
    for (const auto* harness : ge::fuzz::harnesses()) std::fprintf(stderr, "  %-20s %s\n", harness->name, harness->what);
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int writeSeeds(const ge::fuzz::Harness& harness, const std::string& folder) {
    std::filesystem::create_directories(folder);
    int written = 0;
    for (const auto& parts : harness.fixtureSeeds) {
        std::string input;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i > 0) input += ge::fuzz::kPartMarker;
            input += fileBytes(ge::fuzz::fixturesFolder() + "/" + parts[i]);
        }
        std::ofstream out(folder + "/fixture-" + std::to_string(written++), std::ios::binary);
        out << input;
    }
    if (auto maker = ge::fuzz::findSeedMaker(harness.name)) {
        if (!ge::fuzz::prepareEngine()) return 1;
        maker(folder);
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    std::string name;
    if (const char* fromEnvironment = std::getenv("GE_FUZZ_HARNESS")) name = fromEnvironment;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], "--harness=", 10) == 0) name = (*argv)[i] + 10;
    }
    chosen = ge::fuzz::findHarness(name);
    if (!chosen) {
        std::fprintf(stderr, "fuzz: name a harness (GE_FUZZ_HARNESS or --harness=<name>); there are:\n");
        listHarnesses();
        std::exit(2);
    }
    if (const char* seeds = std::getenv("GE_FUZZ_WRITE_SEEDS")) std::exit(writeSeeds(*chosen, seeds));
    if (!ge::fuzz::prepareEngine()) std::exit(2);
    std::atexit(sayInputsRead);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    chosen->run(data, size);
    ++inputsRun;
    if (ge::fuzz::inputWasRead()) ++inputsRead;
    ge::fuzz::resetAfterInput();
    return 0;
}
