// Reading about 1 MB of armature files into records: the hero fixture's
// armature and animation repeated under new names, in each of the three
// forms (the binary one written from the JSON text by the fixture script;
// its 254 copies are the most a node of that form holds). Each form comes
// close to 1 MB; the "bytes" counter gives its size.
//
//   BM_ArmatureFile/0  JSON; baseline: rapidjson parsing the same text alone
//   BM_ArmatureFile/1  XML; baseline: tinyxml2 parsing the same text alone
//   BM_ArmatureFile/2  binary; baseline: binding the binary document alone
// Counters: "read_ms" per file, "parse_ms" for the baseline, "ratio" =
// read / parse, "bytes" the document's size.
//
//   BM_FramesWithPendingFiles  ten such JSON files requested in the background,
//       frames run until the last is delivered; baseline: the same ten files
//       loaded synchronously on the main thread. Counters: "frame_ms_mean" and
//       "frame_ms_max" per frame while files are pending, "frames", "sync_ms"
//       for the ten synchronous loads, "ratio" = frame_ms_max / sync_ms.
//
// Run (Release or RelWithDebInfo build with -DGE_BUILD_BENCH=ON):
//   build/bench/bench_armature_load --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <tinyxml2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchStage.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "armature/ArmatureDataManager.h"
#include "armature/DataReaderHelper.h"
#include "core/Ref.h"
#include "studio-base/StudioLoader.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kTargetBytes = 1 << 20;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string compact(const rapidjson::Document& document) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    document.Accept(writer);
    return out.GetString();
}

// At most maxCopies armatures: a node of the binary form holds 255 children.
std::string bigJson(size_t maxCopies) {
    rapidjson::Document hero;
    hero.Parse(readFile(std::string(GE_TEST_FIXTURES) + "/armature/hero.ExportJson").c_str());
    if (hero.HasParseError()) return {};
    auto& alloc = hero.GetAllocator();
    const rapidjson::Value armature(hero["armature_data"][0], alloc);
    const rapidjson::Value animation(hero["animation_data"][0], alloc);
    const size_t heroBytes = compact(hero).size();
    for (size_t i = 1; heroBytes * (i + 1) < kTargetBytes && i < maxCopies; ++i) {
        const std::string name = "hero" + std::to_string(i);
        rapidjson::Value a(armature, alloc);
        a["name"].SetString(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), alloc);
        hero["armature_data"].PushBack(a, alloc);
        rapidjson::Value m(animation, alloc);
        m["name"].SetString(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), alloc);
        hero["animation_data"].PushBack(m, alloc);
    }
    return compact(hero);
}

std::string bigXml() {
    tinyxml2::XMLDocument hero;
    if (hero.LoadFile((std::string(GE_TEST_FIXTURES) + "/armature/hero.xml").c_str()) != tinyxml2::XML_SUCCESS) return {};
    auto* skeleton = hero.FirstChildElement("skeleton");
    auto* armatures = skeleton->FirstChildElement("armatures");
    auto* animations = skeleton->FirstChildElement("animations");
    const auto* armature = armatures->FirstChildElement("armature");
    const auto* animation = animations->FirstChildElement("animation");
    tinyxml2::XMLPrinter sizer;
    hero.Print(&sizer);
    const size_t heroBytes = static_cast<size_t>(sizer.CStrSize());
    for (size_t i = 1; heroBytes * (i + 1) < kTargetBytes; ++i) {
        const std::string name = "hero" + std::to_string(i);
        auto* a = armature->DeepClone(&hero)->ToElement();
        a->SetAttribute("name", name.c_str());
        armatures->InsertEndChild(a);
        auto* m = animation->DeepClone(&hero)->ToElement();
        m->SetAttribute("name", name.c_str());
        animations->InsertEndChild(m);
    }
    tinyxml2::XMLPrinter printer;
    hero.Print(&printer);
    return printer.CStr();
}

// The binary twin of the JSON text, written by the fixture script's encoder.
std::string binaryOf(const std::string& json) {
    char jsonPath[] = "/tmp/ge-armature-bench-XXXXXX";
    const int fd = mkstemp(jsonPath);
    if (fd < 0) return {};
    FILE* file = fdopen(fd, "wb");
    const bool written = file && std::fwrite(json.data(), 1, json.size(), file) == json.size();
    if (file) std::fclose(file);
    std::string bytes;
    if (written) {
        const std::string command = "python3 -c 'import json,sys; sys.path.insert(0, sys.argv[1]); import studio_bin; "
                                    "sys.stdout.buffer.write(studio_bin.encode(json.load(open(sys.argv[2]))))' '" +
                                    std::string(GE_SOURCE_DIR) + "/tools/fixtures' '" + jsonPath + "'";
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[65536];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.append(buffer, n);
            if (pclose(pipe) != 0) bytes.clear();
        }
    }
    std::remove(jsonPath);
    return bytes;
}

bool readForm(int form, const std::string& content) {
    studio::DataReaderHelper::ReadContext context;
    context.background = true;  // the records stay in the context
    context.filePath = "bench";
    switch (form) {
        case 0: return studio::DataReaderHelper::readJsonDocument(content, &context);
        case 1: return studio::DataReaderHelper::readXmlDocument(content, &context);
        default:
            return studio::DataReaderHelper::readBinaryDocument(reinterpret_cast<const unsigned char*>(content.data()),
                                                                content.size(), &context);
    }
}

void BM_ArmatureFile(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    const int form = static_cast<int>(state.range(0));
    const std::string content = form == 0 ? bigJson(SIZE_MAX) : form == 1 ? bigXml() : binaryOf(bigJson(254));
    if (content.empty()) {
        state.SkipWithError("the document could not be made");
        return;
    }
    double read = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool ok = readForm(form, content);
        const double elapsed = seconds(start);
        if (!ok) {
            state.SkipWithError("the document did not read");
            return;
        }
        read += elapsed;
        state.SetIterationTime(elapsed);
        stage.frame();
    }
    double parse = 0;
    for (int64_t i = 0; i < state.iterations(); ++i) {
        const auto start = Clock::now();
        if (form == 0) {
            rapidjson::Document document;
            document.Parse(content.data(), content.size());
            benchmark::DoNotOptimize(document.HasParseError());
        } else if (form == 1) {
            tinyxml2::XMLDocument document;
            benchmark::DoNotOptimize(document.Parse(content.data(), content.size()));
        } else {
            studio::StudioLoader loader;
            benchmark::DoNotOptimize(loader.ReadStudioBinBuff(reinterpret_cast<const unsigned char*>(content.data()),
                                                              content.size()));
        }
        parse += seconds(start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = read * 1e3 / n;
    state.counters["parse_ms"] = parse * 1e3 / n;
    state.counters["ratio"] = parse > 0 ? read / parse : 0;
    state.counters["bytes"] = static_cast<double>(content.size());
    studio::DataReaderHelper::destroyInstance();
}
BENCHMARK(BM_ArmatureFile)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Counts the deliveries of background loads.
class DeliveryCounter : public ge::Ref {
public:
    void onProgress(float) { ++delivered; }
    static ge::SEL_SCHEDULE callback() { return static_cast<ge::SEL_SCHEDULE>(&DeliveryCounter::onProgress); }
    int delivered = 0;
};

void BM_FramesWithPendingFiles(benchmark::State& state) {
    ge::bench::Stage stage;
    if (!stage.ok()) {
        state.SkipWithError("no EGL surface");
        return;
    }
    constexpr int kFiles = 10;
    const std::string content = bigJson(SIZE_MAX);
    ge::test::TempDir folder;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) paths.push_back(folder.write("f" + std::to_string(i) + ".ExportJson", content));
    auto* manager = studio::ArmatureDataManager::getInstance();
    for (int i = 0; i < 5; ++i) stage.frame();  // the first frames compile the programs

    double frameTotal = 0, frameMax = 0, syncTotal = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        ge::RefPtr<DeliveryCounter> counter = ge::RefPtr<DeliveryCounter>::adopt(new DeliveryCounter());
        const auto begin = Clock::now();
        for (const std::string& path : paths) manager->addArmatureFileInfoAsync(path, counter.get(), DeliveryCounter::callback());
        double busy = seconds(begin);
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (counter->delivered < kFiles && Clock::now() < deadline) {
            const auto start = Clock::now();
            stage.frame();
            const double frame = seconds(start);
            busy += frame;
            frameTotal += frame;
            frameMax = std::max(frameMax, frame);
            ++frames;
        }
        if (counter->delivered < kFiles) {
            state.SkipWithError("the background loads did not finish");
            return;
        }
        state.SetIterationTime(busy);
        for (const std::string& path : paths) manager->removeArmatureFileInfo(path);

        const auto syncStart = Clock::now();
        for (const std::string& path : paths) manager->addArmatureFileInfo(path);
        syncTotal += seconds(syncStart);
        for (const std::string& path : paths) manager->removeArmatureFileInfo(path);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms_mean"] = frames ? frameTotal * 1e3 / static_cast<double>(frames) : 0;
    state.counters["frame_ms_max"] = frameMax * 1e3;
    state.counters["frames"] = static_cast<double>(frames) / n;
    state.counters["sync_ms"] = syncTotal * 1e3 / n;
    state.counters["ratio"] = syncTotal > 0 ? frameMax * n / syncTotal : 0;
    studio::ArmatureDataManager::destroyInstance();
    studio::DataReaderHelper::destroyInstance();
}
BENCHMARK(BM_FramesWithPendingFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
