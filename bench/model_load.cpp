// Loading one 3D model of 100,352 triangles (a 224 x 224 grid of quads with
// texture coordinates and normals, 50,625 vertices) from its OBJ file and
// from a binary bundle of the same records.
//
//   BM_TinyObjDirect   the baseline: the system OBJ library called directly
//                      on the file (triangulated, nothing converted)
//   BM_ObjModel        the engine: Bundle3D::loadObjModel into mesh, material
//                      and node records
//   BM_BinaryBundle    the engine: a fresh Bundle3D loading the .c3b, then
//                      loadMeshes, loadMaterials and loadNodes
//
// Counters: "vs_library" (BM_ObjModel's time over the library's, measured in
// the same iterations), "obj_over_bundle" (the OBJ path's time over the
// bundle's, same iterations), and "peak_MB": the most heap live at once
// during one load, over what was live before it.
//
//   build: cmake -S . -B build -G Ninja -DGE_BUILD_BENCH=ON && cmake --build build --target bench_model_load
//   run:   build/bench/bench_model_load --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <tiny_obj_loader.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "3d/Bundle3D.h"
#include "core/FileUtils.h"
#include "core/Log.h"

namespace {

constexpr int kGrid = 224;

struct Files {
    std::string folder;
    std::string obj;
    std::string bundle;
};

class Writer {
public:
    void u8(uint8_t v) { raw(&v, 1); }
    void u16(uint16_t v) { raw(&v, 2); }
    void u32(uint32_t v) { raw(&v, 4); }
    void f32(float v) { raw(&v, 4); }
    void str(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes += s;
    }
    void raw(const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); }
    std::string bytes;
};

// The records of the OBJ file written as a binary bundle (layout "0.5").
std::string bundleOf(const ge::MeshData& mesh) {
    Writer m;
    m.u32(1);
    m.u32(static_cast<uint32_t>(mesh.attributes.size()));
    const char* names[] = {"VERTEX_ATTRIB_POSITION", "VERTEX_ATTRIB_NORMAL", "VERTEX_ATTRIB_TEX_COORD"};
    for (size_t i = 0; i < mesh.attributes.size(); ++i) {
        m.u32(static_cast<uint32_t>(mesh.attributes[i].size));
        m.str("GL_FLOAT");
        m.str(names[i]);
    }
    m.u32(static_cast<uint32_t>(mesh.vertices.size()));
    m.raw(mesh.vertices.data(), mesh.vertices.size() * 4);
    m.u32(static_cast<uint32_t>(mesh.partIndices.size()));
    for (size_t p = 0; p < mesh.partIndices.size(); ++p) {
        m.str(mesh.partIds[p]);
        m.u32(static_cast<uint32_t>(mesh.partIndices[p].size()));
        m.raw(mesh.partIndices[p].data(), mesh.partIndices[p].size() * 2);
    }
    Writer t;
    t.u32(1);
    t.str("0");
    for (int i = 0; i < 14; ++i) t.f32(1);
    t.u32(1);
    t.str("t0");
    t.str("grid.png");
    for (float f : {0.f, 0.f, 1.f, 1.f}) t.f32(f);
    t.str("DIFFUSE");
    t.str("CLAMP");
    t.str("CLAMP");
    Writer n;
    n.u32(1);
    n.str("grid");
    n.u8(0);
    for (int i = 0; i < 16; ++i) n.f32(i % 5 == 0 ? 1.f : 0.f);
    n.u32(1);
    n.str("0");
    n.str("0");
    n.u32(0);
    n.u32(0);
    n.u32(0);
    const std::pair<std::string, std::pair<uint32_t, std::string*>> sections[] = {
        {"mesh", {34, &m.bytes}}, {"materials", {16, &t.bytes}}, {"nodes", {2, &n.bytes}}};
    Writer out;
    out.raw("C3B", 4);
    out.u8(0);
    out.u8(5);
    out.u32(3);
    uint32_t offset = 10;
    for (const auto& s : sections) offset += static_cast<uint32_t>(4 + s.first.size() + 8);
    for (const auto& s : sections) {
        out.str(s.first);
        out.u32(s.second.first);
        out.u32(offset);
        offset += static_cast<uint32_t>(s.second.second->size());
    }
    for (const auto& s : sections) out.bytes += *s.second.second;
    return out.bytes;
}

const Files& files() {
    static Files f = [] {
        Files out;
        out.folder = (std::filesystem::temp_directory_path() / ("ge-bench-model-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(out.folder);
        out.obj = out.folder + "/grid.obj";
        out.bundle = out.folder + "/grid.c3b";
        std::ostringstream obj;
        for (int y = 0; y <= kGrid; ++y) {
            for (int x = 0; x <= kGrid; ++x) obj << "v " << x * 0.5 << " " << y * 0.5 << " " << ((x * 7 + y * 3) % 11) * 0.1 << "\n";
        }
        for (int y = 0; y <= kGrid; ++y) {
            for (int x = 0; x <= kGrid; ++x) obj << "vt " << x / double(kGrid) << " " << y / double(kGrid) << "\n";
        }
        for (int y = 0; y <= kGrid; ++y) {
            for (int x = 0; x <= kGrid; ++x) obj << "vn 0 " << (x % 3) * 0.1 << " 1\n";
        }
        for (int y = 0; y < kGrid; ++y) {
            for (int x = 0; x < kGrid; ++x) {
                const int a = y * (kGrid + 1) + x + 1;
                obj << "f";
                for (int c : {a, a + 1, a + kGrid + 2, a + kGrid + 1}) obj << " " << c << "/" << c << "/" << c;
                obj << "\n";
            }
        }
        std::ofstream(out.obj) << obj.str();
        ge::MeshDataList meshes;
        ge::MaterialDataList materials;
        ge::NodeDataList nodes;
        if (!ge::Bundle3D::loadObjModel(meshes, materials, nodes, out.obj)) std::abort();
        std::ofstream(out.bundle, std::ios::binary) << bundleOf(*meshes.meshes[0]);
        std::atexit([] { std::filesystem::remove_all(files().folder); });
        return out;
    }();
    return f;
}

void loadObjModel() {
    ge::MeshDataList meshes;
    ge::MaterialDataList materials;
    ge::NodeDataList nodes;
    if (!ge::Bundle3D::loadObjModel(meshes, materials, nodes, files().obj)) std::abort();
    benchmark::DoNotOptimize(meshes.meshes[0]->vertices.data());
}

void loadBundle() {
    ge::Bundle3D reader;
    ge::MeshDataList meshes;
    ge::MaterialDataList materials;
    ge::NodeDataList nodes;
    if (!reader.load(files().bundle) || !reader.loadMeshes(meshes) || !reader.loadMaterials(materials) ||
        !reader.loadNodes(nodes)) {
        std::abort();
    }
    benchmark::DoNotOptimize(meshes.meshes[0]->vertices.data());
}

void loadWithLibrary() {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, files().obj.c_str(), nullptr, true)) {
        std::abort();
    }
    benchmark::DoNotOptimize(attrib.vertices.data());
}

double seconds(const std::function<void()>& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Every allocation of this program is counted, so a load's peak is the
// largest number of bytes live during it over what was live before.
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

double peakRiseMB(void (*fn)()) {
    const int64_t before = gLive.load();
    gPeak.store(before);
    fn();
    return static_cast<double>(gPeak.load() - before) / (1024.0 * 1024.0);
}

void prepare() {
    ge::setLogToStdout(false);
    files();
}

void BM_TinyObjDirect(benchmark::State& state) {
    prepare();
    for (auto _ : state) loadWithLibrary();
    state.counters["peak_MB"] = peakRiseMB(&loadWithLibrary);
}

void BM_ObjModel(benchmark::State& state) {
    prepare();
    double ours = 0, library = 0;
    for (auto _ : state) {
        ours += seconds(&loadObjModel);
        state.PauseTiming();
        library += seconds(&loadWithLibrary);
        state.ResumeTiming();
    }
    state.counters["vs_library"] = library > 0 ? ours / library : 0;
    state.counters["peak_MB"] = peakRiseMB(&loadObjModel);
}

void BM_BinaryBundle(benchmark::State& state) {
    prepare();
    double bundle = 0, obj = 0;
    for (auto _ : state) {
        bundle += seconds(&loadBundle);
        state.PauseTiming();
        obj += seconds(&loadObjModel);
        state.ResumeTiming();
    }
    state.counters["obj_over_bundle"] = bundle > 0 ? obj / bundle : 0;
    state.counters["peak_MB"] = peakRiseMB(&loadBundle);
}

}  // namespace

// The process's allocations go through these (operator new included), so
// the file buffers the readers take with malloc count as well.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

static void* counted(void* p) {
    if (p) {
        const int64_t live = gLive += static_cast<int64_t>(malloc_usable_size(p));
        int64_t peak = gPeak.load();
        while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
        }
    }
    return p;
}
static void uncount(void* p) {
    if (p) gLive -= static_cast<int64_t>(malloc_usable_size(p));
}
void* malloc(size_t size) { return counted(__libc_malloc(size)); }
void* calloc(size_t n, size_t size) { return counted(__libc_calloc(n, size)); }
void* realloc(void* p, size_t size) {
    uncount(p);
    return counted(__libc_realloc(p, size));
}
void* memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
int posix_memalign(void** out, size_t alignment, size_t size) {
    *out = counted(__libc_memalign(alignment, size));
    return *out ? 0 : ENOMEM;
}
void free(void* p) {
    uncount(p);
    __libc_free(p);
}
}

BENCHMARK(BM_TinyObjDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryBundle)->Unit(benchmark::kMillisecond);
