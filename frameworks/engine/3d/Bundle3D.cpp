/*
 * Reads 3D model bundles, binary (.c3b) or text (.c3t), into plain mesh, material, skin, node and
 * animation data. load must succeed first: it reads the file and, for a binary one, its version
 * and table of references. The binary loaders then seek to their section through that table and
 * read forward with the shared _binaryReader, so each call moves the reader and two calls must not
 * overlap. Record layouts depend on _version, and the oldest versions get their nodes from the
 * skin. Reasons for refusals go to LoadBudget.
 */
#include "3d/Bundle3D.h"

#include "3d/Bundle3DNames.h"
#include "3d/BundleTextDocument.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/NamedFile.h"
#include "core/FileIdentity.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"

namespace ge {
namespace {

// Declared after a load's scope: when a read of the call ran past the end
// of the bytes, says so as the file's reason, unless the bundle's reader
// already gave a reason of its own (which part was cut).
class CursorReason {
public:
    // Remembers the reader's count of reads past the end, so the destructor can tell whether this
    // call added to it.
    explicit CursorReason(const BundleReader& cursor) : _cursor(cursor), _pastEndBefore(cursor.readsPastEnd()) {}
    ~CursorReason() {
        if (_cursor.readsPastEnd() != _pastEndBefore) LoadBudget::refuse("warning: bundle reader out of range");
    }
    CursorReason(const CursorReason&) = delete;
    CursorReason& operator=(const CursorReason&) = delete;

private:
    const BundleReader& _cursor;
    const uint64_t _pastEndBefore;
};

// Given to the attributes of old bundles, whose records carry no type.
constexpr uint32_t kGlFloat = 5126;
using bundle3d::glEnumOf;
using bundle3d::kGlClampToEdge;
using bundle3d::textureUsageOf;
using bundle3d::vertexAttribOf;

// Smallest encodings, used to refuse counts the bytes left cannot hold
// before anything is allocated for them.
constexpr int64_t kMinReferenceBytes = 4 + 1 + 4 + 4;  // non-empty id, type, offset
constexpr int64_t kMatrixBytes = 16 * 4;

// Divides the bytes left instead of multiplying the count, so a huge count cannot overflow: with
// 10 bytes left and 4 bytes each, 2 fit and 3 do not.
bool fits(const BundleReader& reader, uint64_t count, int64_t bytesEach) {
    return count <= static_cast<uint64_t>(reader.remaining() / bytesEach);
}

// Old bundles number some usages differently: 3, 4 and 5 become 6, 7 and 8, and other values pass
// through unchanged.
int32_t oldUsageToAttrib(uint32_t usage) {
    switch (usage) {
        case 3:
            return 6;
        case 4:
            return 7;
        case 5:
            return 8;
        default:
            return static_cast<int32_t>(usage);
    }
}

int32_t strideOf(const MeshData& mesh) { return mesh.getVertexStrideInBytes(); }

// The float count and the floats of a mesh; false (with the message) on a
// zero or unreadable count or too few floats.
bool readVertices(BundleReader& in, MeshData& mesh) {
    uint32_t floatCount = 0;
    if (!in.readValue(&floatCount) || floatCount == 0) {
        LoadBudget::refuse("Failed to read meshdata: vertexSizeInFloat");
        return false;
    }
    // Checked before the resize, so a damaged count is refused before memory is set aside for it.
    if (!fits(in, floatCount, 4)) {
        LoadBudget::refuse("Failed to read meshdata: vertex element");
        return false;
    }
    mesh.vertexSizeInFloat = static_cast<int32_t>(floatCount);
    mesh.vertices.resize(floatCount);
    if (in.read(mesh.vertices.data(), 4, floatCount) != floatCount) {
        LoadBudget::refuse("Failed to read meshdata: vertex element");
        return false;
    }
    return true;
}

// An index count and the indices of one part.
bool readIndices(BundleReader& in, MeshData::IndexArray& indices) {
    uint32_t indexCount = 0;
    if (!in.readValue(&indexCount)) {
        LoadBudget::refuse("Failed to read meshdata: nIndexCount");
        return false;
    }
    // A part without indices is accepted and stays empty; computePartAABB then returns its box as
    // constructed.
    if (indexCount == 0) {
        return true;
    }
    if (!fits(in, indexCount, 2)) {
        LoadBudget::refuse("Failed to read meshdata: indices");
        return false;
    }
    indices.resize(indexCount);
    if (in.read(indices.data(), 2, indexCount) != indexCount) {
        LoadBudget::refuse("Failed to read meshdata: indices");
        return false;
    }
    return true;
}

}  // namespace

// Tells one state of a file from another by device, inode, size and modification time to the
// nanosecond, without reading the content. When stat fails, the stamp is the default one.
Bundle3D::FileStamp Bundle3D::stampOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return {};
    return FileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                     static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
                     static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

Bundle3D* Bundle3D::getInstance() {
    static Bundle3D* instance = new Bundle3D();
    return instance;
}

Bundle3D::Bundle3D() = default;

Bundle3D::~Bundle3D() { clear(); }

void Bundle3D::clear() {
    _path.clear();  // what was read is gone: the next load reads again
    if (!_isBinary) {
        _text.reset();
    } else {
        _binaryBuffer.clear();
        // The reader was set on the buffer's bytes, so it has to be emptied together with the
        // buffer.
        _binaryReader.init(nullptr, 0);
        _references.clear();
    }
}

bool Bundle3D::load(const std::string& file) {
    LoadBudget::Scope budget(file);
    const CursorReason cursorReason(_binaryReader);
    // The last file read is kept, by its identity, while it is the same
    // file on disk: one rewritten under its name (a hot update's) is read
    // again.
    const std::string path = fileIdentity(file);
    // Taken before the file is read: if the file is rewritten during the read, the kept stamp is
    // already out of date and the next load reads it again.
    const FileStamp stamp = stampOf(path);
    if (!path.empty() && path == _path && stamp == _stamp) {
        return true;
    }
    // The folder of the name as asked: the textures it names are relative to it.
    _modelPath = documentFolder(file);
    std::string suffix;
    // Lower-cases the last four characters as ASCII, so HERO.C3B matches .c3b. A shorter path
    // leaves the suffix empty and is refused below.
    if (path.size() >= 4) {
        suffix = path.substr(path.size() - 4);
        std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    }
    bool ok = false;
    if (suffix == ".c3b") {
        _isBinary = true;
        ok = loadBinary(path);
    } else if (suffix == ".c3t") {
        _isBinary = false;
        ok = loadText(path);
    } else {
        LoadBudget::refuse("not a 3D bundle: the name ends in neither .c3b nor .c3t");
    }
    // A failed load keeps no path, so the next call for the same file does not take it as already
    // loaded.
    _path = ok ? path : std::string();
    _stamp = stamp;
    return ok;
}

// Reads the header in file order: four identifier bytes, two version bytes, a reference count,
// then a name, a type and an offset for each reference. The sections themselves stay in the buffer
// until a loader seeks to them.
bool Bundle3D::loadBinary(const std::string& path) {
    clear();
    FileUtils* files = FileUtils::getInstance();
    _binaryBuffer = files ? files->getDataFromFile(path) : Data();
    if (_binaryBuffer.isNull() || _binaryBuffer.getSize() <= 0) {
        clear();  // the file reader's line named the file
        return false;
    }
    _binaryReader.init(_binaryBuffer.getBytes(), static_cast<int64_t>(_binaryBuffer.getSize()));

    unsigned char identifier[4] = {};
    // The fourth identifier byte is a zero, hence a comparison by length and not as a string.
    if (_binaryReader.read(identifier, 1, 4) != 4 || memcmp(identifier, "C3B\0", 4) != 0) {
        clear();
        LoadBudget::refuse("not a binary bundle: no C3B identifier");
        return false;
    }
    unsigned char version[2] = {};
    if (_binaryReader.read(version, 1, 2) != 2) {
        LoadBudget::refuse("cut short before its version");
        return false;
    }
    char text[16];
    // Bytes 0 and 3 become 0.3, the form the loaders compare with. The longest result, 255.255,
    // fits the 16 characters.
    snprintf(text, sizeof(text), "%d.%d", version[0], version[1]);
    _version = text;

    uint32_t count = 0;
    if (!_binaryReader.readValue(&count) || !fits(_binaryReader, count, kMinReferenceBytes)) {
        clear();
        LoadBudget::refuse("the reference table's size is cut short or past the file");
        return false;
    }
    _references.assign(count, BundleReference());
    for (uint32_t i = 0; i < count; ++i) {
        BundleReference& reference = _references[i];
        reference.id = _binaryReader.readString();
        if (reference.id.empty() || !_binaryReader.readValue(&reference.type) ||
            !_binaryReader.readValue(&reference.offset)) {
            clear();
            LoadBudget::refuse("reference %u is cut short or has no name", i);
            return false;
        }
    }
    return true;
}

// Moves the reader to the first reference of the type whose name is the id; an empty id accepts
// any name. Returns false without giving a reason when there is none, so each caller decides
// whether a missing section is a failure: loadMeshes fails, loadNodes does not.
bool Bundle3D::seekToReference(uint32_t type, const std::string& id) {
    for (const BundleReference& reference : _references) {
        if (reference.type != type || (!id.empty() && reference.id != id)) {
            continue;
        }
        // Offsets count from the start of the file.
        if (!_binaryReader.seek(reference.offset, 0)) {
            LoadBudget::refuse("section '%.64s' starts past the file", reference.id.c_str());
            return false;
        }
        return true;
    }
    return false;
}

// Bounds the positions that a part's indices use, taking the first three floats of a vertex as its
// position. With a stride of 32 bytes a vertex has 8 floats, so index 3 reads floats 24 to 26.
AABB Bundle3D::computePartAABB(const std::vector<float>& vertices, int32_t strideInBytes,
                               const MeshData::IndexArray& indices) {
    AABB box;
    const int32_t floatsPerVertex = strideInBytes / 4;
    if (floatsPerVertex <= 0) {
        return box;
    }
    for (uint16_t index : indices) {
        const size_t at = static_cast<size_t>(index) * static_cast<size_t>(floatsPerVertex);
        // A position needs three floats; an index past the vertices names none.
        if (at > vertices.size() || vertices.size() - at < 3) {
            continue;
        }
        const Vec3 position(vertices[at], vertices[at + 1], vertices[at + 2]);
        box.updateMinMax(&position, 1);
    }
    return box;
}

bool Bundle3D::loadMeshes(MeshDataList& meshdatas) {
    LoadBudget::Scope budget(_path);  // what is refused below names the file
    const CursorReason cursorReason(_binaryReader);
    meshdatas.reset();
    if (!_isBinary) {
        return loadMeshesText(meshdatas);
    }
    if (!seekToReference(kSectionMeshes, "")) {
        return false;
    }
    return isOldVersion() ? loadMeshesOld(meshdatas) : loadMeshesGeneral(meshdatas);
}

// The old layout holds one mesh with one part: pairs of usage and size for the attributes, then
// the vertex floats, then the indices.
bool Bundle3D::loadMeshesOld(MeshDataList& meshdatas) {
    BundleReader& in = _binaryReader;
    auto mesh = std::make_unique<MeshData>();
    uint32_t attribCount = 0;
    if (!in.readValue(&attribCount) || attribCount == 0 || !fits(in, attribCount, 8)) {
        LoadBudget::refuse("Failed to read meshdata: attribCount");
        return false;
    }
    mesh->attributes.resize(attribCount);
    for (MeshVertexAttribute& attribute : mesh->attributes) {
        uint32_t usage = 0;
        uint32_t size = 0;
        if (!in.readValue(&usage) || !in.readValue(&size)) {
            LoadBudget::refuse("Failed to read meshdata: usage or size");
            return false;
        }
        if (!bundle3d::componentCountFits(size)) return false;
        attribute.size = static_cast<int32_t>(size);
        attribute.type = kGlFloat;
        attribute.vertexAttrib = oldUsageToAttrib(usage);
        attribute.sizeInBytes = static_cast<int32_t>(size * 4);
    }
    MeshData::IndexArray indices;
    if (!readVertices(in, *mesh) || !readIndices(in, indices)) {
        return false;
    }
    // The box has to be computed before the next line moves the indices into the mesh.
    mesh->partAABBs.push_back(computePartAABB(mesh->vertices, strideOf(*mesh), indices));
    mesh->partIndices.push_back(std::move(indices));
    meshdatas.meshes.push_back(std::move(mesh));
    return true;
}

// Reads a counted list of meshes, each with its attributes, one vertex array and the index parts
// that share it. A failure in any mesh fails the call, but meshes already finished stay in the
// list, so the list counts only when the result is true.
bool Bundle3D::loadMeshesGeneral(MeshDataList& meshdatas) {
    BundleReader& in = _binaryReader;
    uint32_t meshCount = 0;
    if (!in.readValue(&meshCount)) {
        LoadBudget::refuse("Failed to read meshdata: attribCount");
        return false;
    }
    // meshCount needs no check against the bytes left: nothing is allocated for it, and the first
    // mesh whose attribute count cannot be read ends the call.
    for (uint32_t m = 0; m < meshCount; ++m) {
        auto mesh = std::make_unique<MeshData>();
        uint32_t attribCount = 0;
        // Each attribute takes at least its size and two string lengths.
        if (!in.readValue(&attribCount) || attribCount == 0 || !fits(in, attribCount, 12)) {
            LoadBudget::refuse("Failed to read meshdata: attribCount");
            return false;
        }
        mesh->attribCount = static_cast<int32_t>(attribCount);
        mesh->attributes.resize(attribCount);
        for (MeshVertexAttribute& attribute : mesh->attributes) {
            uint32_t size = 0;
            if (!in.readValue(&size)) {
                LoadBudget::refuse("Failed to read meshdata: usage or size");
                return false;
            }
            // Checked before the size is multiplied by 4 and narrowed to int32_t.
            if (!bundle3d::componentCountFits(size)) return false;
            attribute.size = static_cast<int32_t>(size);
            attribute.sizeInBytes = static_cast<int32_t>(size * 4);
            attribute.type = bundle3d::vertexTypeOf(in.readString());
            if (attribute.type == 0) return false;
            attribute.vertexAttrib = vertexAttribOf(in.readString());
        }
        if (!readVertices(in, *mesh)) {
            return false;
        }
        uint32_t partCount = 1;
        if (!in.readValue(&partCount)) {
            partCount = 1;
        }
        const int32_t stride = strideOf(*mesh);
        for (uint32_t p = 0; p < partCount; ++p) {
            // Names, boxes and indices are added in step, so entry p of each of the three lists
            // describes the same part.
            mesh->partIds.push_back(in.readString());
            MeshData::IndexArray indices;
            if (!readIndices(in, indices)) {
                return false;
            }
            mesh->partAABBs.push_back(computePartAABB(mesh->vertices, stride, indices));
            mesh->partIndices.push_back(std::move(indices));
            mesh->partCount = static_cast<int32_t>(mesh->partIndices.size());
        }
        meshdatas.meshes.push_back(std::move(mesh));
    }
    return true;
}

bool Bundle3D::loadMaterials(MaterialDataList& materialdatas) {
    LoadBudget::Scope budget(_path);  // what is refused below names the file
    const CursorReason cursorReason(_binaryReader);
    materialdatas.reset();
    if (!_isBinary) {
        return loadMaterialsText(materialdatas);
    }
    if (!seekToReference(kSectionMaterials, "")) {
        return false;
    }
    return loadMaterialsBinary(materialdatas);
}

bool Bundle3D::loadMaterialsBinary(MaterialDataList& materialdatas) {
    BundleReader& in = _binaryReader;
    // An old material is just a texture path, so the usage and both wrap modes are filled in here
    // as diffuse and clamped to the edge.
    auto oldMaterial = [&](const std::string& texturePath) {
        MaterialData material;
        TextureData texture;
        texture.filename = namedFilePath(texturePath, _modelPath);
        texture.type = TextureUsage::DIFFUSE;
        texture.wrapModeU = kGlClampToEdge;
        texture.wrapModeV = kGlClampToEdge;
        material.textures.push_back(std::move(texture));
        materialdatas.materials.push_back(std::move(material));
    };
    if (_version == "0.1") {
        const std::string texturePath = in.readString();
        if (texturePath.empty()) {
            LoadBudget::refuse("Failed to read Materialdata: texturePath is empty");
            return false;
        }
        oldMaterial(texturePath);
        return true;
    }
    // Version 0.2 puts a count before the paths. An empty path ends the list, and the materials
    // read before it are kept with a true result.
    if (_version == "0.2") {
        uint32_t count = 1;
        if (!in.readValue(&count)) {
            count = 1;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const std::string texturePath = in.readString();
            if (texturePath.empty()) {
                LoadBudget::refuse("Failed to read Materialdata: texturePath is empty");
                break;
            }
            oldMaterial(texturePath);
        }
        return true;
    }
    uint32_t materialCount = 1;
    if (!in.readValue(&materialCount)) {
        materialCount = 1;
    }
    for (uint32_t m = 0; m < materialCount; ++m) {
        MaterialData material;
        material.id = in.readString();
        // These 14 floats are read to move the reader past them; their values are not used.
        float unused[14];
        in.read(unused, 4, 14);
        uint32_t textureCount = 1;
        if (!in.readValue(&textureCount)) {
            textureCount = 1;
        }
        for (uint32_t t = 0; t < textureCount; ++t) {
            TextureData texture;
            texture.id = in.readString();
            // A texture without an id or a path fails the whole call. Its fields come in a fixed
            // order: id, path, four unused floats, usage, then the two wrap modes.
            if (texture.id.empty()) {
                LoadBudget::refuse("Failed to read Materialdata: texturePath is empty");
                return false;
            }
            const std::string texturePath = in.readString();
            if (texturePath.empty()) {
                LoadBudget::refuse("Failed to read Materialdata: texturePath is empty");
                return false;
            }
            texture.filename = namedFilePath(texturePath, _modelPath);
            float uv[4];
            in.read(uv, 4, 4);
            texture.type = textureUsageOf(in.readString());
            texture.wrapModeU = glEnumOf(in.readString());
            texture.wrapModeV = glEnumOf(in.readString());
            material.textures.push_back(std::move(texture));
        }
        materialdatas.materials.push_back(std::move(material));
    }
    return true;
}

// Reads the skin bones, then the root, then the parent links. The id is not used: the first skin
// section is taken. Bones fall into two groups, skin bones with an inverse bind pose and node
// bones that appear just in the hierarchy. loadNodesFromSkin counts a bone index through the first
// group and then the second, so the indices stored here must keep that order.
bool Bundle3D::loadSkin(const std::string& /*id*/, SkinData* skindata) {
    LoadBudget::Scope budget(_path);  // what is refused below names the file
    const CursorReason cursorReason(_binaryReader);
    if (!skindata) {
        return false;
    }
    skindata->reset();
    if (!_isBinary) {
        return loadSkinText(skindata);
    }
    if (!seekToReference(kSectionSkin, "")) {
        return false;
    }
    BundleReader& in = _binaryReader;
    // Read to step over it, as is the matrix that follows, whose value the next readMatrix
    // replaces.
    in.readString();
    Mat4 matrix;
    if (!in.readMatrix(matrix.m)) {
        LoadBudget::refuse("Failed to read SkinData: bindShape matrix");
        return false;
    }
    uint32_t boneCount = 0;
    // Each bone takes at least a string length and a matrix.
    if (!in.readValue(&boneCount) || !fits(in, boneCount, 4 + kMatrixBytes)) {
        LoadBudget::refuse("Failed to read SkinData: boneNum");
        return false;
    }
    for (uint32_t i = 0; i < boneCount; ++i) {
        skindata->skinBoneNames.push_back(in.readString());
        if (!in.readMatrix(matrix.m)) {
            LoadBudget::refuse("Failed to load SkinData: bindpos");
            return false;
        }
        skindata->inverseBindPoses.push_back(matrix);
    }
    // Identity until the root or a link below gives the bone a matrix of its own.
    skindata->skinBoneOriginMatrices.assign(boneCount, Mat4::IDENTITY);

    // A section cut short before its root transform or link count is a
    // failed read, not a skin without links.
    const std::string rootName = in.readString();
    if (!in.readMatrix(matrix.m)) {
        LoadBudget::refuse("Failed to load SkinData: transform");
        return false;
    }
    int32_t rootIndex = skindata->skinBoneIndexOf(rootName);
    // A root that is not a skin bone joins the node bones, and its matrix goes to their list
    // instead.
    if (rootIndex < 0) {
        skindata->addNodeBoneName(rootName);
        rootIndex = skindata->boneIndexOf(rootName);
        skindata->nodeBoneOriginMatrices.push_back(matrix);
    } else {
        skindata->skinBoneOriginMatrices[static_cast<size_t>(rootIndex)] = matrix;
    }
    skindata->rootBoneIndex = rootIndex;

    uint32_t linkCount = 0;
    if (!in.readValue(&linkCount)) {
        LoadBudget::refuse("Failed to load SkinData: transform");
        return false;
    }
    for (uint32_t i = 0; i < linkCount; ++i) {
        const std::string name = in.readString();
        int32_t index = skindata->skinBoneIndexOf(name);
        const std::string parent = in.readString();
        if (!in.readMatrix(matrix.m)) {
            LoadBudget::refuse("Failed to load SkinData: transform");
            return false;
        }
        if (index < 0) {
            skindata->addNodeBoneName(name);
            index = skindata->boneIndexOf(name);
            skindata->nodeBoneOriginMatrices.push_back(matrix);
        } else {
            skindata->skinBoneOriginMatrices[static_cast<size_t>(index)] = matrix;
        }
        int32_t parentIndex = skindata->skinBoneIndexOf(parent);
        if (parentIndex < 0) {
            skindata->addNodeBoneName(parent);
            parentIndex = skindata->boneIndexOf(parent);
        }
        skindata->boneChildren[parentIndex].push_back(index);
    }
    return true;
}

bool Bundle3D::loadNodes(NodeDataList& nodedatas) {
    LoadBudget::Scope budget(_path);  // what is refused below names the file
    const CursorReason cursorReason(_binaryReader);
    // For these versions the hierarchy is rebuilt from the skin. The test comes before the one for
    // binary, so it covers both formats.
    if (_version == "0.1" || _version == "1.2" || _version == "0.2") {
        return loadNodesFromSkin(nodedatas);
    }
    if (!_isBinary) {
        return loadNodesText(nodedatas);
    }
    if (!seekToReference(kSectionNodes, "")) {
        // A bundle without a node section is not an error: the lists are left as they were.
        return true;
    }
    uint32_t nodeCount = 0;
    if (!_binaryReader.readValue(&nodeCount)) {
        LoadBudget::refuse("warning: Failed to read nodes");
        return true;
    }
    for (uint32_t i = 0; i < nodeCount && _binaryReader.remaining() > 0; ++i) {
        // One flag serves the whole top-level node: parseNode sets it when the node or any
        // descendant is marked as skeleton, and the entire tree then goes to the skeleton list.
        bool skeleton = false;
        std::unique_ptr<NodeData> node = parseNode(&skeleton, 0);
        if (!node) {
            continue;
        }
        (skeleton ? nodedatas.skeleton : nodedatas.nodes).push_back(std::move(node));
    }
    return true;
}

// Reads one node and, by recursion, its children: id, skeleton flag, transform, parts, then the
// child count and the children. The caller owns the result. Null means the node could not be read,
// and whatever was built of it is freed.
std::unique_ptr<NodeData> Bundle3D::parseNode(bool* skeleton, int depth) {
    BundleReader& in = _binaryReader;
    // Bounds the recursion, so deep nesting in a damaged file cannot exhaust the stack. A
    // top-level node has depth 0.
    if (depth >= kMaxNodeDepth) {
        LoadBudget::refuse("Failed to read nodes: deeper than %d levels", kMaxNodeDepth);
        return nullptr;
    }
    auto node = std::make_unique<NodeData>();
    node->id = in.readString();
    uint8_t isSkeleton = 0;
    if (!in.readValue(&isSkeleton)) {
        LoadBudget::refuse("warning: Failed to read is skeleton");
        return nullptr;
    }
    if (isSkeleton) {
        *skeleton = true;
    }
    if (!in.readMatrix(node->transform.m)) {
        LoadBudget::refuse("warning: Failed to read transform matrix");
        return nullptr;
    }
    uint32_t partCount = 0;
    if (!in.readValue(&partCount)) {
        LoadBudget::refuse("Failed to read meshdata: attribCount");
        return nullptr;
    }
    for (uint32_t p = 0; p < partCount; ++p) {
        auto part = std::make_unique<ModelData>();
        part->meshPartId = in.readString();
        part->materialId = in.readString();
        if (part->meshPartId.empty() || part->materialId.empty()) {
            LoadBudget::refuse("Node %s part is missing meshPartId or materialId", node->id.c_str());
            return nullptr;
        }
        uint32_t boneCount = 0;
        if (!in.readValue(&boneCount)) {
            LoadBudget::refuse("Failed to read meshdata: attribCount");
            return nullptr;
        }
        // Names and inverse bind poses are pushed in pairs, so bones[b] belongs to
        // invBindPoses[b].
        for (uint32_t b = 0; b < boneCount; ++b) {
            part->bones.push_back(in.readString());
            Mat4 pose;
            if (!in.readMatrix(pose.m)) {
                return nullptr;
            }
            part->invBindPoses.push_back(pose);
        }
        uint32_t uvMappings = 0;
        if (!in.readValue(&uvMappings)) {
            LoadBudget::refuse("Failed to read nodedata: uvMapping");
            return nullptr;
        }
        for (uint32_t u = 0; u < uvMappings; ++u) {
            uint32_t valueCount = 0;
            if (!in.readValue(&valueCount)) {
                LoadBudget::refuse("Failed to read meshdata: attribCount");
                return nullptr;
            }
            // The values are not used: step over them.
            if (!fits(in, valueCount, 4)) {
                // Jumps to the end, so that remaining() is 0 and the loops over children and
                // top-level nodes stop instead of reading on from the middle of a damaged list.
                in.seek(0, 2);
                return nullptr;
            }
            in.seek(static_cast<int64_t>(valueCount) * 4, 1);
        }
        node->parts.push_back(std::move(part));
    }
    uint32_t childCount = 0;
    if (!in.readValue(&childCount)) {
        LoadBudget::refuse("Failed to read meshdata: attribCount");
        return nullptr;
    }
    for (uint32_t c = 0; c < childCount && in.remaining() > 0; ++c) {
        std::unique_ptr<NodeData> child = parseNode(skeleton, depth + 1);
        if (child) {
            node->children.push_back(std::move(child));
        }
    }
    return node;
}

// Rebuilds the hierarchy from the skin's bone links, then adds a separate node whose single part
// carries the skin bones and their inverse bind poses. The root bone's tree goes to the skeleton
// list and the extra node to the node list.
bool Bundle3D::loadNodesFromSkin(NodeDataList& nodedatas) {
    SkinData skin;
    if (!loadSkin("", &skin)) {
        // Without a skin the model still gets one node with one empty part, and the call succeeds.
        auto node = std::make_unique<NodeData>();
        node->parts.push_back(std::make_unique<ModelData>());
        nodedatas.nodes.push_back(std::move(node));
        return true;
    }
    std::vector<std::unique_ptr<NodeData>> bones;
    // Skin bones go first and node bones after them: a node's position here must equal the bone
    // index used in boneChildren and rootBoneIndex.
    for (size_t i = 0; i < skin.skinBoneNames.size(); ++i) {
        auto node = std::make_unique<NodeData>();
        node->id = skin.skinBoneNames[i];
        node->transform = skin.skinBoneOriginMatrices[i];
        bones.push_back(std::move(node));
    }
    for (size_t j = 0; j < skin.nodeBoneNames.size(); ++j) {
        auto node = std::make_unique<NodeData>();
        node->id = skin.nodeBoneNames[j];
        if (j < skin.nodeBoneOriginMatrices.size()) {
            node->transform = skin.nodeBoneOriginMatrices[j];
        }
        bones.push_back(std::move(node));
    }
    // Children are moved under their parents; a bone given twice, or made
    // its own ancestor, is attached once and cycles are refused.
    std::vector<NodeData*> raw;
    // Plain pointers to the nodes, which stay valid while ownership moves from bones into a
    // parent's children. A null entry in bones then means that the bone already has a parent.
    for (const auto& bone : bones) {
        raw.push_back(bone.get());
    }
    const int32_t count = static_cast<int32_t>(bones.size());
    for (const auto& [parent, children] : skin.boneChildren) {
        if (parent < 0 || parent >= count) {
            continue;
        }
        for (int32_t child : children) {
            if (child < 0 || child >= count || child == parent || !bones[static_cast<size_t>(child)]) {
                continue;
            }
            // Refuse a child that is the parent's ancestor (or the parent's own holder).
            if (!bones[static_cast<size_t>(parent)]) {
                // Needed just when the parent already hangs under another bone: one still held in
                // bones has no ancestors, so no cycle can arise. The search goes down from the
                // child. With A already under B, a link of B under A finds A among B's children
                // and is refused.
                bool cycle = false;
                std::vector<NodeData*> stack{raw[static_cast<size_t>(child)]};
                while (!stack.empty() && !cycle) {
                    NodeData* at = stack.back();
                    stack.pop_back();
                    for (const auto& grandchild : at->children) {
                        if (grandchild.get() == raw[static_cast<size_t>(parent)]) {
                            cycle = true;
                        }
                        stack.push_back(grandchild.get());
                    }
                }
                if (cycle) {
                    LoadBudget::refuse("warning: skin link of %s under %s would close a cycle; refused",
                                       raw[static_cast<size_t>(child)]->id.c_str(), raw[static_cast<size_t>(parent)]->id.c_str());
                    continue;
                }
            }
            raw[static_cast<size_t>(parent)]->children.push_back(std::move(bones[static_cast<size_t>(child)]));
        }
    }
    const int32_t root = skin.rootBoneIndex;
    // The root's tree moves out as a whole; bones outside it stay in the local vector and are
    // freed on return. A root that was attached to another bone is no longer held here, and then
    // no skeleton is added.
    if (root >= 0 && root < count && bones[static_cast<size_t>(root)]) {
        nodedatas.skeleton.push_back(std::move(bones[static_cast<size_t>(root)]));
    }
    auto node = std::make_unique<NodeData>();
    auto part = std::make_unique<ModelData>();
    part->bones = skin.skinBoneNames;
    part->invBindPoses = skin.inverseBindPoses;
    node->parts.push_back(std::move(part));
    nodedatas.nodes.push_back(std::move(node));
    return true;
}

// Reads the keys of one animation bone by bone; an empty id takes the first animation found. After
// a failed read the data can be half filled, so a caller must discard it on false, as
// Animation3D::create does.
bool Bundle3D::loadAnimation(const std::string& id, AnimationData* animationdata) {
    LoadBudget::Scope budget(_path);  // what is refused below names the file
    const CursorReason cursorReason(_binaryReader);
    if (!animationdata) {
        return false;
    }
    animationdata->reset();
    if (!_isBinary) {
        return loadAnimationText(id, animationdata);
    }
    // The version decides three things: whether a section holds a counted list of animations,
    // whether keys lack a flag byte, and whether the section is found by type alone. Version 0.3
    // has the count but no flag byte, and 0.4 has both.
    const bool counted = _version == "0.3" || _version == "0.4";
    const bool oldKeys = _version == "0.1" || _version == "0.2" || _version == "0.3";
    const bool anyId = counted || _version == "0.1" || _version == "0.2";
    // Other versions name the section after the animation: the id walk looks for walkanimation.
    if (!seekToReference(kSectionAnimations, anyId || id.empty() ? std::string() : id + "animation")) {
        return false;
    }
    BundleReader& in = _binaryReader;
    uint32_t animationCount = 1;
    if (counted && !in.readValue(&animationCount)) {
        LoadBudget::refuse("Failed to read AnimationData: animNum");
        return false;
    }
    for (uint32_t a = 0; a < animationCount; ++a) {
        // Each pass starts empty, so keys of an animation that did not match are not mixed in.
        animationdata->reset();
        const std::string animationId = in.readString();
        if (!in.readValue(&animationdata->totalTime)) {
            LoadBudget::refuse("Failed to read AnimationData: totalTime");
            return false;
        }
        uint32_t boneCount = 0;
        if (!in.readValue(&boneCount)) {
            LoadBudget::refuse("Failed to read AnimationData: animNum");
            return false;
        }
        for (uint32_t b = 0; b < boneCount; ++b) {
            const std::string bone = in.readString();
            uint32_t keyCount = 0;
            if (!in.readValue(&keyCount)) {
                LoadBudget::refuse("Failed to read AnimationData: keyframeNum");
                return false;
            }
            // Room for the keys the bytes left can hold, at most.
            const size_t room = std::min<uint64_t>(keyCount, static_cast<uint64_t>(in.remaining() / 4));
            // The three entries are made even for a bone without keys, so buildCurves later makes
            // a record for it.
            auto& rotations = animationdata->rotationKeys[bone];
            auto& scales = animationdata->scaleKeys[bone];
            auto& translations = animationdata->translationKeys[bone];
            rotations.reserve(room);
            scales.reserve(room);
            translations.reserve(room);
            for (uint32_t k = 0; k < keyCount; ++k) {
                float time = 0.0f;
                if (!in.readValue(&time)) {
                    LoadBudget::refuse("Failed to read AnimationData: keytime");
                    return false;
                }
                // Old keys have no flag byte, and the starting value 7 (1 + 2 + 4) reads all three
                // parts. In newer ones, flags of 5 mean that a rotation and a translation follow
                // without a scale. The parts lie in the file in the order tested here.
                uint8_t flags = 7;
                if (!oldKeys && !in.readValue(&flags)) {
                    LoadBudget::refuse("Failed to read AnimationData: transformFlag");
                    return false;
                }
                if (flags & 1) {
                    float q[4];
                    if (in.read(q, 4, 4) != 4) {
                        LoadBudget::refuse("Failed to read AnimationData: rotate");
                        return false;
                    }
                    rotations.push_back({time, Quaternion(q[0], q[1], q[2], q[3])});
                }
                if (flags & 2) {
                    float s[3];
                    if (in.read(s, 4, 3) != 3) {
                        LoadBudget::refuse("Failed to read AnimationData: scale");
                        return false;
                    }
                    scales.push_back({time, Vec3(s[0], s[1], s[2])});
                }
                if (flags & 4) {
                    float t[3];
                    if (in.read(t, 4, 3) != 3) {
                        LoadBudget::refuse("Failed to read AnimationData: position");
                        return false;
                    }
                    translations.push_back({time, Vec3(t[0], t[1], t[2])});
                }
            }
        }
        // An animation that does not match has still been read in full, which leaves the reader at
        // the start of the next one.
        if (id.empty() || id == animationId) {
            return true;
        }
    }
    // No animation had the id: the last one read is dropped, so its keys are not handed out under
    // the wrong name.
    animationdata->reset();
    return false;
}

}  // namespace ge
