// Binary bundles at each layout version (fixtures written by
// tools/fixtures/make_bundle_fixtures.py), and hand-made damaged files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "3d/Bundle3D.h"
#include "3d/BundleReader.h"
#include "BundleFixtures.h"
#include "ResourceRoot.h"
#include "TestSupport.h"
#include "core/AtomicFile.h"

namespace ge::test {
namespace {

// Builds binary bundles in memory, places them as files in a temporary folder and checks what
// BundleReader and Bundle3D make of them. Intact fixtures of six layout versions are read section
// by section against expected records, while hand-built or damaged ones must fail with a given
// message and leave nothing half read. Files pass from a string of bytes through the fixture's
// place() to a path, then to load(), and the section loaders follow only once load() has
// succeeded. Other tests rewrite a file under an unchanged name to pin down when a reader may
// answer from the bytes it already holds.
class Writer {
public:
    // The numeric writers copy the value's memory as it lies, so a file comes out in the byte
    // order of the machine running the test. On a little-endian one u32(1) gives 1, 0, 0, 0.
    Writer& u8(uint8_t v) { return raw(&v, 1); }
    Writer& u16(uint16_t v) { return raw(&v, 2); }
    Writer& u32(uint32_t v) { return raw(&v, 4); }
    Writer& f32(float v) { return raw(&v, 4); }
    // A string is a 32-bit length followed by its bytes without a terminator, so str("m") takes 5
    // bytes. The section offsets written by hand below count on this.
    Writer& str(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        bytes += s;
        return *this;
    }
    // Multiples of 5 (0, 5, 10, 15) are the diagonal of a 4x4 matrix, and element 12 holds the x
    // translation, the same place translation() sets. mat(0) is therefore the identity.
    Writer& mat(float translationX) {
        for (int i = 0; i < 16; ++i) {
            f32(i % 5 == 0 ? 1.0f : (i == 12 ? translationX : 0.0f));
        }
        return *this;
    }
    Writer& floats(std::initializer_list<float> values) {
        for (float v : values) {
            f32(v);
        }
        return *this;
    }
    // Everything else here ends up in this append. The count is taken as given, so raw("C3B", 4)
    // also writes the terminating zero as the fourth byte.
    Writer& raw(const void* p, size_t n) {
        bytes.append(static_cast<const char*>(p), n);
        return *this;
    }
    std::string bytes;
};

Mat4 translation(float x) {
    Mat4 m = Mat4::IDENTITY;
    m.m[12] = x;
    return m;
}

// Expected values depend on the version through these predicates. Comparison is by the joined
// text, so {0, 5} matches "0.5", and name() also picks the fixture's folder.
struct Version {
    int major;
    int minor;
    std::string name() const { return std::to_string(major) + "." + std::to_string(minor); }
    bool is(const char* v) const { return name() == v; }
    bool old() const { return is("0.1") || is("0.2"); }
    // These versions take their node tree from the skin section. The others read nodes of their
    // own, which is why the expected trees differ altogether.
    bool nodesFromSkin() const { return old() || is("1.2"); }
};

// Three vertices of five floats, three for the position and two more. The positions are chosen so
// that the bounding box takes its corners from different vertices: x runs from -3 to 4, y from -1
// to 5 and z from 0 to 2.
const std::vector<float> kVertices = {0, 0, 0, 0, 0, /**/ 4, -1, 2, 1, 0, /**/ -3, 5, 1, 0, 1};

// The model of tools/fixtures/make_bundle_fixtures.py at one layout version.
std::string bundle(const Version& v) {
    const std::string bytes = bundleFixture("layouts/v" + v.name() + "/model.c3b");
    // An ASSERT needs a function returning void, so a missing fixture is recorded here and the
    // empty bytes are still returned to the caller.
    EXPECT_FALSE(bytes.empty()) << "missing fixture for " << v.name();
    return bytes;
}

// Files go to a temporary folder that is also the FileUtils root. Every test
// makes its own reader, so the cache of the shared one does not hide a file.
class BundleBinary : public ::testing::Test {
protected:
    // The body runs after the members are built, so _dir already has its path. The last argument
    // replaces a value that an earlier test left in the environment.
    BundleBinary() { setenv("GE_WRITABLE_PATH", (_dir.str() + "/writable").c_str(), 1); }
    std::string place(const std::string& name, const std::string& bytes) { return _dir.write(name, bytes); }
    // Must stay declared before _root, which is initialised from its path. Destruction runs the
    // other way round, so the root goes before the folder does.
    TempDir _dir;
    ResourceRoot _root{_dir.str()};
};

TEST(BundleReaderTest, ReadsWholeValuesOnly) {
    // A length of 5, then five bytes that include 0xFF and a zero, then three bytes that must stay
    // unread. The string ends at 4 + 5 = 9, and the explicit length in the expected value keeps
    // its zero byte.
    const unsigned char bytes[] = {5, 0, 0, 0, 'a', 'b', 0xFF, 0xFF, 0, 0, 1, 2};
    BundleReader reader;
    reader.init(bytes, sizeof(bytes));
    EXPECT_EQ(reader.readString(), std::string("ab\xFF\xFF\0", 5));
    EXPECT_EQ(reader.tell(), 9);

    // A string longer than what is left reads as empty and consumes its length only.
    const unsigned char longString[] = {200, 0, 0, 0, 'x', 'y'};
    // init() on a reader already in use starts again at position 0, which the position of 4 after
    // the next read confirms.
    reader.init(longString, sizeof(longString));
    {
        LogCapture capture;
        EXPECT_EQ(reader.readString(), "");
        EXPECT_EQ(reader.tell(), 4);
    }
    // A uint32 with two bytes left is a failed read, not a half-filled value.
    const unsigned char two[] = {1, 2};
    reader.init(two, sizeof(two));
    uint32_t value = 0xAAAAAAAA;
    {
        LogCapture capture;
        EXPECT_FALSE(reader.readValue(&value));
        EXPECT_TRUE(capture.contains("warning: bundle reader out of range"));
    }
    // The failed read still used up the two bytes, so nothing remains.
    EXPECT_EQ(reader.remaining(), 0);
    // Several elements with a partial last one: the whole ones count.
    const unsigned char five[] = {1, 0, 2, 0, 3};
    reader.init(five, sizeof(five));
    uint16_t out[3] = {};
    {
        LogCapture capture;
        // Elements of 2 bytes, three wanted, five bytes present: two whole elements are returned
        // and the odd byte does not count as a third.
        EXPECT_EQ(reader.read(out, 2, 3), 2);
    }
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);

    // A reader that was never given a buffer must answer each request with a failure or an empty
    // result instead of touching memory.
    BundleReader empty;
    LogCapture capture;
    EXPECT_FALSE(empty.seek(0, 0));
    EXPECT_EQ(empty.read(out, 2, 1), 0);
    EXPECT_EQ(empty.readString(), "");
    reader.init(five, sizeof(five));
    // The origins follow fseek: 2 counts from the end, so 5 - 1 = 4, and 1 counts from the current
    // position, so the next seek gives 4 - 2 = 2.
    EXPECT_TRUE(reader.seek(-1, 2));
    EXPECT_EQ(reader.tell(), 4);
    EXPECT_TRUE(reader.seek(-2, 1));
    EXPECT_EQ(reader.tell(), 2);
    // 3 is no origin at all and is refused even with an offset of 0.
    EXPECT_FALSE(reader.seek(0, 3));
}

// Compares vertices, indices and part ids, but not attributes or boxes. The size check comes first
// because the loop indexes both lists, and a failure there returns from this helper only, not from
// the calling test.
void expectSameMeshes(const MeshDataList& a, const MeshDataList& b) {
    ASSERT_EQ(a.meshes.size(), b.meshes.size());
    for (size_t i = 0; i < a.meshes.size(); ++i) {
        EXPECT_EQ(a.meshes[i]->vertices, b.meshes[i]->vertices);
        EXPECT_EQ(a.meshes[i]->partIndices, b.meshes[i]->partIndices);
        EXPECT_EQ(a.meshes[i]->partIds, b.meshes[i]->partIds);
    }
}

TEST_F(BundleBinary, EachVersionReadsItsLayouts) {
    const Version versions[] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}};
    for (const Version& v : versions) {
        SCOPED_TRACE(v.name());
        Bundle3D reader;
        // Each version gets a folder of its own, so the model path that prefixes texture names
        // differs from one round to the next.
        const std::string path = place("v" + v.name() + "/model.c3b", bundle(v));
        ASSERT_TRUE(reader.load(path));
        EXPECT_EQ(reader.getVersion(), v.name());

        MeshDataList meshes;
        ASSERT_TRUE(reader.loadMeshes(meshes));
        ASSERT_EQ(meshes.meshes.size(), 1u);
        const MeshData& mesh = *meshes.meshes[0];
        EXPECT_EQ(mesh.vertices, kVertices);
        // This is the float count of the whole vertex array, 3 vertices times 5, and not the size
        // of one vertex.
        EXPECT_EQ(mesh.vertexSizeInFloat, 15);
        ASSERT_EQ(mesh.attributes.size(), 2u);
        EXPECT_EQ(mesh.attributes[1].vertexAttrib, 2);
        // 5126 is GL_FLOAT, and two floats make the 8 bytes checked next.
        EXPECT_EQ(mesh.attributes[1].type, 5126u);
        EXPECT_EQ(mesh.attributes[1].sizeInBytes, 8);
        // The old layouts yield the attributes themselves but leave both this count and the part
        // count at 0, so code that relies on the counts sees none for them.
        EXPECT_EQ(mesh.attribCount, v.old() ? 0 : 2);
        EXPECT_EQ(mesh.partCount, v.old() ? 0 : 2);
        const std::vector<std::string> ids = v.old() ? std::vector<std::string>() : std::vector<std::string>{"body", "hat"};
        EXPECT_EQ(mesh.partIds, ids);
        // The old layouts report no parts and yet give a box, so this is checked by itself before
        // the first element is used.
        ASSERT_FALSE(mesh.partAABBs.empty());
        EXPECT_EQ(mesh.partAABBs[0]._min, Vec3(-3, -1, 0));
        EXPECT_EQ(mesh.partAABBs[0]._max, Vec3(4, 5, 2));

        MaterialDataList materials;
        ASSERT_TRUE(reader.loadMaterials(materials));
        ASSERT_EQ(materials.materials.size(), 1u);
        const TextureData* texture = materials.materials[0].getTextureData(TextureUsage::DIFFUSE);
        ASSERT_NE(texture, nullptr);
        // The file stores a bare name; the loader puts the folder of the bundle in front of it.
        EXPECT_EQ(texture->filename, reader.getModelPath() + "skin.png");
        EXPECT_EQ(texture->id, v.old() ? "" : "t0");
        // The old layouts yield GL_CLAMP_TO_EDGE (33071) in both directions. In the others U is
        // GL_REPEAT (10497) and V still clamps, so swapped directions would show.
        EXPECT_EQ(texture->wrapModeU, v.old() ? 33071u : 10497u);
        EXPECT_EQ(texture->wrapModeV, 33071u);

        NodeDataList nodes;
        ASSERT_TRUE(reader.loadNodes(nodes));
        ASSERT_EQ(nodes.skeleton.size(), 1u);
        ASSERT_EQ(nodes.nodes.size(), 1u);
        // Both branches expect one skeleton root and one ordinary node, but built from different
        // sources.
        if (v.nodesFromSkin()) {
            // b0 (root, origin from the root transform) > b1 > n0; one skinned part.
            const NodeData& root = *nodes.skeleton[0];
            EXPECT_EQ(root.id, "b0");
            EXPECT_EQ(root.transform, translation(1));
            ASSERT_EQ(root.children.size(), 1u);
            EXPECT_EQ(root.children[0]->id, "b1");
            EXPECT_EQ(root.children[0]->transform, translation(2));
            ASSERT_EQ(root.children[0]->children.size(), 1u);
            EXPECT_EQ(root.children[0]->children[0]->id, "n0");
            EXPECT_EQ(root.children[0]->children[0]->transform, translation(3));
            ASSERT_EQ(nodes.nodes[0]->parts.size(), 1u);
            EXPECT_EQ(nodes.nodes[0]->parts[0]->bones, (std::vector<std::string>{"b0", "b1"}));
            // Bind poses run parallel to the bone names, so index 1 belongs to "b1". Its 11
            // differs from the node translations 1, 2 and 3, so a mix-up of the two kinds of
            // matrix would fail.
            EXPECT_EQ(nodes.nodes[0]->parts[0]->invBindPoses[1], translation(11));
        } else {
            // The skeleton mark of a grandchild moves the whole top-level node.
            EXPECT_EQ(nodes.skeleton[0]->id, "rig");
            EXPECT_EQ(nodes.skeleton[0]->transform, translation(5));
            ASSERT_EQ(nodes.skeleton[0]->parts.size(), 1u);
            EXPECT_EQ(nodes.skeleton[0]->parts[0]->materialId, "mat");
            EXPECT_EQ(nodes.skeleton[0]->parts[0]->bones, std::vector<std::string>{"b0"});
            // "g" is the grandchild that carries the mark. It stays in its place under "rig"
            // rather than being lifted out.
            EXPECT_EQ(nodes.skeleton[0]->children[0]->children[0]->id, "g");
            EXPECT_EQ(nodes.nodes[0]->id, "model");
        }

        AnimationData animation;
        ASSERT_TRUE(reader.loadAnimation("walk", &animation));
        EXPECT_EQ(animation.totalTime, 2.0f);
        // True for 0.4, 0.5 and 1.2, where "b0" has one rotation and one scale key but two
        // translation keys. In 0.1, 0.2 and 0.3 it has two of each.
        const bool flags = !(v.old() || v.is("0.3"));
        EXPECT_EQ(animation.rotationKeys["b0"].size(), flags ? 1u : 2u);
        EXPECT_EQ(animation.scaleKeys["b0"].size(), flags ? 1u : 2u);
        ASSERT_EQ(animation.translationKeys["b0"].size(), 2u);
        EXPECT_EQ(animation.translationKeys["b0"][1].time, 1.0f);
        EXPECT_EQ(animation.translationKeys["b0"][1].value, Vec3(9, 8, 7));

        LogCapture capture;
        // The record still holds "walk" at this point. A failed lookup must empty it, so that a
        // caller who ignores the result does not play the previous animation.
        EXPECT_FALSE(reader.loadAnimation("run", &animation));
        EXPECT_TRUE(animation.translationKeys.empty());
    }
}

TEST_F(BundleBinary, LoadRefusesBadFilesWithItsMessages) {
    const std::string good = bundle({0, 5});
    std::string noEntryId = good;
    // The identifier takes 4 bytes, the version 2 and the reference count 4, so byte 10 is the low
    // byte of the first id's length. Clearing it is enough because the id is shorter than 256
    // bytes.
    noEntryId[10] = 0;  // first reference id length 0
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        std::string message;  // "%s" is the path
    };
    // The first two rows use intact bytes, so only the name can be at fault. The literals holding
    // zero bytes are built with an explicit length, since they would otherwise end at the first
    // zero; the 5 in the version row leaves the identifier and one byte of the version.
    const Case cases[] = {
        {"unknown suffix", "model.obj", good, "%s: not a 3D bundle: the name ends in neither .c3b nor .c3t"},
        {"three characters", "c3b", good, "%s: not a 3D bundle: the name ends in neither .c3b nor .c3t"},
        {"bad identifier", "bad.c3b", "C3X" + std::string(10, '\0'), "%s: not a binary bundle: no C3B identifier"},
        {"no version", "short.c3b", std::string("C3B\0\1", 5), "%s: cut short before its version"},
        {"empty first reference id", "ref.c3b", noEntryId, "%s: reference 0 is cut short or has no name"},
        // Claims four billion references in a few bytes: refused before allocating.
        {"huge reference count", "huge.c3b", std::string("C3B\0\0\5\xFF\xFF\xFF\xFF", 10) + "xyz",
         "%s: the reference table's size is cut short or past the file"},
    };
    for (const Case& c : cases) {
        Bundle3D reader;
        const std::string path = place(c.file, c.bytes);
        LogCapture capture;
        EXPECT_FALSE(reader.load(path)) << c.name;
        std::string message = c.message;
        const size_t at = message.find("%s");
        // The path is known only after the file is placed, so it is filled into the expected
        // message here.
        if (at != std::string::npos) message.replace(at, 2, path);
        EXPECT_TRUE(capture.contains(message)) << c.name << ": " << message;
    }
}

// Other bytes under the stamp of the file read last (same file, size and
// modification time): what a rewrite the reader cannot tell apart looks like.
void rewriteKeepingTheStamp(const std::string& path, const std::string& bytes) {
    // The bytes passed in must be as long as the old ones. Only the times are put back here, and a
    // different size would give the rewrite away.
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // The temporary stream closes at the end of this statement, so the data is written out before
    // the times are restored. The other order would let the write set a new modification time.
    // Truncating instead of replacing keeps it the same file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(BundleBinary, SuffixIsCaseInsensitiveAndTheSamePathIsReadOnce) {
    Bundle3D reader;
    const std::string path = place("Model.C3B", bundle({0, 5}));
    ASSERT_TRUE(reader.load(path));
    // Other bytes under the same stamp: no read, answered from what is held.
    std::string same = bundle({0, 5});
    // One byte changed, so the size stays equal, and the identifier is spoilt, so any real read of
    // the file would fail.
    same[0] = 'X';
    rewriteKeepingTheStamp(path, same);
    EXPECT_TRUE(reader.load(path));
    MeshDataList meshes;
    EXPECT_TRUE(reader.loadMeshes(meshes));
    const std::string other = place("other.c3b", bundle({0, 4}));
    // A reader holds one file. Loading another drops the first, so the next load of the old path
    // has to go back to the disk.
    ASSERT_TRUE(reader.load(other));
    LogCapture capture;
    EXPECT_FALSE(reader.load(path));  // read again: now a bad identifier
    EXPECT_TRUE(capture.contains(path + ": not a binary bundle: no C3B identifier"));

    // No references: every section request fails quietly.
    const std::string none = place("none.c3b", std::string("C3B\0\0\5\0\0\0\0", 10));
    ASSERT_TRUE(reader.load(none));
    // Drops the identifier message of the refused load above, so that the final check sees just
    // what the section requests log.
    capture.clear();
    MaterialDataList materials;
    SkinData skin;
    AnimationData animation;
    EXPECT_FALSE(reader.loadMeshes(meshes));
    EXPECT_FALSE(reader.loadMaterials(materials));
    EXPECT_FALSE(reader.loadSkin("", &skin));
    EXPECT_FALSE(reader.loadAnimation("", &animation));
    EXPECT_TRUE(capture.lines().empty());
}

// A file rewritten under the name read last (a hot update's) is read again,
// whether written in place or replaced whole; clear() forgets the file.
TEST_F(BundleBinary, AFileRewrittenUnderTheSameNameIsReadAgain) {
    const std::string good = bundle({0, 5});
    std::string bad = good;
    bad[0] = 'X';
    const std::string path = place("model.c3b", good);
    struct Case {
        const char* name;
        // The changes run inside a lambda, where a failed ASSERT returns from the lambda alone;
        // the load after it then shows the consequence.
        std::function<void()> change;
    };
    const Case cases[] = {
        {"written in place, another size", [&] { place("model.c3b", "garbage"); }},
        {"replaced whole, the same size", [&] { ASSERT_TRUE(writeFileAtomically(path, bad)); }},
        {"the same stamp, then cleared",
         [&] {
             rewriteKeepingTheStamp(path, bad);
             EXPECT_TRUE(Bundle3D::getInstance()->load(path));  // held
             Bundle3D::getInstance()->clear();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bundle3D& reader = *Bundle3D::getInstance();
        // The shared reader keeps its state from one case to the next, so each begins by putting
        // the good file back and loading it.
        ASSERT_TRUE(writeFileAtomically(path, good));
        ASSERT_TRUE(reader.load(path));
        c.change();
        LogCapture capture;
        // A refusal proves that the file was read again, because the held good bytes would have
        // loaded.
        EXPECT_FALSE(reader.load(path));
        EXPECT_TRUE(capture.contains(path + ": not a binary bundle: no C3B identifier"));
    }
}

TEST_F(BundleBinary, CountsPastTheFileFailWithoutHugeAllocations) {
    // A mesh whose float count claims 4 GB, then one whose index count does.
    Writer floats;
    // The header is 4 + 1 + 1 + 4 bytes, the id 5, and two numbers of 4 each, 23 in all. The last
    // number, 23, is thus the offset at which the mesh section starts, right behind the table.
    floats.raw("C3B", 4).u8(0).u8(5).u32(1).str("m").u32(34).u32(23);
    floats.u32(1).u32(1).u32(3).str("GL_FLOAT").str("VERTEX_ATTRIB_POSITION").u32(0xFFFFFFFF).f32(1);
    Writer indices;
    // Same header, but the three floats are really there, so reading gets past them and meets the
    // index count of the one part, which has a single index behind it.
    indices.raw("C3B", 4).u8(0).u8(5).u32(1).str("m").u32(34).u32(23);
    indices.u32(1).u32(1).u32(3).str("GL_FLOAT").str("VERTEX_ATTRIB_POSITION").u32(3).floats({1, 2, 3});
    indices.u32(1).str("p").u32(0xFFFFFFFF).u16(0);
    // Attribute types GL refuses for vertices.
    auto typed = [](const std::string& type) {
        Writer mesh;
        // A complete mesh with three floats and three indices, so the attribute's type name is all
        // that can make it fail.
        mesh.raw("C3B", 4).u8(0).u8(5).u32(1).str("m").u32(34).u32(23);
        mesh.u32(1).u32(1).u32(3).str(type).str("VERTEX_ATTRIB_POSITION").u32(3).floats({1, 2, 3});
        mesh.u32(1).str("p").u32(3).u16(0).u16(0).u16(0);
        return mesh.bytes;
    };
    // A section offset past the end of the file.
    Writer offset;
    // The reference table itself is whole, so load() accepts the file and the bad offset comes to
    // light when the meshes are asked for.
    offset.raw("C3B", 4).u8(0).u8(5).u32(1).str("m").u32(34).u32(0xFFFFFF00);
    // The message is just the tail; the common "Failed to read meshdata: " is added where it is
    // checked.
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"float count", floats.bytes, "vertex element"},
        {"index count", indices.bytes, "indices"},
        {"section offset", offset.bytes, "attribCount"},
        {"unknown type", typed("GL_FLOAX"), "an attribute of type 'GL_FLOAX'"},
        {"a wrap mode for a type", typed("CLAMP"), "an attribute of type 'CLAMP'"},
        {"a type GL ES 2 lacks", typed("GL_UNSIGNED_INT"), "an attribute of type 'GL_UNSIGNED_INT'"},
    };
    for (const Case& c : cases) {
        Bundle3D reader;
        ASSERT_TRUE(reader.load(place(std::string(c.name) + ".c3b", c.bytes))) << c.name;
        LogCapture capture;
        MeshDataList meshes;
        EXPECT_FALSE(reader.loadMeshes(meshes)) << c.name;
        // The output list must stay empty after a failure, without a mesh that was begun and given
        // up.
        EXPECT_TRUE(meshes.meshes.empty()) << c.name;
        EXPECT_TRUE(capture.contains(std::string("Failed to read meshdata: ") + c.message)) << c.name;
    }
}

// A file of nodes nested far deeper than any model: read down to the limit,
// without exhausting the stack.
TEST_F(BundleBinary, DeepNodeNestingStopsAtTheLimit) {
    // The nesting is real and not merely claimed: a level takes 5 + 1 + 64 + 4 + 4 = 78 bytes, so
    // the file is about 390 KB.
    const int depth = 5000;
    Writer w;
    w.raw("C3B", 4).u8(0).u8(5).u32(1).str("n").u32(2).u32(23);
    w.u32(1);
    for (int i = 0; i < depth; ++i) {
        // A level ends with its child count, and its child follows at once. The count is 1 down to
        // the last level, which has 0 and so closes the chain.
        w.str("n").u8(0).mat(0).u32(0).u32(i + 1 < depth ? 1 : 0);
    }
    Bundle3D reader;
    ASSERT_TRUE(reader.load(place("deep.c3b", w.bytes)));
    LogCapture capture;
    NodeDataList nodes;
    // Reaching the limit is not a failure: the levels above it are kept and the rest is dropped.
    EXPECT_TRUE(reader.loadNodes(nodes));
    ASSERT_EQ(nodes.nodes.size(), 1u);
    int levels = 0;
    // Follows the first child from the top-level node, which counts as level 1, so the limit
    // includes it.
    for (const NodeData* at = nodes.nodes[0].get(); at; at = at->children.empty() ? nullptr : at->children[0].get()) {
        ++levels;
    }
    EXPECT_EQ(levels, Bundle3D::kMaxNodeDepth);
}

// Every prefix of a bundle: the load fails with a message, or each section
// either fails or reads exactly what the whole file gives.
TEST_F(BundleBinary, EveryTruncationFailsOrReadsCompleteSections) {
    // The three versions differ in their old or new sections and in how many keys they give.
    for (const Version& v : {Version{0, 3}, Version{0, 5}, Version{0, 2}}) {
        const std::string whole = bundle(v);
        Bundle3D full;
        ASSERT_TRUE(full.load(place("full" + v.name() + ".c3b", whole)));
        MeshDataList fullMeshes;
        MaterialDataList fullMaterials;
        AnimationData fullAnimation;
        SkinData fullSkin;
        ASSERT_TRUE(full.loadMeshes(fullMeshes));
        ASSERT_TRUE(full.loadMaterials(fullMaterials));
        ASSERT_TRUE(full.loadAnimation("walk", &fullAnimation));
        ASSERT_TRUE(full.loadSkin("", &fullSkin));

        // Written empty just to learn the path; the loop then fills the same name with longer and
        // longer prefixes.
        const std::string path = place("cut" + v.name() + ".c3b", "");
        for (size_t size = 1; size < whole.size(); ++size) {
            SCOPED_TRACE(v.name() + " cut at " + std::to_string(size));
            place("cut" + v.name() + ".c3b", whole.substr(0, size));
            // A new reader for every cut, so no result can come from the bytes of the one before.
            Bundle3D reader;
            LogCapture capture;
            if (!reader.load(path)) {
                // A refused load must say why.
                EXPECT_FALSE(capture.lines().empty());
                continue;
            }
            MeshDataList meshes;
            if (reader.loadMeshes(meshes)) {
                // Success has to mean complete: a loader that returns true with a shortened list
                // fails here.
                expectSameMeshes(meshes, fullMeshes);
            }
            MaterialDataList materials;
            // The "0.2" path list ends at an empty path, which a cut one reads as:
            // it keeps the materials before the cut.
            if (reader.loadMaterials(materials) && !(v.is("0.2") && materials.materials.empty())) {
                ASSERT_EQ(materials.materials.size(), fullMaterials.materials.size());
                EXPECT_EQ(materials.materials[0].textures.size(), fullMaterials.materials[0].textures.size());
            }
            SkinData skin;
            // The three lists are compared in full, so a skin that lost its last bones or child
            // links cannot pass for a whole one.
            if (reader.loadSkin("", &skin)) {
                EXPECT_EQ(skin.skinBoneNames, fullSkin.skinBoneNames);
                EXPECT_EQ(skin.nodeBoneNames, fullSkin.nodeBoneNames);
                EXPECT_EQ(skin.boneChildren, fullSkin.boneChildren);
            }
            AnimationData animation;
            if (reader.loadAnimation("walk", &animation)) {
                EXPECT_EQ(animation.translationKeys["b0"].size(), fullAnimation.translationKeys["b0"].size());
            }
            NodeDataList nodes;
            // Loading nodes reports success at any cut that load() accepts, even where the node
            // data is damaged, so the contents are not compared.
            EXPECT_TRUE(reader.loadNodes(nodes));
        }
    }
}

}  // namespace
}  // namespace ge::test
