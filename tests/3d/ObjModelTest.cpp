// OBJ models as bundle records, every damaged copy of a model file, and the
// counts of a larger model against an outside reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "3d/Bundle3D.h"
#include "3d/ObjLoader.h"
#include "ResourceRoot.h"
#include "TestSupport.h"

namespace ge::test {
namespace {

std::string fixtureText(const std::string& name) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/obj/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class ObjModels : public ::testing::Test {
protected:
    ObjModels() { setenv("GE_WRITABLE_PATH", (_dir.str() + "/writable").c_str(), 1); }
    bool load(const std::string& path) { return Bundle3D::loadObjModel(meshes, materials, nodes, path); }
    TempDir _dir;
    ResourceRoot _root{_dir.str()};
    MeshDataList meshes;
    MaterialDataList materials;
    NodeDataList nodes;
};

TEST_F(ObjModels, TheCubeBecomesOneMeshWithAPartMaterialAndNodePerShape) {
    _dir.write("cube.mtl", fixtureText("cube.mtl"));
    const std::string path = _dir.write("cube.obj", fixtureText("cube.obj"));
    ASSERT_TRUE(load(path));

    ASSERT_EQ(meshes.meshes.size(), 1u);
    const MeshData& mesh = *meshes.meshes[0];
    ASSERT_EQ(mesh.attributes.size(), 3u);
    const int32_t slots[] = {0, 6, 2};
    const int32_t sizes[] = {3, 3, 2};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(mesh.attributes[i].vertexAttrib, slots[i]);
        EXPECT_EQ(mesh.attributes[i].size, sizes[i]);
        EXPECT_EQ(mesh.attributes[i].type, 5126u);
        EXPECT_EQ(mesh.attributes[i].sizeInBytes, sizes[i] * 4);
    }
    EXPECT_EQ(mesh.vertexSizeInFloat, 0);
    EXPECT_EQ(mesh.attribCount, 0);
    EXPECT_EQ(mesh.partCount, 0);
    // Six faces of four corners each, no corner shared between faces.
    EXPECT_EQ(mesh.getVertexCount(), 24u);
    // Vertex 0 is corner 1/1/1: position, normal, texture coordinate interleaved.
    EXPECT_EQ(std::vector<float>(mesh.vertices.begin(), mesh.vertices.begin() + 8),
              (std::vector<float>{0, 0, 0, 0, 0, -1, 0, 0}));
    EXPECT_EQ(mesh.partIds, (std::vector<std::string>{"0", "1"}));
    ASSERT_EQ(mesh.partIndices.size(), 2u);
    EXPECT_EQ(mesh.partIndices[0].size(), 24u);
    EXPECT_EQ(mesh.partIndices[1].size(), 12u);
    // The caps are the faces x = 1 and y = 1.
    EXPECT_EQ(mesh.partAABBs[1]._min, Vec3(0, 0, 0));
    EXPECT_EQ(mesh.partAABBs[1]._max, Vec3(1, 1, 1));
    AABB top = Bundle3D::computePartAABB(
        mesh.vertices, 32, MeshData::IndexArray(mesh.partIndices[1].begin() + 6, mesh.partIndices[1].end()));
    EXPECT_EQ(top._min, Vec3(0, 1, 0));
    EXPECT_EQ(top._max, Vec3(1, 1, 1));

    const std::string folder = path.substr(0, path.rfind('/') + 1);
    ASSERT_EQ(materials.materials.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const MaterialData& m = materials.materials[k];
        EXPECT_EQ(m.id, std::to_string(k));
        ASSERT_EQ(m.textures.size(), 1u);
        EXPECT_EQ(m.textures[0].filename, folder + (k == 0 ? "red.png" : "blue.png"));
        EXPECT_EQ(m.textures[0].type, TextureUsage::DIFFUSE);
        EXPECT_EQ(m.textures[0].id, "");
        EXPECT_EQ(m.textures[0].wrapModeU, 33071u);
        EXPECT_EQ(m.textures[0].wrapModeV, 33071u);
    }
    EXPECT_TRUE(nodes.skeleton.empty());
    ASSERT_EQ(nodes.nodes.size(), 2u);
    const char* names[] = {"sides", "caps"};
    for (size_t k = 0; k < 2; ++k) {
        const NodeData& n = *nodes.nodes[k];
        EXPECT_EQ(n.id, names[k]);
        EXPECT_EQ(n.transform, Mat4::IDENTITY);
        EXPECT_TRUE(n.children.empty());
        ASSERT_EQ(n.parts.size(), 1u);
        EXPECT_EQ(n.parts[0]->meshPartId, std::to_string(k));
        EXPECT_EQ(n.parts[0]->materialId, std::to_string(k));
        EXPECT_TRUE(n.parts[0]->bones.empty());
    }
}

TEST_F(ObjModels, LayoutsTexturesAndEmptyModels) {
    // Positions only: one attribute, three floats a vertex; no texture name
    // gives a material of no texture (the folder is no texture).
    const std::string plain = _dir.write("plain.obj", "v 0 0 0\nv 1 0 0\nv 0 2 0\nf 1 2 3\n");
    ASSERT_TRUE(load(plain));
    ASSERT_EQ(meshes.meshes[0]->attributes.size(), 1u);
    EXPECT_EQ(meshes.meshes[0]->getVertexStrideInBytes(), 12);
    EXPECT_EQ(meshes.meshes[0]->vertices, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 2, 0}));
    ASSERT_EQ(materials.materials.size(), 1u);
    EXPECT_TRUE(materials.materials[0].textures.empty());

    // Texture coordinates without normals: position then coordinate.
    ASSERT_TRUE(load(_dir.write("uv.obj", "v 0 0 0\nv 1 0 0\nv 0 2 0\nvt 0.5 0.25\nf 1/1 2/1 3/1\n")));
    ASSERT_EQ(meshes.meshes[0]->attributes.size(), 2u);
    EXPECT_EQ(meshes.meshes[0]->attributes[1].vertexAttrib, 2);
    EXPECT_EQ(meshes.meshes[0]->vertices, (std::vector<float>{0, 0, 0, 0.5f, 0.25f, 1, 0, 0, 0.5f, 0.25f, 0, 2, 0, 0.5f, 0.25f}));

    // A name without '/': texture names stay bare.
    _dir.write("t.mtl", "newmtl t\nmap_Kd t.png\n");
    _dir.write("bare.obj", "mtllib t.mtl\nv 0 0 0\nv 1 0 0\nv 0 2 0\nusemtl t\nf 1 2 3\n");
    ASSERT_TRUE(load("bare.obj"));  // found through the resource root
    EXPECT_EQ(materials.materials[0].textures[0].filename, "t.png");

    // No shapes: one mesh without parts, nothing else, and success.
    ASSERT_TRUE(load(_dir.write("none.obj", "v 0 0 0\n# nothing drawn\n")));
    ASSERT_EQ(meshes.meshes.size(), 1u);
    EXPECT_TRUE(meshes.meshes[0]->partIndices.empty());
    EXPECT_TRUE(materials.materials.empty());
    EXPECT_TRUE(nodes.nodes.empty());
}

TEST_F(ObjModels, FailuresAreLoggedAndLeaveTheListsEmpty) {
    ASSERT_TRUE(load(_dir.write("first.obj", "v 0 0 0\nv 1 0 0\nv 0 2 0\nf 1 2 3\n")));
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    } cases[] = {
        {"missing file", _dir.str() + "/absent.obj",
         "Get data from file(" + _dir.str() + "/absent.obj) failed! (it cannot be opened)"},
        // Normals for some corners only would not line up with the positions.
        {"some normals", _dir.write("some.obj", "v 0 0 0\nv 1 0 0\nv 0 2 0\nvn 0 0 1\nf 1//1 2 3\n"),
         "some.obj: normals or texture coordinates are given for some face corners only"},
        {"some coordinates", _dir.write("somet.obj", "v 0 0 0\nv 1 0 0\nv 0 2 0\nvt 0 0\nf 1 2/1 3\n"),
         "somet.obj: normals or texture coordinates are given for some face corners only"},
        {"bad index", _dir.write("bad.obj", "v 0 0 0\nf 1 2 3\n"), "bad.obj: Face index out of range"},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        EXPECT_FALSE(load(c.path)) << c.name;
        EXPECT_TRUE(meshes.meshes.empty()) << c.name;
        EXPECT_TRUE(materials.materials.empty()) << c.name;
        EXPECT_TRUE(nodes.nodes.empty()) << c.name;
        bool found = false;
        for (const std::string& line : capture.lines()) found = found || line.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << c.name << ": " << c.message;
    }
}

// Every prefix of the cube, and every byte replaced by characters that change
// what a statement means: each load fails with an error text or gives a
// model whose indices all name its vertices (no sanitizer report either way).
TEST_F(ObjModels, EveryCutAndChangedByteLoadsCleanly) {
    _dir.write("cube.mtl", fixtureText("cube.mtl"));
    const std::string whole = fixtureText("cube.obj");
    ASSERT_FALSE(whole.empty());
    const std::string path = _dir.str() + "/swept.obj";
    auto check = [&](const std::string& text, const std::string& what) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        MeshDataList m;
        MaterialDataList t;
        NodeDataList n;
        LogCapture capture;
        if (!Bundle3D::loadObjModel(m, t, n, path)) {
            EXPECT_TRUE(m.meshes.empty()) << what;
            EXPECT_FALSE(capture.lines().empty()) << what;
            return;
        }
        const MeshData& mesh = *m.meshes[0];
        const size_t vertices = mesh.getVertexCount();
        EXPECT_EQ(mesh.vertices.size(), vertices * static_cast<size_t>(mesh.getFloatsPerVertex())) << what;
        for (const MeshData::IndexArray& part : mesh.partIndices) {
            for (uint16_t i : part) {
                ASSERT_LT(i, vertices) << what;
            }
        }
    };
    for (size_t size = 0; size < whole.size(); ++size) check(whole.substr(0, size), "cut at " + std::to_string(size));
    const char replacements[] = {'-', '/', '9', '\n', '\0'};
    for (size_t at = 0; at < whole.size(); ++at) {
        for (char r : replacements) {
            std::string changed = whole;
            changed[at] = r;
            check(changed, "byte " + std::to_string(at) + " = " + std::to_string(r));
        }
    }
}

// A grid of quads in two groups, with texture coordinates, normals and some
// negative indices: the shapes' triangle and vertex counts against what the
// outside reader reports for its meshes. Runs where assimp-utils is installed.
TEST_F(ObjModels, LargerModelCountsMatchAnOutsideReader) {
    if (!std::filesystem::exists("/usr/bin/assimp")) GTEST_SKIP() << "assimp-utils is not installed";
    const int n = 60;
    std::ostringstream obj;
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) obj << "v " << x << " " << y << " " << (x * y % 7) * 0.25 << "\n";
    }
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) obj << "vt " << x / double(n) << " " << y / double(n) << "\n";
    }
    obj << "vn 0 0 1\n";
    const int count = (n + 1) * (n + 1);
    for (int y = 0; y < n; ++y) {
        if (y == 0) obj << "g low\n";
        if (y == n / 2) obj << "g high\n";
        for (int x = 0; x < n; ++x) {
            const int a = y * (n + 1) + x + 1;
            const int corners[] = {a, a + 1, a + n + 2, a + n + 1};
            obj << "f";
            for (int c : corners) {
                if ((x + y) % 5 == 0) {
                    obj << " " << c - count - 1 << "/" << c - count - 1 << "/-1";  // from the end
                } else {
                    obj << " " << c << "/" << c << "/1";
                }
            }
            obj << "\n";
        }
    }
    const std::string path = _dir.write("grid.obj", obj.str());
    ObjModel model;
    ASSERT_EQ(ObjLoader::loadObj(model, path, nullptr), "");
    ASSERT_EQ(model.shapes.size(), 2u);

    FILE* pipe = popen(("/usr/bin/assimp info '" + path + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[4096];
    while (size_t got = fread(buffer, 1, sizeof(buffer), pipe)) report.append(buffer, got);
    pclose(pipe);
    // "    0 (low): [1891 / 0 / 3600 | triangle]"
    const std::regex meshLine(R"(\d+ \((\w+)\): \[(\d+) / \d+ / (\d+) )");
    std::vector<std::tuple<std::string, size_t, size_t>> theirs;
    for (auto it = std::sregex_iterator(report.begin(), report.end(), meshLine); it != std::sregex_iterator(); ++it) {
        theirs.emplace_back((*it)[1], std::stoul((*it)[2]), std::stoul((*it)[3]));
    }
    ASSERT_EQ(theirs.size(), 2u) << report;
    for (size_t k = 0; k < 2; ++k) {
        const ObjShape& shape = model.shapes[k];
        const std::set<uint16_t> used(shape.indices.begin(), shape.indices.end());
        EXPECT_EQ(std::get<0>(theirs[k]), shape.name);
        EXPECT_EQ(std::get<1>(theirs[k]), used.size()) << shape.name;
        EXPECT_EQ(std::get<2>(theirs[k]), shape.indices.size() / 3) << shape.name;
    }
    // The rows of the seam are shared by both groups, and stored once.
    EXPECT_EQ(model.positions.size() / 3, static_cast<size_t>(count));
}

}  // namespace
}  // namespace ge::test
