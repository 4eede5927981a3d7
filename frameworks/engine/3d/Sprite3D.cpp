/*
 * Builds a drawable 3D sprite from a model file, or from the records the model cache kept of it,
 * and submits its meshes to the renderer each frame. initWithFile looks in the cache under the
 * file's identity, else reads an OBJ or bundle file into mesh, material and node records;
 * initFromRecords turns these into vertex data, a skeleton, meshes, child sprites and shader
 * states, in that order because each step uses the ones before it. Sprites of one model share
 * vertex data through the cache, while each has its own skeleton and meshes. draw refreshes the
 * bones, picks lit or unlit shaders and fills one command per mesh.
 */
#include "3d/Sprite3D.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "3d/Animate3D.h"
#include "3d/AttachNode.h"
#include "3d/Bundle3D.h"
#include "core/Director.h"
#include "core/DrawnArea.h"
#include "core/FileIdentity.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Scene.h"

namespace ge {
namespace {

// Shader attribute names by vertex-attribute slot.
const char* const kAttributeNames[] = {"a_position",   "a_color",     "a_texCoord",    "a_texCoord1",   "a_texCoord2",
                                       "a_texCoord3",  "a_normal",    "a_blendWeight", "a_blendIndex"};
// These numbers are also positions in kAttributeNames, so the table and the constants must change
// together. The blend index slot is the table's last entry and serves as its upper bound in
// chooseProgramStates.
constexpr int kSlotTexCoord = 2;
constexpr int kSlotNormal = 6;
constexpr int kSlotBlendWeight = 7;
constexpr int kSlotBlendIndex = 8;

// Made on the first getInstance call and owned here until destroyInstance deletes it.
Sprite3DCache* gCache = nullptr;

// How many screens a model fills in a frame when its broad side fills the
// screen: its faces' area over the largest side of its box. A closed model
// fills about three; one whose every face spans its box, one per face. The
// faces are its parts' triangles, the positions those of the slot
// a_position (others draw nothing here).
double modelScreens(const MeshDataList& meshes) {
    struct Mesh {
        const MeshData* record;
        size_t stride;    // floats per vertex
        size_t position;  // the first float of a position in a vertex
        size_t vertices;
    };
    std::vector<Mesh> found;
    for (const std::unique_ptr<MeshData>& record : meshes.meshes) {
        if (!record) continue;
        // Counts in floats: each attribute ahead of the position moves it on by its size in bytes
        // divided by 4. Negative sizes count as 0, because the cast to size_t would turn them into
        // huge offsets.
        size_t offset = 0;
        for (const MeshVertexAttribute& attribute : record->attributes) {
            if (attribute.vertexAttrib == GLProgram::VERTEX_ATTRIB_POSITION && attribute.size >= 3) {
                const size_t stride = static_cast<size_t>(std::max(record->getFloatsPerVertex(), 0));
                // Requiring room for three floats after the offset also makes the stride nonzero,
                // so the division that counts the vertices is defined. With a stride of 8, 240
                // floats are 30 vertices.
                if (stride >= offset + 3) found.push_back({record.get(), stride, offset, record->vertices.size() / stride});
                break;
            }
            offset += static_cast<size_t>(std::max(attribute.sizeInBytes, 0)) / 4;
        }
    }
    // Reads a position as doubles and returns false if a coordinate is infinite or not a number.
    // The wider type keeps the products in the area sum from overflowing on large float
    // coordinates.
    auto corner = [](const Mesh& mesh, size_t vertex, double out[3]) {
        const float* p = mesh.record->vertices.data() + vertex * mesh.stride + mesh.position;
        for (int axis = 0; axis < 3; ++axis) out[axis] = double(p[axis]);
        return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
    };
    // Starting from the infinities, the first finite vertex sets both bounds.
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    double faces = 0.0;
    for (const Mesh& mesh : found) {
        for (size_t vertex = 0; vertex < mesh.vertices; ++vertex) {
            double p[3];
            if (!corner(mesh, vertex, p)) continue;
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], p[axis]);
                high[axis] = std::max(high[axis], p[axis]);
            }
        }
        for (const MeshData::IndexArray& part : mesh.record->partIndices) {
            // Takes three indices at a time, and the i + 2 test drops an incomplete triangle at
            // the end of a part.
            for (size_t i = 0; i + 2 < part.size(); i += 3) {
                double a[3], b[3], c[3];
                // The range tests come first, so corner never reads past the vertex array.
                if (part[i] >= mesh.vertices || part[i + 1] >= mesh.vertices || part[i + 2] >= mesh.vertices ||
                    !corner(mesh, part[i], a) || !corner(mesh, part[i + 1], b) || !corner(mesh, part[i + 2], c)) {
                    continue;
                }
                const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
                // Half the length of the cross product of two edges is the triangle's area: edges
                // (2,0,0) and (0,2,0) give n = (0,0,4) and an area of 2.
                const double area = 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (std::isfinite(area)) faces += area;
            }
        }
    }
    // Without faces that have area the model fills nothing. Returning here also avoids using
    // bounds that may still be infinite.
    if (!(faces > 0.0)) return 0.0;
    const double dx = high[0] - low[0], dy = high[1] - low[1], dz = high[2] - low[2];
    // The largest of the box's three sides. A flat 4 by 2 rectangle has a face area of 8 and sides
    // of 8, 0 and 0, so it counts as one screen; two such rectangles stacked close together count
    // as about two.
    const double side = std::max({dx * dy, dy * dz, dx * dz});
    // Faces with area lie in a box with a side of area; a huge ratio of
    // finite numbers can still pass every limit.
    return side > 0.0 ? faces / side : HUGE_VAL;
}

// Null when there is no director, so callers test the result before loading an image.
TextureCache* textureCache() {
    Director* director = Director::getInstance();
    return director ? director->getTextureCache() : nullptr;
}

}  // namespace

// ---- cache ----

Sprite3DCache* Sprite3DCache::getInstance() {
    if (!gCache) gCache = new Sprite3DCache();
    return gCache;
}

// Clearing the pointer lets a later getInstance start a new, empty cache.
void Sprite3DCache::destroyInstance() {
    delete gCache;
    gCache = nullptr;
}

// The cache goes on owning the entry; the caller only borrows it.
Sprite3DCacheEntry* Sprite3DCache::findEntry(const std::string& key) const {
    auto it = _entries.find(key);
    return it == _entries.end() ? nullptr : it->second.get();
}

// Does not replace: if the key is taken, the entry already there stays, the new one is dropped and
// the result is false.
bool Sprite3DCache::addEntry(const std::string& key, std::unique_ptr<Sprite3DCacheEntry> entry) {
    return _entries.emplace(key, std::move(entry)).second;
}

// ---- creation and loading ----

Sprite3D* Sprite3D::create(const std::string& modelPath) {
    Sprite3D* sprite = createWith<Sprite3D>(&Sprite3D::initWithFile, modelPath);
    if (sprite) {
        // The content size is taken once, from the x and y extent of the freshly built model.
        // Later changes to its meshes do not update it.
        const Rect box = sprite->getBoundingBox();
        sprite->setContentSize(box.size);
    }
    return sprite;
}

Sprite3D* Sprite3D::create(const std::string& modelPath, const std::string& texturePath) {
    // Opened before the model is loaded, so one scope spans both the model and the texture that
    // replaces its own.
    LoadBudget::Scope budget(modelPath);
    Sprite3D* sprite = create(modelPath);
    if (sprite) sprite->setTexture(texturePath);
    return sprite;
}

Sprite3D::~Sprite3D() {
    // Done while the sprite still has its meshes and skeleton, before clearModel lets go of them.
    Animate3D::removeSprite(this);
    clearModel();
}

void Sprite3D::clearModel() {
    _meshes.clear();
    _meshVertexDatas.clear();
    _skeleton = nullptr;
    removeAllAttachNode();
}

// A model and the textures its materials name are one load of the budget
// (texture bytes charged as each image is decoded). The cache keeps models
// by their file's identity: one read however the model is spelled.
bool Sprite3D::initWithFile(const std::string& modelPath) {
    // The scope must be open before any file is read and stay open to the end, because its verdict
    // is asked for after the load.
    LoadBudget::Scope budget(modelPath);
    clearModel();
    if (!Node::init()) return false;
    // The identity serves as the cache key and gives the ending, while the loaders also get the
    // name as asked, to resolve the files named inside the model.
    const std::string path = fileIdentity(modelPath);
    if (loadFromCache(path)) return true;
    // Compares the last four characters in lower case, so "Hero.C3B" is read as a bundle. A
    // shorter path gets an empty ending and is refused below.
    std::string ext = path.size() < 4 ? std::string() : path.substr(path.size() - 4);
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char can give for bytes outside ASCII.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    bool loaded = false;
    if (ext == ".obj") {
        loaded = loadFromObj(path, modelPath);
    } else if (ext == ".c3b" || ext == ".c3t") {
        loaded = loadFromBundle(path, modelPath);
    } else {
        LoadBudget::refuse("not a model: the name ends in none of .obj, .c3b, .c3t");
    }
    // A model cut short by the budget is no model (and is not kept).
    if (loaded && !budget.exceeded()) return true;
    budget.failed("refused: a damaged model");
    return false;
}

// A false result does not end the load: initWithFile then goes on to the file itself.
bool Sprite3D::loadFromCache(const std::string& path) {
    Sprite3DCacheEntry* entry = Sprite3DCache::getInstance()->findEntry(path);
    if (!entry) return false;
    if (!drawnAreaFits(entry->screensFilled, screenPixels())) return false;
    // Copies the list of references, not the vertices, so all sprites of the model draw from the
    // same vertex data. The skeleton below is made anew, which lets each sprite hold its own pose.
    _meshVertexDatas = entry->meshVertexDatas;
    _skeleton = Skeleton3D::create(entry->nodedatas->skeleton);
    const bool single = entry->nodedatas->nodes.size() == 1;
    for (const std::unique_ptr<NodeData>& node : entry->nodedatas->nodes) {
        if (node && !buildNode(*node, this, *entry->materialdatas, single)) return false;
    }
    for (const std::unique_ptr<NodeData>& node : entry->nodedatas->skeleton) {
        if (node) createAttachedSprites(*node, *entry->materialdatas);
    }
    // States are matched to meshes by position. This relies on buildNode walking the same node
    // records in the same order as when the entry was made, so a change to that order must hold
    // for both paths. The stored states are the unlit ones, recorded right after
    // chooseProgramStates(false).
    for (size_t i = 0; i < _meshes.size() && i < entry->glProgramStates.size(); ++i) {
        _meshes[i]->setGLProgramState(entry->glProgramStates[i].get());
    }
    return true;
}

// Call only after initFromRecords has succeeded: the vertex data, fill measure and shader states
// are read from this sprite. The entry takes over the node and material records, which
// loadFromCache needs to build further sprites.
void Sprite3D::addCacheEntry(const std::string& key, std::unique_ptr<NodeDataList> nodes,
                             std::unique_ptr<MaterialDataList> materials) {
    auto entry = std::make_unique<Sprite3DCacheEntry>();
    entry->meshVertexDatas = _meshVertexDatas;
    entry->screensFilled = _screensFilled;
    for (const RefPtr<Mesh>& mesh : _meshes) entry->glProgramStates.emplace_back(mesh->getGLProgramState());
    entry->nodedatas = std::move(nodes);
    entry->materialdatas = std::move(materials);
    Sprite3DCache::getInstance()->addEntry(key, std::move(entry));
}

bool Sprite3D::loadFromObj(const std::string& path, const std::string& asked) {
    // The name as asked: the files the model names are relative to it.
    MeshDataList meshes;
    // Materials and nodes are on the heap because the cache may take them over. The mesh records
    // are only needed until the vertex data is made from them, so they stay local.
    auto materials = std::make_unique<MaterialDataList>();
    auto nodes = std::make_unique<NodeDataList>();
    if (!Bundle3D::loadObjModel(meshes, *materials, *nodes, asked) ||
        !initFromRecords(*nodes, meshes, *materials)) {
        return false;
    }
    // A load that went over the budget still returns true here; initWithFile then turns it down,
    // and skipping the cache keeps later sprites from picking it up.
    if (!LoadBudget::exceeded()) addCacheEntry(path, std::move(nodes), std::move(materials));
    return true;
}

bool Sprite3D::loadFromBundle(const std::string& path, const std::string& asked) {
    // The name as asked: the textures the bundle names are relative to it.
    Bundle3D* bundle = Bundle3D::getInstance();
    // The bundle must be loaded before its sections can be read, and it reads the three sections
    // below from that file.
    if (!bundle->load(asked)) return false;
    MeshDataList meshes;
    auto materials = std::make_unique<MaterialDataList>();
    auto nodes = std::make_unique<NodeDataList>();
    // Each step's own refusal names what is wrong; these say which section
    // failed where the step gave no reason.
    if (!bundle->loadMeshes(meshes)) {
        LoadBudget::refuse("its meshes are missing, cut short or damaged");
        return false;
    }
    if (!bundle->loadMaterials(*materials)) {
        LoadBudget::refuse("its materials are missing, cut short or damaged");
        return false;
    }
    if (!bundle->loadNodes(*nodes) || !initFromRecords(*nodes, meshes, *materials)) {
        LoadBudget::refuse("its nodes are cut short or damaged");
        return false;
    }
    // A cut or damaged file that still reads as sections is a failure, not
    // an empty model.
    if (_meshes.empty()) {
        LoadBudget::refuse("holds no mesh to draw (a cut or damaged file)");
        return false;
    }
    if (!LoadBudget::exceeded()) addCacheEntry(path, std::move(nodes), std::move(materials));
    return true;
}

// ---- building ----

bool Sprite3D::initFromRecords(const NodeDataList& nodedatas, const MeshDataList& meshdatas,
                               const MaterialDataList& materialdatas) {
    // What the model fills each frame is charged before any of it is made
    // (and again for each model made from the cache).
    _screensFilled = modelScreens(meshdatas);
    // Stops before any vertex data is made, so a model too costly to draw takes up no buffers.
    if (!drawnAreaFits(_screensFilled, screenPixels())) return false;
    for (const std::unique_ptr<MeshData>& record : meshdatas.meshes) {
        if (!record) continue;
        MeshVertexData* data = MeshVertexData::create(*record);
        if (!data) return false;  // logged: a record that must not reach GL
        _meshVertexDatas.emplace_back(data);
    }
    // Needed before the nodes, since buildNode ties each skinned mesh to this skeleton and the
    // attached sprites look up their bones in it.
    _skeleton = Skeleton3D::create(nodedatas.skeleton);
    // With exactly one top node, parts without bones become meshes of this sprite; with more, each
    // of them becomes a child sprite with its own transform.
    const bool single = nodedatas.nodes.size() == 1;
    for (const std::unique_ptr<NodeData>& node : nodedatas.nodes) {
        if (node && !buildNode(*node, this, materialdatas, single)) return false;
    }
    for (const std::unique_ptr<NodeData>& node : nodedatas.skeleton) {
        if (node) createAttachedSprites(*node, materialdatas);
    }
    // Comes last because it gives states to the meshes made above. It starts unlit; draw switches
    // over when a light reaches the sprite.
    chooseProgramStates(false);
    return true;
}

// Part ids are looked up across all vertex data of the model; the first match wins, and null means
// that no record holds the part.
MeshIndexData* Sprite3D::findMeshPart(const std::string& partId) const {
    for (const RefPtr<MeshVertexData>& data : _meshVertexDatas) {
        if (MeshIndexData* part = data->findPartById(partId)) return part;
    }
    return nullptr;
}

void Sprite3D::applyMaterial(Mesh* mesh, const ModelData& modeldata, const MaterialDataList& materialdatas) {
    // A part that names no material takes the diffuse texture of the first one. The wrap modes and
    // the transparent flag are not set on this path.
    if (modeldata.materialId.empty() && !materialdatas.materials.empty()) {
        const TextureData* texture = materialdatas.materials[0].getTextureData(TextureUsage::DIFFUSE);
        if (texture) mesh->setTexture(texture->filename);
        return;
    }
    const MaterialData* material = materialdatas.getMaterialData(modeldata.materialId);
    if (!material) return;
    const TextureData* textureData = material->getTextureData(TextureUsage::DIFFUSE);
    TextureCache* cache = textureCache();
    // A texture found here implies that textureData is not null, which is why the lines below can
    // use it without a test.
    Texture2D* texture = textureData && cache ? cache->addImage(textureData->filename) : nullptr;
    if (!texture) return;
    texture->setTexParameters({GL_LINEAR, GL_LINEAR, textureData->wrapModeU, textureData->wrapModeV});
    mesh->setTexture(texture);
    // The mere presence of a transparency texture marks the mesh as transparent; that texture
    // itself is not loaded here. Without a diffuse texture this line is not reached.
    mesh->setTransparent(material->getTextureData(TextureUsage::TRANSPARENCY) != nullptr);
}

// Descendants of a node whose parts all became meshes hang on the nearest
// node built above them, so no child sprite or plain node is lost.
bool Sprite3D::buildNode(const NodeData& nodedata, Node* root, const MaterialDataList& materialdatas,
                         bool singleSprite) {
    Node* node = nullptr;
    for (const std::unique_ptr<ModelData>& part : nodedata.parts) {
        if (!part) continue;
        // A part without bones moves as a whole, so in a model of several nodes it gets a sprite
        // of its own that carries the node's transform. Parts with bones stay in this sprite,
        // whose skeleton moves them.
        if (part->bones.empty() && !singleSprite) {
            Sprite3D* child = createChildSprite(nodedata, *part, materialdatas);
            if (child && root) root->addChild(child);
            // With several such parts, the node's children hang on the sprite of the last one; if
            // that one could not be made, they fall back to root below.
            node = child;
            continue;
        }
        MeshIndexData* indexData = findMeshPart(part->meshPartId);
        if (!indexData) continue;  // a part the mesh records do not hold
        Mesh* mesh = Mesh::create(nodedata.id, indexData, nullptr);
        if (!mesh) continue;
        if (_skeleton && !part->bones.empty()) {
            MeshSkin* skin = MeshSkin::create(_skeleton.get(), part->bones, part->invBindPoses);
            if (!skin) return false;  // logged: its blend indices would reach no bone
            mesh->setSkin(skin);
        }
        _meshes.emplace_back(mesh);
        // A mesh may outlive its sprite (a script can keep it): named weakly.
        mesh->setVisibleChangedCallback([self = WeakRef<Sprite3D>(this)]() {
            if (Sprite3D* sprite = self.get()) sprite->markAABBDirty();
        });
        applyMaterial(mesh, *part, materialdatas);
    }
    // A node without parts still carries a transform that its children depend on, so it becomes a
    // plain node in the tree.
    if (nodedata.parts.empty()) {
        Node* plain = Node::create();
        plain->setName(nodedata.id);
        plain->setAdditionalTransform(&nodedata.transform);
        if (root) root->addChild(plain);
        node = plain;
    }
    if (!node) node = root;
    for (const std::unique_ptr<NodeData>& child : nodedata.children) {
        // One failure below fails the whole model, as the result is passed up through each level.
        if (child && !buildNode(*child, node, materialdatas, singleSprite)) return false;
    }
    return true;
}

// Makes a sprite for one part. It shares the parent's vertex data but has a mesh of its own and no
// skeleton. Null means that the part is not in the mesh records or the sprite could not be made.
Sprite3D* Sprite3D::createChildSprite(const NodeData& nodedata, const ModelData& modeldata,
                                      const MaterialDataList& materialdatas) {
    MeshIndexData* indexData = findMeshPart(modeldata.meshPartId);
    if (!indexData) return nullptr;
    Sprite3D* sprite = createWith<Sprite3D>(&Sprite3D::init);
    if (!sprite) return nullptr;
    sprite->setName(nodedata.id);
    Mesh* mesh = Mesh::create(nodedata.id, indexData, nullptr);
    applyMaterial(mesh, modeldata, materialdatas);
    sprite->setAdditionalTransform(&nodedata.transform);
    sprite->_meshVertexDatas.emplace_back(indexData->getMeshVertexData());
    sprite->_meshes.emplace_back(mesh);
    // Must follow the two additions above: it walks the vertex data to pick programs and the
    // meshes to hand them out.
    sprite->chooseProgramStates(false);
    return sprite;
}

void Sprite3D::createAttachedSprites(const NodeData& nodedata, const MaterialDataList& materialdatas) {
    for (const std::unique_ptr<ModelData>& part : nodedata.parts) {
        if (!part) continue;
        // The node's id is used as a bone name. Looking it up inside the loop means that an attach
        // node is made only for nodes that have parts; parts whose bone does not exist are left
        // out.
        if (AttachNode* attach = getAttachNode(nodedata.id)) {
            if (Sprite3D* child = createChildSprite(nodedata, *part, materialdatas)) attach->addChild(child);
        }
    }
    for (const std::unique_ptr<NodeData>& child : nodedata.children) {
        if (child) createAttachedSprites(*child, materialdatas);
    }
}

// Picks a shader for each vertex data record from the attributes it has, and gives one shared
// state to all meshes drawn from that record. The light choice is stored first, as draw compares
// against it to call this only on a change.
void Sprite3D::chooseProgramStates(bool useLight) {
    _shaderUsingLight = useLight;
    GLProgramCache* programs = GLProgramCache::getInstance();
    for (const RefPtr<MeshVertexData>& data : _meshVertexDatas) {
        const bool textured = data->hasVertexAttrib(kSlotTexCoord);
        // Skinning needs both the bone indices and their weights, so either one alone counts as
        // unskinned.
        const bool skinned = data->hasVertexAttrib(kSlotBlendIndex) && data->hasVertexAttrib(kSlotBlendWeight);
        const bool lit = data->hasVertexAttrib(kSlotNormal) && useLight;
        // Without texture coordinates the plain position shader is used, whatever the skin or
        // light.
        const char* name = GLProgram::SHADER_3D_POSITION;
        if (textured) {
            if (skinned) {
                name = lit ? GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE : GLProgram::SHADER_3D_SKINPOSITION_TEXTURE;
            } else {
                name = lit ? GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE : GLProgram::SHADER_3D_POSITION_TEXTURE;
            }
        }
        GLProgram* program = programs ? programs->getGLProgram(name) : nullptr;
        // Meshes of this record keep the state they had; draw passes over a mesh that has none.
        if (!program) continue;
        GLProgramState* state = GLProgramState::create(program);
        const GLsizei stride = data->getVertexBuffer()->getSizePerVertex();
        size_t offset = 0;
        for (const MeshVertexAttribute& attribute : data->getAttributes()) {
            // Keeps the lookup inside kAttributeNames. An attribute outside it is not bound, but
            // its bytes still count in the offset below.
            if (attribute.vertexAttrib >= 0 && attribute.vertexAttrib <= kSlotBlendIndex) {
                state->setVertexAttribPointer(kAttributeNames[attribute.vertexAttrib], attribute.size, attribute.type,
                                              GL_FALSE, stride, reinterpret_cast<GLvoid*>(offset));
            }
            // Attributes lie one after another in a vertex: a position of 12 bytes, a normal of 12
            // and a texcoord of 8 get the offsets 0, 12 and 24. GL takes such a byte offset in the
            // form of a pointer.
            offset += static_cast<size_t>(attribute.sizeInBytes);
        }
        for (const RefPtr<Mesh>& mesh : _meshes) {
            MeshIndexData* part = mesh->getMeshIndexData();
            if (part && part->getMeshVertexData() == data.get()) mesh->setGLProgramState(state);
        }
    }
}

// ---- operations ----

void Sprite3D::setTexture(const std::string& texFile) {
    LoadBudget::Scope budget(texFile);
    TextureCache* cache = textureCache();
    setTexture(cache ? cache->addImage(texFile) : nullptr);
}

// Reaches this sprite's own meshes only; child sprites made from other parts keep their textures.
void Sprite3D::setTexture(Texture2D* texture) {
    for (const RefPtr<Mesh>& mesh : _meshes) mesh->setTexture(texture);
}

Mesh* Sprite3D::getMeshByIndex(size_t index) const {
    return index < _meshes.size() ? _meshes[index].get() : nullptr;
}

// Meshes are named after their node, so several parts of one node share a name and the first one
// is returned.
Mesh* Sprite3D::getMeshByName(const std::string& name) const {
    for (const RefPtr<Mesh>& mesh : _meshes) {
        if (mesh->getName() == name) return mesh.get();
    }
    return nullptr;
}

// Makes the attach node on first use and returns the same one from then on. Null when the model
// has no skeleton or no bone of that name.
AttachNode* Sprite3D::getAttachNode(const std::string& boneName) {
    auto it = _attachments.find(boneName);
    if (it != _attachments.end()) return it->second;
    if (!_skeleton) return nullptr;
    Bone3D* bone = _skeleton->getBoneByName(boneName);
    if (!bone) return nullptr;
    AttachNode* attach = AttachNode::create(bone);
    if (!attach) return nullptr;
    addChild(attach);
    attach->markAsPartOf(this);
    _attachments[boneName] = attach;
    return attach;
}

void Sprite3D::removeAttachNode(const std::string& boneName) {
    auto it = _attachments.find(boneName);
    if (it == _attachments.end()) return;
    // Kept aside because erasing the entry makes the iterator invalid. The map forgets the node
    // before it leaves the tree, so a lookup cannot return a removed one.
    AttachNode* attach = it->second;
    _attachments.erase(it);
    attach->letGoOfPart();
    removeChild(attach, true);
}

void Sprite3D::removeAllAttachNode() {
    // Works on a local copy of the map, so the member is already empty while children are being
    // removed. The explicit clear is needed because a moved-from map is not guaranteed to be
    // empty.
    auto attachments = std::move(_attachments);
    _attachments.clear();
    for (auto& [name, attach] : attachments) {
        attach->letGoOfPart();
        removeChild(attach, true);
    }
}

void Sprite3D::setCullFace(GLenum cullFace) {
    for (const RefPtr<Mesh>& mesh : _meshes) mesh->getMeshCommand().setCullFace(cullFace);
}

void Sprite3D::setCullFaceEnabled(bool enable) {
    for (const RefPtr<Mesh>& mesh : _meshes) mesh->getMeshCommand().setCullFaceEnabled(enable);
}

void Sprite3D::setBlendFunc(const BlendFunc& blendFunc) {
    if (blendFunc == _blend) return;
    // Remembered as well as passed on, because draw hands this value to each command.
    _blend = blendFunc;
    for (const RefPtr<Mesh>& mesh : _meshes) mesh->setBlendFunc(blendFunc);
}

void Sprite3D::setGLProgramState(GLProgramState* glProgramState) {
    Node::setGLProgramState(glProgramState);
    for (const RefPtr<Mesh>& mesh : _meshes) mesh->setGLProgramState(glProgramState);
}

void Sprite3D::setGLProgram(GLProgram* glprogram) {
    Node::setGLProgram(glprogram);
    // Forwards the state the base class now holds to the meshes, which draw with their own states
    // and not with the node's.
    setGLProgramState(getGLProgramState());
}

// The world box is cached and made again when a mesh's visibility changes or the world transform
// differs from the one it was made with.
const AABB& Sprite3D::getAABB() const {
    const Mat4 world = getNodeToWorldTransform();
    // Compares the bytes of the matrices. Equal values with different bits, such as 0 and -0, only
    // cost one extra rebuild.
    if (!_aabbDirty && std::memcmp(world.m, _aabbMatrix.m, sizeof(world.m)) == 0) return _aabb;
    _aabb.reset();
    for (const RefPtr<Mesh>& mesh : _meshes) {
        if (mesh->isVisible()) _aabb.merge(mesh->getAABB());
    }
    // The mesh boxes are merged in the sprite's own space and transformed once, so a box left from
    // the last call must not be merged in; the reset above sees to that.
    _aabb.transform(world);
    _aabbMatrix = world;
    _aabbDirty = false;
    return _aabb;
}

// The x and y extent of the world box; the depth is dropped.
Rect Sprite3D::getBoundingBox() const {
    const AABB& box = getAABB();
    return Rect(box._min.x, box._min.y, box._max.x - box._min.x, box._max.y - box._min.y);
}

void Sprite3D::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    // Must run before the skins' matrix palettes are read below, or the meshes would be drawn in
    // the pose of the last refresh.
    if (_skeleton) _skeleton->updateBoneMatrix();
    const Color3B& color = getDisplayedColor();
    const Vec4 displayColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, getDisplayedOpacity() / 255.0f);

    bool lighting = false;
    Director* director = Director::getInstance();
    if (Scene* scene = director ? director->getRunningScene() : nullptr) {
        for (BaseLight* light : scene->getLights()) {
            // A light counts if it shares at least one bit with the sprite's mask: flag 2 reaches
            // mask 3 but not mask 1. One such light is enough, so the search stops there.
            if (static_cast<unsigned int>(light->getLightFlag()) & _lightMask) {
                lighting = true;
                break;
            }
        }
    }
    if (lighting != _shaderUsingLight) chooseProgramStates(lighting);

    for (const RefPtr<Mesh>& mesh : _meshes) {
        if (!mesh->isVisible() || !mesh->getMeshIndexData() || !mesh->getGLProgramState()) continue;
        const GLuint textureId = mesh->getTexture() ? mesh->getTexture()->getName() : 0;
        // A sprite faded below full opacity is drawn as transparent even when its material is
        // opaque.
        const bool transparent = mesh->isTransparent() || displayColor.w < 1.0f;
        float globalOrder = getGlobalZOrder();
        Camera* camera = Camera::getVisitingCamera();
        if (transparent && camera) {
            const Mat4& v = camera->getViewMatrix();
            // Replaces the global order with the distance in front of the camera: the third row of
            // the view matrix times the sprite's position, negated because the view looks down the
            // negative z axis. With an identity view, a sprite at z = -10 gets 10. The position is
            // the sprite's, so all its transparent meshes get the same value.
            globalOrder = -(v.m[2] * transform.m[12] + v.m[6] * transform.m[13] + v.m[10] * transform.m[14] + v.m[14]);
        }
        MeshCommand& command = mesh->getMeshCommand();
        // The command belongs to the mesh and is filled again on every draw, so values from the
        // last frame are overwritten before it is queued.
        command.init(globalOrder, textureId, mesh->getGLProgramState(), _blend, mesh->getVertexBuffer(),
                     mesh->getIndexBuffer(), mesh->getPrimitiveType(), mesh->getIndexFormat(), mesh->getIndexCount(),
                     transform);
        command.setLightMask(_lightMask);
        if (MeshSkin* skin = mesh->getSkin()) {
            command.setMatrixPaletteSize(skin->getMatrixPaletteSize());
            command.setMatrixPalette(skin->getMatrixPalette());
            // The command reads the skin's palette; the mesh may be given
            // another skin before the render.
            renderer->holdUntilRendered(skin);
        }
        command.setDisplayColor(displayColor);
        command.setTransparent(transparent);
        // The command lives in the mesh, which the sprite may let go of first.
        renderer->addCommand(&command, this);
        // Keeps the mesh, and with it the queued command, alive until the renderer has used it.
        renderer->holdUntilRendered(mesh.get());
    }
}

}  // namespace ge
