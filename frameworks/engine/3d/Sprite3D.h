#pragma once
// The scene node that shows a 3D model read from a bundle (".c3t", ".c3b")
// or an OBJ file: its meshes, skeleton, child sprites for unskinned parts,
// and attach nodes on bones. Sprite3DCache keeps the buffers and records of
// every model file loaded (by its identity, core/FileIdentity.h), so later
// sprites of the same file read nothing.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "3d/Bundle3DData.h"
#include "3d/Mesh.h"
#include "3d/MeshVertexIndexData.h"
#include "3d/Skeleton3D.h"
#include "core/math/AABB.h"
#include "renderer/TextureProtocol.h"
#include "scene/Node.h"

namespace ge {

class AttachNode;
class GLProgramState;

struct Sprite3DCacheEntry {
    std::vector<RefPtr<MeshVertexData>> meshVertexDatas;
    std::vector<RefPtr<GLProgramState>> glProgramStates;
    std::unique_ptr<NodeDataList> nodedatas;
    std::unique_ptr<MaterialDataList> materialdatas;
    // Screens the model fills in a frame, charged for each model made.
    double screensFilled = 0;
};

class Sprite3DCache {
public:
    static Sprite3DCache* getInstance();
    // Drops every entry (with its buffers): for a GL context that goes away.
    static void destroyInstance();

    Sprite3DCacheEntry* findEntry(const std::string& key) const;
    // False, storing nothing, when the key is present.
    bool addEntry(const std::string& key, std::unique_ptr<Sprite3DCacheEntry> entry);
    void removeAllEntries() { _entries.clear(); }

private:
    std::unordered_map<std::string, std::unique_ptr<Sprite3DCacheEntry>> _entries;
};

class Sprite3D : public Node, public BlendProtocol {
public:
    // Null when the model cannot be loaded (the readers log why).
    static Sprite3D* create(const std::string& modelPath);
    static Sprite3D* create(const std::string& modelPath, const std::string& texturePath);

    void setTexture(const std::string& texFile);
    void setTexture(Texture2D* texture);
    Mesh* getMesh() const { return getMeshByIndex(0); }
    size_t getMeshCount() const { return _meshes.size(); }
    Mesh* getMeshByIndex(size_t index) const;
    Mesh* getMeshByName(const std::string& name) const;
    Skeleton3D* getSkeleton() const { return _skeleton.get(); }
    // Made on first request; null without a skeleton or for a name that is no bone.
    AttachNode* getAttachNode(const std::string& boneName);
    void removeAttachNode(const std::string& boneName);
    void removeAllAttachNode();
    void setCullFace(GLenum cullFace);
    void setCullFaceEnabled(bool enable);
    void setLightMask(unsigned int mask) { _lightMask = mask; }
    unsigned int getLightMask() const { return _lightMask; }
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blend; }
    const AABB& getAABB() const;
    Rect getBoundingBox() const override;

    void setGLProgramState(GLProgramState* glProgramState) override;
    void setGLProgram(GLProgram* glprogram) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    bool initWithFile(const std::string& modelPath);
    void markAABBDirty() { _aabbDirty = true; }
    // True when the program states were last chosen for lit drawing.
    bool isShaderUsingLight() const { return _shaderUsingLight; }

    Sprite3D() = default;
    ~Sprite3D() override;

private:
    bool loadFromCache(const std::string& path);
    // `path` is the model's identity (the cache's key), `asked` its name as
    // the game gave it: what the files the model names are relative to.
    bool loadFromObj(const std::string& path, const std::string& asked);
    bool loadFromBundle(const std::string& path, const std::string& asked);
    bool initFromRecords(const NodeDataList& nodedatas, const MeshDataList& meshdatas,
                         const MaterialDataList& materialdatas);
    bool buildNode(const NodeData& nodedata, Node* root, const MaterialDataList& materialdatas, bool singleSprite);
    Sprite3D* createChildSprite(const NodeData& nodedata, const ModelData& modeldata,
                                const MaterialDataList& materialdatas);
    void createAttachedSprites(const NodeData& nodedata, const MaterialDataList& materialdatas);
    void chooseProgramStates(bool useLight);
    MeshIndexData* findMeshPart(const std::string& partId) const;
    void applyMaterial(Mesh* mesh, const ModelData& modeldata, const MaterialDataList& materialdatas);
    void addCacheEntry(const std::string& key, std::unique_ptr<NodeDataList> nodes,
                       std::unique_ptr<MaterialDataList> materials);
    void clearModel();

    RefPtr<Skeleton3D> _skeleton;
    std::vector<RefPtr<MeshVertexData>> _meshVertexDatas;
    // Screens the model fills in a frame (charged to the load that made it).
    double _screensFilled = 0;
    std::unordered_map<std::string, AttachNode*> _attachments;
    BlendFunc _blend{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    std::vector<RefPtr<Mesh>> _meshes;
    mutable AABB _aabb;
    mutable Mat4 _aabbMatrix = Mat4::IDENTITY;
    mutable bool _aabbDirty = true;
    unsigned int _lightMask = 0xFFFFFFFFu;
    bool _shaderUsingLight = false;
};

}  // namespace ge
