#pragma once
// Reader of 3D bundle files into the records of Bundle3DData.h. The binary
// form is read here; sections are reached through the file's reference
// table. One shared reader serves the 3D sprite and the 3D animation.
#include <cstdint>
#include <string>
#include <vector>

#include "3d/Bundle3DData.h"
#include <memory>

#include "3d/BundleReader.h"
#include "core/Data.h"

namespace ge {

struct BundleTextDocument;

struct BundleReference {
    std::string id;
    uint32_t type = 0;
    uint32_t offset = 0;
};

class Bundle3D {
public:
    // Section types of the reference table.
    enum : uint32_t {
        kSectionNodes = 2,
        kSectionAnimations = 3,
        kSectionMaterials = 16,
        kSectionMeshes = 34,
        kSectionSkin = 36,
    };

    static Bundle3D* getInstance();

    Bundle3D();
    Bundle3D(const Bundle3D&) = delete;
    Bundle3D& operator=(const Bundle3D&) = delete;
    virtual ~Bundle3D();

    // Drops what was read; the next load reads its file again.
    virtual void clear();
    // Reads a bundle; the file read last is kept, and loading it again
    // reads nothing while it is unchanged on disk (same file, size and
    // modification time).
    virtual bool load(const std::string& path);
    virtual bool loadSkin(const std::string& id, SkinData* skindata);
    virtual bool loadAnimation(const std::string& id, AnimationData* animationdata);
    virtual bool loadMeshes(MeshDataList& meshdatas);
    virtual bool loadNodes(NodeDataList& nodedatas);
    virtual bool loadMaterials(MaterialDataList& materialdatas);

    // Turns an OBJ model (and its material library) into the records a bundle
    // gives: one mesh whose parts are the shapes, one material and one node
    // per shape, ids "0", "1", ... False (logged) when the file cannot be read.
    static bool loadObjModel(MeshDataList& meshdatas, MaterialDataList& materialdatas, NodeDataList& nodedatas,
                             const std::string& fullPath, const char* mtlBasePath = nullptr);

    // The box around the positions (first three floats of each vertex) that
    // the part's indices name. An index past the vertices is skipped; an
    // empty part gives the reset box.
    static AABB computePartAABB(const std::vector<float>& vertices, int32_t strideInBytes,
                                const MeshData::IndexArray& indices);

    const std::string& getModelPath() const { return _modelPath; }
    const std::string& getVersion() const { return _version; }
    const std::vector<BundleReference>& getReferences() const { return _references; }

    // Node records nest no deeper than this (a file cannot exhaust the stack).
    static constexpr int kMaxNodeDepth = 256;

private:
    struct FileStamp {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = -1;
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        bool operator==(const FileStamp& other) const {
            return device == other.device && inode == other.inode && size == other.size && seconds == other.seconds &&
                   nanoseconds == other.nanoseconds;
        }
    };
    static FileStamp stampOf(const std::string& path);

    bool loadBinary(const std::string& path);
    bool loadText(const std::string& path);
    bool loadMeshesText(MeshDataList& meshdatas);
    bool loadMaterialsText(MaterialDataList& materialdatas);
    bool loadNodesText(NodeDataList& nodedatas);
    bool loadSkinText(SkinData* skindata);
    bool loadAnimationText(const std::string& id, AnimationData* animationdata);
    bool seekToReference(uint32_t type, const std::string& id);
    bool isOldVersion() const { return _version == "0.1" || _version == "0.2"; }

    bool loadMeshesOld(MeshDataList& meshdatas);
    bool loadMeshesGeneral(MeshDataList& meshdatas);
    bool loadMaterialsBinary(MaterialDataList& materialdatas);
    bool loadNodesFromSkin(NodeDataList& nodedatas);
    std::unique_ptr<NodeData> parseNode(bool* skeleton, int depth);

    // The folder of the model's file as it was asked for (not the folder it
    // was found in): what the textures it names are relative to.
    std::string _modelPath;
    std::string _path;
    FileStamp _stamp;
    std::string _version;
    Data _binaryBuffer;
    BundleReader _binaryReader;
    std::vector<BundleReference> _references;
    std::unique_ptr<BundleTextDocument> _text;  // the text form's buffer and document
    bool _isBinary = false;
};

}  // namespace ge
