// The OBJ loader: corners, faces, groups and materials, and damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "3d/ObjLoader.h"
#include "ResourceRoot.h"
#include "TestSupport.h"

namespace ge::test {
namespace {

class ObjLoading : public ::testing::Test {
protected:
    ObjLoading() { setenv("GE_WRITABLE_PATH", (_dir.str() + "/writable").c_str(), 1); }
    // Writes the OBJ text (and an MTL text as "m.mtl" beside it) and loads it.
    std::string load(const std::string& obj, const std::string& mtl = "") {
        if (!mtl.empty()) _dir.write("m.mtl", mtl);
        return ObjLoader::loadObj(_model, _dir.write("model" + std::to_string(++_count) + ".obj", obj), nullptr);
    }
    std::vector<std::string> shapeNames() const {
        std::vector<std::string> names;
        for (const ObjShape& s : _model.shapes) names.push_back(s.name);
        return names;
    }
    TempDir _dir;
    ResourceRoot _root{_dir.str()};
    ObjModel _model;
    int _count = 0;
};

const char* const kFourCorners = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

TEST_F(ObjLoading, FacesAreFannedAndCornersResolved) {
    ASSERT_EQ(load(std::string(kFourCorners) + "f 1 2 3 4\n"), "");
    ASSERT_EQ(_model.shapes.size(), 1u);
    EXPECT_EQ(_model.shapes[0].name, "");  // no "g" or "o": one unnamed shape
    EXPECT_EQ(_model.shapes[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(_model.positions.size(), 12u);
    EXPECT_TRUE(_model.normals.empty());
    EXPECT_TRUE(_model.texcoords.empty());

    // Negative indices count back from the positions read before the face.
    ASSERT_EQ(load(std::string(kFourCorners) + "f -1 -2 -3\nv 5 5 5\n"), "");
    EXPECT_EQ(_model.positions, (std::vector<float>{0, 1, 0, 1, 1, 0, 1, 0, 0}));

    // One normal for every corner: stored once per vertex.
    ASSERT_EQ(load("v 1 0 0\nv 2 0 0\nv 3 0 0\nvn 9 9 9\nvn 0 0 1\nf 1//2 2//2 3//2\n"), "");
    EXPECT_EQ(_model.positions.size(), 9u);
    EXPECT_EQ(_model.normals, (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_TRUE(_model.texcoords.empty());

    // Faces of fewer than three corners add no triangle, but still a shape.
    ASSERT_EQ(load(std::string(kFourCorners) + "f 1 2\n"), "");
    ASSERT_EQ(_model.shapes.size(), 1u);
    EXPECT_TRUE(_model.shapes[0].indices.empty());
}

TEST_F(ObjLoading, EqualCornersShareOneVertexAcrossGroups) {
    const std::string obj = std::string(kFourCorners) +
                            "vt 0 0\nvt 1 1\nvn 0 0 1\nvn 0 1 0\n"
                            "g a\nf 1/1/1 2/2/1 3/1/1\n"
                            "g b\nf 3/1/1 2/2/1 4/1/1\n"  // two corners again
                            "f 1/1/2 2/2/1 3/1/1\n";      // position 1 with another normal
    ASSERT_EQ(load(obj), "");
    ASSERT_EQ(_model.shapes.size(), 2u);
    EXPECT_EQ(_model.shapes[0].indices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(_model.shapes[1].indices, (std::vector<uint16_t>{2, 1, 3, 4, 1, 2}));
    EXPECT_EQ(_model.positions.size(), 15u);
    EXPECT_EQ(_model.normals.size(), 15u);
    EXPECT_EQ(_model.texcoords.size(), 10u);
    EXPECT_EQ(_model.texcoords[2], 1.0f);  // stored as written, v not flipped
}

TEST_F(ObjLoading, GroupsAndObjectsNameTheShapes) {
    struct Case {
        const char* name;
        std::string obj;
        std::vector<std::string> shapes;
    } cases[] = {
        {"no group before the first faces", std::string(kFourCorners) + "g first\nf 1 2 3\n", {"first"}},
        {"a group without names", std::string(kFourCorners) + "g a\nf 1 2 3\ng \nf 1 3 4\n", {"a", ""}},
        // A keyword counts only when a space or tab follows it.
        {"g alone is no group", std::string(kFourCorners) + "g a\nf 1 2 3\ng\nf 1 3 4\n", {"a"}},
        {"the first of several names", std::string(kFourCorners) + "g a b\nf 1 2 3\n", {"a"}},
        {"an object's first word", std::string(kFourCorners) + "o thing two\nf 1 2 3\n", {"thing"}},
        {"groups without faces make no shape", std::string(kFourCorners) + "g a\ng b\nf 1 2 3\ng c\n", {"b"}},
        {"other statements are passed over", std::string(kFourCorners) + "s 1\nl 1 2\nvp 0 0\nx y\nf 1 2 3\n", {""}},
        {"line feeds after carriage returns",
         "v 0 0 0\r\nv 1 0 0\r\nv 1 1 0\r\ng a\r\nf 1 2 3\r\n", {"a"}},
        {"carriage returns alone", "v 0 0 0\rv 1 0 0\rv 1 1 0\rg a\rf 1 2 3\r", {"a"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(load(c.obj), "") << c.name;
        EXPECT_EQ(shapeNames(), c.shapes) << c.name;
    }
    ASSERT_EQ(load("v 0 0 0\rv 1 0 0\rv 1 1 0\rf 1 2 3\r"), "");
    EXPECT_EQ(_model.shapes[0].indices.size(), 3u);
}

TEST_F(ObjLoading, MaterialsFollowTheLibraryAndTheLastUsemtl) {
    const std::string mtl =
        "newmtl a\nKd 1 0 0\nmap_Kd a.png\r\n"
        "newmtl b\nKa 0.1 0.2 0.3\nKd 0 1 0\nKs 1 1 1\nKe 0 0 2\nKt 0.5 0.5 0.5\nNs 20\nNi 1.5\nillum 2\nTr 0.3\n"
        "map_Kd  b.png\nmap_Ka ka.png\nmap_Ks ks.png\nmap_Ns ns.png\nsharpness 60\nsharpness 70\n"
        "newmtl a\nKd 0 0 1\n";  // a second "a": the first one is kept
    ASSERT_EQ(load(std::string(kFourCorners) +
                       "mtllib m.mtl\ng one\nusemtl a\nf 1 2 3\nusemtl b\nf 1 3 4\n"
                       "g two\nusemtl a\nf 1 2 4\ng three\nusemtl nothing\nf 2 3 4\n",
                   mtl),
              "");
    ASSERT_EQ(_model.shapes.size(), 3u);
    // Two materials in one group: the one current at the flush holds for all its faces.
    const ObjMaterial& b = _model.shapes[0].material;
    EXPECT_EQ(b.name, "b");
    EXPECT_EQ(_model.shapes[0].indices.size(), 6u);
    EXPECT_EQ(b.ambient[2], 0.3f);
    EXPECT_EQ(b.diffuse[1], 1.0f);
    EXPECT_EQ(b.specular[0], 1.0f);
    EXPECT_EQ(b.emission[2], 2.0f);
    EXPECT_EQ(b.transmittance[1], 0.5f);
    EXPECT_EQ(b.shininess, 20.0f);
    EXPECT_EQ(b.ior, 1.5f);
    EXPECT_EQ(b.illum, 2);
    EXPECT_FLOAT_EQ(b.dissolve, 0.3f);  // "Tr" as written, not 1 - 0.3
    EXPECT_EQ(b.diffuseTexture, "b.png");
    EXPECT_EQ(b.ambientTexture, "ka.png");
    EXPECT_EQ(b.specularTexture, "ks.png");
    EXPECT_EQ(b.shininessTexture, "ns.png");
    EXPECT_EQ(b.extraParameters.at("sharpness"), "60");  // the first of a key wins

    const ObjMaterial& a = _model.shapes[1].material;
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.diffuse[0], 1.0f);
    EXPECT_EQ(a.diffuseTexture, "a.png");  // no carriage return

    // A name the library does not define: a fresh material.
    const ObjMaterial& fresh = _model.shapes[2].material;
    EXPECT_EQ(fresh.name, "");
    EXPECT_EQ(fresh.diffuse[0], 0.0f);
    EXPECT_EQ(fresh.dissolve, 1.0f);
    EXPECT_EQ(fresh.shininess, 1.0f);
    EXPECT_EQ(fresh.diffuseTexture, "");
}

TEST_F(ObjLoading, ALaterLibraryReplacesTheFirst) {
    _dir.write("x.mtl", "newmtl x\nmap_Kd x.png\n");
    _dir.write("y.mtl", "newmtl y\nmap_Kd y.png\n");
    ASSERT_EQ(load(std::string(kFourCorners) + "mtllib x.mtl\nmtllib y.mtl\nusemtl x\nf 1 2 3\ng \nusemtl y\nf 1 2 3\n"
                   "g \nmtllib x.mtl\nusemtl x\nf 1 2 3\n"),
              "");
    ASSERT_EQ(_model.shapes.size(), 3u);
    EXPECT_EQ(_model.shapes[0].material.name, "");
    EXPECT_EQ(_model.shapes[1].material.diffuseTexture, "y.png");
    EXPECT_EQ(_model.shapes[2].material.diffuseTexture, "x.png");  // named again: read again
}

// A library that cannot be read, or whose name leaves the model's folder,
// leaves the model without materials but keeps every face.
TEST_F(ObjLoading, UnreadableOrRefusedLibrariesKeepTheFaces) {
    TempDir outside;
    outside.write("secret.mtl", "newmtl s\nmap_Kd s.png\n");
    const std::string names[] = {"missing.mtl", "../" + outside.path().filename().string() + "/secret.mtl",
                                 outside.str() + "/secret.mtl"};
    for (const std::string& name : names) {
        LogCapture capture;
        ASSERT_EQ(load(std::string(kFourCorners) + "f 1 2 3\nmtllib " + name + "\nusemtl s\nf 1 3 4\n"), "") << name;
        ASSERT_EQ(_model.shapes.size(), 1u) << name;
        EXPECT_EQ(_model.shapes[0].indices.size(), 6u) << name;
        EXPECT_EQ(_model.shapes[0].material.name, "") << name;
        EXPECT_FALSE(capture.lines().empty()) << name;
    }
    ObjMaterialMap materials;
    materials["old"] = ObjMaterial();
    EXPECT_EQ(ObjLoader::loadMtl(materials, "none.mtl", "/nowhere/"), "Cannot open file [/nowhere/none.mtl]\n");
    EXPECT_TRUE(materials.empty());
}

TEST_F(ObjLoading, NumbersAndLinesAreReadWhole) {
    // The exponent counts, however many digits come before it.
    ASSERT_EQ(load("v 1.123456789e2 -2.5E-1 3\nv 0 0 0\nv 0 0 0\nf 1 2 3\n"), "");
    EXPECT_FLOAT_EQ(_model.positions[0], 112.3456789f);
    EXPECT_FLOAT_EQ(_model.positions[1], -0.25f);
    // A line longer than any buffer is read to its end and the file goes on.
    const std::string comment = "# " + std::string(20000, 'x') + "\n";
    ASSERT_EQ(load(comment + std::string(kFourCorners) + "g " + std::string(9000, 'n') + "\nf 1 2 3\n"), "");
    ASSERT_EQ(_model.shapes.size(), 1u);
    EXPECT_EQ(_model.shapes[0].name.size(), 9000u);
    // The text ends at the first zero byte.
    ASSERT_EQ(load(std::string(kFourCorners) + "f 1 2 3\n" + std::string(1, '\0') + "f 1 3 4\n"), "");
    EXPECT_EQ(_model.shapes[0].indices.size(), 3u);
}

TEST_F(ObjLoading, BadFilesGiveAnErrorAndAnEmptyModel) {
    std::string tooMany;
    for (int i = 0; i < 65537 + 2; ++i) tooMany += "v " + std::to_string(i) + " 0 0\n";
    for (int i = 1; i <= 65537; ++i) {
        tooMany += "f " + std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + "\n";
    }
    struct Case {
        const char* name;
        std::string obj;
        const char* error;  // the start of the error text
    } cases[] = {
        {"position past the end", std::string(kFourCorners) + "f 1 2 5\n", "Face index out of range"},
        {"position before it is read", "f 1 2 3\nv 0 0 0\nv 0 0 0\nv 0 0 0\n", "Face index out of range"},
        {"negative past the start", std::string(kFourCorners) + "f -1 -2 -5\n", "Face index out of range"},
        {"normal past the end", std::string(kFourCorners) + "vn 0 0 1\nf 1//1 2//2 3//1\n", "Face index out of range"},
        {"texture coordinate past the end", std::string(kFourCorners) + "vt 0 0\nf 1/2 2/1 3/1\n",
         "Face index out of range"},
        {"an empty file", "", "Cannot open file ["},
        {"more vertices than 16-bit indices", tooMany, "More than 65536 vertices"},
    };
    for (const Case& c : cases) {
        _model.positions = {1, 2, 3};
        EXPECT_EQ(load(c.obj).rfind(c.error, 0), 0u) << c.name;
        EXPECT_TRUE(_model.positions.empty()) << c.name;
        EXPECT_TRUE(_model.shapes.empty()) << c.name;
    }
    EXPECT_EQ(ObjLoader::loadObj(_model, "absent.obj", nullptr), "Cannot open file [absent.obj]\n");
}

TEST(ObjLoaderHelpers, TrimLineEndAndInitMaterial) {
    EXPECT_EQ(ObjLoader::trimLineEnd("a b\r\n\r"), "a b");
    EXPECT_EQ(ObjLoader::trimLineEnd("\r\n"), "");
    EXPECT_EQ(ObjLoader::trimLineEnd(" x "), " x ");
    ObjMaterial m;
    m.name = "n";
    m.ior = 2.5f;
    m.diffuse[1] = 1;
    m.diffuseTexture = "t";
    m.extraParameters["k"] = "v";
    ObjLoader::initMaterial(m);
    EXPECT_EQ(m.name, "");
    EXPECT_EQ(m.diffuse[1], 0.0f);
    EXPECT_EQ(m.shininess, 1.0f);
    EXPECT_EQ(m.dissolve, 1.0f);
    EXPECT_EQ(m.ior, 2.5f);  // kept
    EXPECT_TRUE(m.diffuseTexture.empty());
    EXPECT_TRUE(m.extraParameters.empty());
}

}  // namespace
}  // namespace ge::test
