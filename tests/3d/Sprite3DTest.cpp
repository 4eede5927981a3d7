// 3D sprites on real GL: a textured cube seen by a perspective camera, the
// cache of loaded models, program choice by lights, the box, attach nodes,
// and meshes and their buffers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "3d/AttachNode.h"
#include "3d/Mesh.h"
#include "3d/Sprite3D.h"
#include "BundleFixtures.h"
#include "RecordingNode.h"
#include "ResourceRoot.h"
#include "TestSupport.h"
#include "WindowStage.h"
#include "core/Director.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Image.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Scene.h"

namespace ge::test {
namespace {

std::string fixtureText(const std::string& name) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/obj/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class Sprite3DTest : public ::testing::Test {
protected:
    Sprite3DTest() {
        setenv("GE_WRITABLE_PATH", (_dir.str() + "/writable").c_str(), 1);
        _dir.write("cube.obj", fixtureText("cube.obj"));
        _dir.write("cube.mtl", fixtureText("cube.mtl"));
        writePng("red.png", 255, 0, 0);
        writePng("blue.png", 0, 0, 255);
        writePng("green.png", 0, 255, 0);
    }
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        setLogToStdout(false);
    }
    void writePng(const std::string& name, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 4; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
        Image image;
        ASSERT_TRUE(image.initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 2, 2, 8));
        ASSERT_TRUE(image.saveToFile(_dir.str() + "/" + name, false));
    }
    // A scene with a perspective camera at (0.5, 0.5, 4) looking at the cube's centre.
    Scene* sceneWithCamera() {
        Scene* scene = stage.runScene();
        Camera* camera = Camera::createPerspective(40, 1, 0.5f, 50);
        camera->setCameraFlag(2);
        camera->setPosition3D(Vec3(0.5f, 0.5f, 4));
        camera->lookAt(Vec3(0.5f, 0.5f, 0.5f), Vec3(0, 1, 0));
        scene->addChild(camera);
        return scene;
    }
    Sprite3D* addCube(Scene* scene, const std::string& path = "cube.obj") {
        Sprite3D* cube = Sprite3D::create(path);
        if (!cube) return nullptr;
        cube->setCameraMask(2);
        scene->addChild(cube);
        return cube;
    }
    GLProgram* programOf(Mesh* mesh) { return mesh->getGLProgramState()->getGLProgram(); }
    GLProgram* program(const char* name) { return GLProgramCache::getInstance()->getGLProgram(name); }

    TempDir _dir;
    ResourceRoot _root{_dir.str()};
    WindowStage stage{64, 64};
};

TEST_F(Sprite3DTest, ATexturedCubeIsDrawnWithTheDepthTest) {
    // The cube without its groups: one shape, one node, whose material is
    // the last one named ("blue"); its meshes belong to the sprite itself.
    std::string box = fixtureText("cube.obj");
    for (size_t at; (at = box.find("\ng ")) != std::string::npos;) box.erase(at + 1, box.find('\n', at + 1) - at);
    _dir.write("box.obj", box);
    Scene* scene = sceneWithCamera();
    Sprite3D* front = addCube(scene, "box.obj");
    ASSERT_NE(front, nullptr);
    ASSERT_EQ(front->getMeshCount(), 1u);
    // A second cube behind the first, drawn after it: the depth test keeps the front.
    Sprite3D* back = addCube(scene, "box.obj");
    ASSERT_NE(back, nullptr);
    back->setPosition3D(Vec3(0, 0, -2));
    back->setTexture("green.png");
    stage.frame();

    EXPECT_EQ(stage.pixel(32, 32), (RGBA{0, 0, 255, 255}));
    // Outside the cube: the clear colour.
    EXPECT_EQ(stage.pixel(1, 1), (RGBA{0, 0, 0, 255}));
    // Hidden, the front cube uncovers the green one behind it.
    front->getMesh()->setVisible(false);
    stage.frame();
    EXPECT_EQ(stage.pixel(32, 32), (RGBA{0, 255, 0, 255}));
    // The back cube, farther away, covers less of the picture.
    EXPECT_EQ(stage.pixel(32, 12), (RGBA{0, 0, 0, 255}));
}

// A shape whose material names no texture, or that has no material at
// all, is drawn untextured: nothing else is read for it (no line names a
// file of the model's folder).
TEST_F(Sprite3DTest, ShapesNamingNoTextureReadNothingMore) {
    _dir.write("plain.mtl", "newmtl grey\nKd 0.5 0.5 0.5\n");
    _dir.write("untextured.obj", "mtllib plain.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\ng a\nusemtl grey\nf 1 2 3\n"
                                 "g b\nf 3 2 1\n");
    _dir.write("bare.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    Scene* scene = sceneWithCamera();
    for (const char* name : {"untextured.obj", "bare.obj", "cube.obj"}) {
        LogCapture log;
        Sprite3D* model = addCube(scene, name);
        ASSERT_NE(model, nullptr) << name;
        stage.frame();
        for (const std::string& line : log.lines()) {
            if (line.find(_dir.str()) != std::string::npos) ADD_FAILURE() << name << ": " << line;
        }
    }
}

TEST_F(Sprite3DTest, TheSamePathReadsNoFileAndSharesProgramStatesUntilLightingChanges) {
    Scene* scene = sceneWithCamera();
    Sprite3D* first = addCube(scene);
    ASSERT_NE(first, nullptr);
    // The model's two shapes became two nodes: two child sprites.
    EXPECT_EQ(first->getMeshCount(), 0u);
    auto childMeshes = [](Sprite3D* s) {
        std::vector<Mesh*> out;
        for (Node* child : s->getChildren()) {
            if (auto* c = dynamic_cast<Sprite3D*>(child)) out.push_back(c->getMesh());
        }
        return out;
    };
    ASSERT_EQ(childMeshes(first).size(), 2u);
    EXPECT_EQ(childMeshes(first)[0]->getName(), "sides");

    std::filesystem::remove(_dir.str() + "/cube.obj");
    Sprite3D* second = addCube(scene);
    ASSERT_NE(second, nullptr) << "read again instead of taken from the cache";
    EXPECT_EQ(Sprite3D::create("./cube.obj"), nullptr);  // another string: read again, and gone

    // A model of one node: every part is a mesh of the sprite itself.
    _dir.write("one.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nf 1/1 2/2 3/2 4/1\n");
    Sprite3D* one = addCube(scene, "one.obj");
    Sprite3D* oneAgain = addCube(scene, "one.obj");
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->getMeshCount(), 1u);
    EXPECT_EQ(one->getMesh()->getGLProgramState(), oneAgain->getMesh()->getGLProgramState());
    EXPECT_EQ(programOf(one->getMesh()), program(GLProgram::SHADER_3D_POSITION_TEXTURE));

    // A light whose flag shares no bit with the mask keeps the unlit programs.
    DirectionLight* light = DirectionLight::create(Vec3(0, 0, -1), Color3B::WHITE);
    light->setLightFlag(LightFlag::LIGHT1);
    scene->addChild(light);
    one->setLightMask(1u);  // LIGHT0 only
    oneAgain->setLightMask(1u);
    stage.frame();
    EXPECT_FALSE(one->isShaderUsingLight());
    EXPECT_EQ(one->getMesh()->getGLProgramState(), oneAgain->getMesh()->getGLProgramState());
    // A matching bit: each sprite chooses its own states; without normals the program stays unlit.
    one->setLightMask(2u);
    stage.frame();
    EXPECT_TRUE(one->isShaderUsingLight());
    EXPECT_NE(one->getMesh()->getGLProgramState(), oneAgain->getMesh()->getGLProgramState());
    EXPECT_EQ(programOf(one->getMesh()), program(GLProgram::SHADER_3D_POSITION_TEXTURE));
    // The cube has normals: lit, its parts take the normal-textured program.
    for (Mesh* mesh : childMeshes(second)) EXPECT_EQ(programOf(mesh), program(GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE));
}

TEST_F(Sprite3DTest, PathsThatCannotBeLoadedGiveNull) {
    _dir.write("bad.c3b", "C3X garbage");
    _dir.write("broken.obj", "v 0 0 0\nf 1 2 3\n");
    const char* paths[] = {"missing.obj", "bad.c3b", "broken.obj", "cube.objx", "obj", "cube.png"};
    for (const char* path : paths) {
        EXPECT_EQ(Sprite3D::create(path), nullptr) << path;
    }
    // The suffix is compared lower-cased.
    _dir.write("upper.OBJ", fixtureText("cube.obj"));
    EXPECT_NE(Sprite3D::create("upper.OBJ"), nullptr);
}

// A cut bundle is a failure, not an empty model: every cut gives null or
// the whole model's meshes; a damaged one never more than that.
TEST_F(Sprite3DTest, CutAndDamagedBundlesGiveNullOrTheWholeModel) {
    std::mt19937 random(23);
    for (const char* suffix : {".c3b", ".c3t"}) {
        SCOPED_TRACE(suffix);
        const std::string whole = bundleFixture(std::string("forms/v0.3/model") + suffix);
        ASSERT_FALSE(whole.empty());
        Sprite3D* full = Sprite3D::create(_dir.write(std::string("full") + suffix, whole));
        ASSERT_NE(full, nullptr);
        const size_t meshes = full->getMeshCount();
        ASSERT_GE(meshes, 1u);
        for (size_t size = 1; size < whole.size(); size += 3) {
            LogCapture quiet;
            const std::string name = "cut" + std::to_string(size) + suffix;
            Sprite3D* sprite = Sprite3D::create(_dir.write(name, whole.substr(0, size)));
            if (sprite) {
                EXPECT_EQ(sprite->getMeshCount(), meshes) << "cut at " << size;
            }
        }
        for (int round = 0; round < 200; ++round) {
            LogCapture quiet;
            std::string damaged = whole;
            for (int i = 0; i < 3; ++i) damaged[random() % damaged.size()] = static_cast<char>(random());
            const std::string name = "damaged" + std::to_string(round) + suffix;
            Sprite3D* sprite = Sprite3D::create(_dir.write(name, damaged));
            if (sprite) {
                EXPECT_LE(sprite->getMeshCount(), meshes) << "round " << round;
            }
        }
    }
}

// Small models (2.5 KB of text, 1.5 KB binary) whose vertex attribute names a
// type GL refuses: made with type 0, the first draw left the array enabled on
// no data and the driver read near address 0. Refused at read, in one line.
TEST_F(Sprite3DTest, ModelsWithAnAttributeTypeGLRefusesAreRefusedInOneLine) {
    struct Case {
        const char* fixture;
        const char* type;
    };
    const Case cases[] = {
        {"forms/v0.2/model.c3t", "GL_FLOAX"},
        {"forms/v0.5/model.c3b", "GL_FLOAX"},  // the binary form: a name of the same length
        {"forms/v0.2/model.c3t", "REPEAT"},
        {"forms/v0.2/model.c3t", "GL_INT"},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.type);
        std::string model = bundleFixture(c.fixture);
        const size_t at = model.find("GL_FLOAT");
        ASSERT_NE(at, std::string::npos);
        model.replace(at, 8, c.type);
        const std::string fixture = c.fixture;
        const std::string name = "typed" + std::to_string(++made) + fixture.substr(fixture.rfind('.'));
        _dir.write(name, model);
        LogCapture log;
        EXPECT_EQ(Sprite3D::create(name), nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("an attribute of type"), std::string::npos) << log.lines()[0];
    }
}

TEST_F(Sprite3DTest, BundlesBuildNodesSkinsAndAttachNodes) {
    // A two-bone bundle: a skinned mesh of the sprite, and a plain node.
    const std::string bundle = _dir.write("rig/model.c3t", R"({"version":"0.5",
        "meshes":[{"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"},
                                 {"size":2,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_TEX_COORD"},
                                 {"size":4,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_BLEND_WEIGHT"},
                                 {"size":4,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_BLEND_INDEX"}],
                   "vertices":[0,0,0, 0,0, 1,0,0,0, 0,0,0,0,
                               1,0,0, 1,0, 1,0,0,0, 1,0,0,0,
                               1,1,0, 1,1, 1,0,0,0, 1,0,0,0],
                   "parts":[{"id":"p","indices":[0,1,2]}]}],
        "materials":[{"id":"m","textures":[{"filename":"../red.png","type":"DIFFUSE","wrapModeU":"CLAMP","wrapModeV":"CLAMP"},
                                            {"filename":"../red.png","type":"TRANSPARENCY","wrapModeU":"CLAMP","wrapModeV":"CLAMP"}]}],
        "nodes":[{"id":"root","skeleton":true,"transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1],
                  "children":[{"id":"tip","transform":[1,0,0,0,0,1,0,0,0,0,1,0,2,0,0,1]}]},
                 {"id":"body","skeleton":false,
                  "parts":[{"meshpartid":"p","materialid":"m","bones":[
                      {"node":"root","transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]},
                      {"node":"tip","transform":[1,0,0,0,0,1,0,0,0,0,1,0,-2,0,0,1]}]}]},
                 {"id":"empty","transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,5,0,1]}]})");
    Scene* scene = sceneWithCamera();
    Sprite3D* sprite = addCube(scene, bundle);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->getMeshCount(), 1u);
    Mesh* mesh = sprite->getMesh();
    EXPECT_EQ(mesh->getName(), "body");
    ASSERT_NE(mesh->getSkin(), nullptr);
    EXPECT_EQ(mesh->getSkin()->getSkinBoneCount(), 2u);
    EXPECT_TRUE(mesh->isTransparent());
    EXPECT_EQ(programOf(mesh), program(GLProgram::SHADER_3D_SKINPOSITION_TEXTURE));
    EXPECT_EQ(sprite->getMeshByName("nothing"), nullptr);
    ASSERT_NE(sprite->getSkeleton(), nullptr);
    EXPECT_EQ(sprite->getSkeleton()->getBoneCount(), 2u);
    // The node without parts: a plain child carrying its id.
    Node* empty = sprite->getChildByName("empty");
    ASSERT_NE(empty, nullptr);

    // An attach node follows its bone; asked twice, the same node.
    AttachNode* tip = sprite->getAttachNode("tip");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(sprite->getAttachNode("tip"), tip);
    EXPECT_EQ(sprite->getAttachNode("no such bone"), nullptr);
    std::vector<std::string> journal;
    RecordingNode* follower = RecordingNode::create("follower", &journal);
    tip->addChild(follower);
    stage.frame();
    EXPECT_NEAR(follower->lastDrawTransform.m[12], 2, 1e-4f);
    EXPECT_NEAR(follower->lastDrawTransform.m[13], 0, 1e-4f);
    // Turning the root bone carries the tip, and its follower, without a call from the script.
    const float rz90[] = {0, 0, 0.70710678f, 0.70710678f};
    sprite->getSkeleton()->getBoneByName("root")->setAnimationValue(nullptr, rz90, nullptr, nullptr, 1);
    stage.frame();
    EXPECT_NEAR(follower->lastDrawTransform.m[12], 0, 1e-4f);
    EXPECT_NEAR(follower->lastDrawTransform.m[13], 2, 1e-4f);
    // The skinned command carries the two bones' palette.
    EXPECT_EQ(mesh->getSkin()->getMatrixPaletteSize(), 6);
    RefPtr<AttachNode> kept(tip);
    sprite->removeAttachNode("tip");
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_NE(sprite->getAttachNode("tip"), nullptr);  // made anew

    // A skin naming a bone the skeleton lacks: the model is refused.
    const std::string missing = _dir.write("rig/ghost.c3t", R"({"version":"0.5",
        "meshes":[{"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"}],
                   "vertices":[0,0,0,1,0,0,1,1,0],"parts":[{"id":"p","indices":[0,1,2]}]}],
        "materials":[],
        "nodes":[{"id":"root","skeleton":true},
                 {"id":"body","parts":[{"meshpartid":"p","materialid":"m","bones":[
                      {"node":"ghost","transform":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]}]}]}]})");
    LogCapture capture;
    EXPECT_EQ(Sprite3D::create(missing), nullptr);
    EXPECT_TRUE(capture.contains("warning: MeshSkin: bone ghost is not in the skeleton"));
}

TEST_F(Sprite3DTest, TheBoxFollowsTheNodeAndVisibleMeshes) {
    _dir.write("two.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 4 4 4\nv 5 4 4\nv 5 5 4\nf 1 2 3\nusemtl x\nf 4 5 6\n");
    Scene* scene = sceneWithCamera();
    Sprite3D* sprite = addCube(scene, "two.obj");
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->getMeshCount(), 1u);  // one shape: one node, a mesh of the sprite
    EXPECT_EQ(sprite->getAABB()._min, Vec3(0, 0, 0));
    EXPECT_EQ(sprite->getAABB()._max, Vec3(5, 5, 4));
    EXPECT_EQ(sprite->getContentSize(), Size(5, 5));
    sprite->setPosition3D(Vec3(10, 0, 0));
    EXPECT_EQ(sprite->getAABB()._min, Vec3(10, 0, 0));
    EXPECT_EQ(sprite->getBoundingBox().origin, Vec2(10, 0));
    sprite->getMesh()->setVisible(false);
    // No visible mesh: the box around the corners of the reset box, moved.
    EXPECT_EQ(sprite->getAABB()._min, Vec3(-99999 + 10, -99999, -99999));
    EXPECT_EQ(sprite->getAABB()._max, Vec3(99999 + 10, 99999, 99999));
}

// ---- the area a model fills ----

// A model is charged the screens it fills in a frame when its broad side
// fills the screen (its faces' area over its box's largest side), before
// any of it is made, and again for each model made from the cache: 96 KB
// of 12,000 faces each spanning the model's box (6,000 screens of 960 x 640
// a frame) is refused with the budget's one line, every time it is named;
// the cube (six screens) is made, also many times in one load.
class Sprite3DDrawnAreaTest : public ::testing::Test {
protected:
    Sprite3DDrawnAreaTest() { setenv("GE_WRITABLE_PATH", (_dir.str() + "/writable").c_str(), 1); }
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        setLogToStdout(false);
    }
    TempDir _dir;
    ResourceRoot _root{_dir.str()};
    WindowStage stage{960, 640};
};

std::vector<std::string> budgetLines(const LogCapture& log) {
    std::vector<std::string> lines;
    for (const std::string& line : log.lines()) {
        if (line.find("load budget:") != std::string::npos) lines.push_back(line);
    }
    return lines;
}

TEST_F(Sprite3DDrawnAreaTest, AModelAskingToFillTooMuchAreaIsRefusedAtLoad) {
    std::string faces = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    for (int i = 0; i < 6000; ++i) faces += "f 1 2 3\nf 1 3 4\n";
    ASSERT_LT(faces.size(), 100u * 1024);
    _dir.write("faces.obj", faces);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        LogCapture log;
        EXPECT_EQ(Sprite3D::create("faces.obj"), nullptr);
        const std::vector<std::string> lines = budgetLines(log);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("drawn area"), std::string::npos) << lines[0];
    }

    _dir.write("cube.obj", fixtureText("cube.obj"));
    _dir.write("cube.mtl", fixtureText("cube.mtl"));
    LogCapture log;
    {
        LoadBudget::Scope load("a scene of cubes");
        for (int i = 0; i < 8; ++i) EXPECT_NE(Sprite3D::create("cube.obj"), nullptr) << i;
        EXPECT_FALSE(load.exceeded());
    }
    EXPECT_TRUE(budgetLines(log).empty());
    // Past what a load may fill, a model from the cache is refused too.
    LoadBudget::Limits limits;
    limits.drawnArea = size_t(8) * 960 * 640;  // one cube's six screens, not two
    LoadBudget::setLimits(limits);
    {
        LoadBudget::Scope load("two cubes");
        EXPECT_NE(Sprite3D::create("cube.obj"), nullptr);
        EXPECT_EQ(Sprite3D::create("cube.obj"), nullptr);
    }
    LoadBudget::setLimits({});
    ASSERT_EQ(budgetLines(log).size(), 1u);
}

// ---- meshes and their buffers ----

MeshData triangleRecord() {
    MeshData record;
    record.attributes = {{3, GL_FLOAT, 0, 12}};
    record.vertices = {0, 0, 0, 2, 0, 0, 0, 3, 1};
    record.partIndices = {{0, 1, 2}, {1, 2}};
    return record;
}

TEST_F(Sprite3DTest, VertexDataMakesOnePartPerIndexList) {
    MeshData record = triangleRecord();
    record.partIds = {"a"};
    MeshVertexData* data = MeshVertexData::create(record);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getVertexBuffer()->getVertexNumber(), 3);
    EXPECT_EQ(data->getVertexBuffer()->getSizePerVertex(), 12);
    ASSERT_EQ(data->getMeshIndexDataCount(), 2u);
    EXPECT_EQ(data->findPartById("a"), data->getMeshIndexDataByIndex(0));
    EXPECT_EQ(data->findPartById(""), data->getMeshIndexDataByIndex(1));  // no id given: empty
    EXPECT_EQ(data->getMeshIndexDataByIndex(1)->getAABB()._max, Vec3(2, 3, 1));  // computed
    EXPECT_EQ(data->getMeshIndexDataByIndex(0)->getIndexBuffer()->getIndexNumber(), 3);
    EXPECT_TRUE(data->hasVertexAttrib(0));
    EXPECT_FALSE(data->hasVertexAttrib(6));

    // As many boxes as parts: taken as they are.
    AABB given;
    given._min = Vec3(-1, -1, -1);
    given._max = Vec3(9, 9, 9);
    record.partAABBs = {given, given};
    EXPECT_EQ(MeshVertexData::create(record)->getMeshIndexDataByIndex(1)->getAABB()._max, Vec3(9, 9, 9));

    // Records that must not reach GL.
    struct Case {
        const char* name;
        MeshData record;
        const char* message;
    } cases[] = {
        {"index past the vertices", triangleRecord(), "names vertex 3 of 3"},
        {"no vertices", MeshData(), "without vertices"},
    };
    cases[0].record.partIndices[1] = {1, 3};
    for (const Case& c : cases) {
        LogCapture capture;
        EXPECT_EQ(MeshVertexData::create(c.record), nullptr) << c.name;
        bool found = false;
        for (const std::string& line : capture.lines()) found = found || line.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << c.name;
    }
}

TEST_F(Sprite3DTest, MeshesPrepareTheirCommandOncePartAndStateAreThere) {
    MeshVertexData* data = MeshVertexData::create(triangleRecord());
    ASSERT_NE(data, nullptr);
    MeshIndexData* part = data->getMeshIndexDataByIndex(0);
    Mesh* mesh = Mesh::create("m", part);
    EXPECT_EQ(mesh->getIndexFormat(), static_cast<GLenum>(GL_UNSIGNED_SHORT));
    EXPECT_EQ(mesh->getPrimitiveType(), static_cast<GLenum>(GL_TRIANGLES));
    EXPECT_EQ(mesh->getIndexCount(), 3);
    EXPECT_EQ(mesh->getVertexBuffer(), data->getVertexBuffer()->getVBO());
    EXPECT_EQ(mesh->getMeshCommand().getMaterialID(), 0u);  // no program state yet

    int calls = 0;
    mesh->setVisibleChangedCallback([&calls]() { ++calls; });
    mesh->setVisible(true);
    EXPECT_EQ(calls, 0);
    mesh->setVisible(false);
    EXPECT_EQ(calls, 1);

    // Without a texture the command is prepared all the same (texture name 0).
    mesh->setGLProgramState(GLProgramState::create(program(GLProgram::SHADER_3D_POSITION)));
    const uint32_t untextured = mesh->getMeshCommand().getMaterialID();
    EXPECT_NE(untextured, 0u);
    // A blend function change regenerates the id; the same one does not.
    mesh->setBlendFunc(mesh->getBlendFunc());
    EXPECT_EQ(mesh->getMeshCommand().getMaterialID(), untextured);
    mesh->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_NE(mesh->getMeshCommand().getMaterialID(), untextured);
    mesh->setTexture("red.png");
    ASSERT_NE(mesh->getTexture(), nullptr);
    mesh->setTexture("missing.png");
    EXPECT_EQ(mesh->getTexture(), nullptr);

    // A skin moves the box by its root bone; null gives the part's box back.
    std::vector<std::unique_ptr<NodeData>> bones;
    bones.push_back(std::make_unique<NodeData>());
    bones[0]->id = "b";
    Mat4::createTranslation(5, 0, 0, &bones[0]->transform);
    Skeleton3D* skeleton = Skeleton3D::create(bones);
    mesh->setSkin(MeshSkin::create(skeleton, {"b"}, {Mat4::IDENTITY}));
    EXPECT_EQ(mesh->getAABB()._min, Vec3(5, 0, 0));
    mesh->setSkin(nullptr);
    EXPECT_EQ(mesh->getAABB()._min, Vec3(0, 0, 0));
}

}  // namespace
}  // namespace ge::test
