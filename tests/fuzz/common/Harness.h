#pragma once
// The fuzzing harnesses of the content readers (docs/fuzzing.md).
//
// Each harness is a named function that takes one input and drives one
// reader the way a hot update reaches it: the input becomes a file (or, for
// readers that take several files, a few files split at kPartMarker) in a
// content folder on FileUtils' search path, and the reader's public entry
// point reads it by name inside a LoadBudget scope. The libFuzzer binary
// (tests/fuzz/fuzzer) and the replay driver (tests/fuzz/replay) both run
// these functions; neither knows a reader.
//
//   GE_FUZZ_HARNESS(tilemap, "TMX maps with a tileset file", {{"tilemaps/ortho-csv.tmx"}}) {
//       auto parts = ge::fuzz::splitParts(data, size, 2);
//       ...
//       return 0;
//   }
//
// The harness's name is its file's name (tests/fuzz/harnesses/<name>.cpp):
// CMake registers one replay test per file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ge {
class Node;
}

namespace ge::fuzz {

using HarnessFunction = int (*)(const uint8_t* data, size_t size);

struct Harness {
    const char* name;
    HarnessFunction run;
    const char* what;
    // Inputs made of fixtures (paths under tests/fixtures): each inner list
    // is one input, its files joined by kPartMarker.
    std::vector<std::vector<std::string>> fixtureSeeds;
};

// Every registered harness, in name order.
std::vector<const Harness*> harnesses();
const Harness* findHarness(const std::string& name);

struct HarnessRegistration {
    explicit HarnessRegistration(const Harness& harness);
};

// Seeds a harness makes itself, for forms no fixture holds (the fuzzer
// binary calls it with its seed folder): registered beside the harness.
using SeedMaker = void (*)(const std::string& folder);
struct SeedMakerRegistration {
    SeedMakerRegistration(const char* harness, SeedMaker maker);
};
SeedMaker findSeedMaker(const std::string& harness);

// Writes node files in the binary form, converted from editor XML documents
// (a timeline over a sprite, a node naming a.csb many times, a wide tree).
void writeConvertedNodeSeeds(const std::string& folder);

// Between the files of a several-file input.
inline constexpr std::string_view kPartMarker = "\n--next-file--\n";

// The input split at kPartMarker into at most `maxParts` parts (the last
// part keeps any further markers); missing parts are empty.
std::vector<std::string_view> splitParts(const uint8_t* data, size_t size, size_t maxParts);

// Once per process: a headless GL view under the Director, the log off
// stdout, and the content folder first on the search path. Returns false
// (after saying why on stderr) when no GL view can be made.
bool prepareEngine();

// Ends the Director and lets the GL view go, so that the leak check at exit
// sees only what an input left behind (the replay driver's last step).
void finishEngine();

// The content folder, emptied at each input (FileUtils finds files there
// by their bare names).
const std::string& contentFolder();

// Writes `bytes` to `name` in the content folder; returns the full path.
std::string writeContent(const std::string& name, std::string_view bytes);

// Whether a reader read one of the files written for the current input
// (writeContent) since they were written: the kernel's file events on the
// content folder (a read, or a close of a file opened for reading) name it.
// A reader of several files may stop at the first it reads (a skeleton at
// its atlas); a cache or a shortcut that answers without reading reads
// none. An input whose files are all empty has nothing to read and counts
// as read. Call once per input, after the harness and before
// resetAfterInput; both drivers count what it says.
bool inputWasRead();

// Copies a fixture (a path under tests/fixtures) into the content folder
// under `name`, for inputs that need a well-formed companion (an image a
// map's tileset names).
void copyFixture(const std::string& fixture, const std::string& name);

// Where tests/fixtures is.
std::string fixturesFolder();

// What one input leaves behind is dropped: the scene's children, actions,
// the caches of every reader (textures, frames, fonts, armatures,
// timelines, models, sounds), the autorelease pool and the content folder.
// Called by the drivers after every input.
void resetAfterInput();

// What the harnesses do with what a reader gave, each inside a LoadBudget
// scope named after the file as the engine's entry points open it
// (Drive.cpp). A node is shown in the running scene for two frames; what
// plays (timelines, armatures, skeletons, animations, particles) plays
// through them.
void showAndStep(Node* node);
void playTimeline(const std::string& file);
void playArmatures(const std::string& file);
void playSkeleton(const std::string& json, const std::string& atlas);
void readBuilderDocument(const std::string& file);
void readPlist(const std::string& file);
void drawSpriteFrames(const std::string& plist);
void playAnimations(const std::string& plist);
void drawTrueTypeLabels(const std::string& font);
void makeTextures(const std::vector<std::string>& files);
void decodeSound(const std::string& file);
void showModel(const std::string& file);
void compareManifests(const std::string& local, const std::string& remote);
void unpackZip(const std::string& file);

}  // namespace ge::fuzz

#define GE_FUZZ_HARNESS(name_, what_, ...)                                                       \
    static int geFuzzHarness_##name_(const uint8_t* data, size_t size);                          \
    static const ::ge::fuzz::HarnessRegistration geFuzzRegistration_##name_(                      \
        ::ge::fuzz::Harness{#name_, &geFuzzHarness_##name_, what_, __VA_ARGS__});               \
    static int geFuzzHarness_##name_(const uint8_t* data, size_t size)
