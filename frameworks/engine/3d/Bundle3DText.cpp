// The text form of a 3D bundle: a JSON document read into the same records as
// the binary form. A key of the wrong JSON type fails the operation that
// needs it (or leaves out the node that holds it); nothing is read from a
// value of another type.
#include <cstring>

#include "3d/Bundle3D.h"
#include "3d/Bundle3DNames.h"
#include "3d/BundleTextDocument.h"
#include "core/NamedFile.h"
#include "core/JsonReader.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/Log.h"

namespace ge {
namespace {

using JsonValue = rapidjson::Value;

// The object check comes first because FindMember may only be called on an object. Callers can
// therefore pass any value, and a wrong type looks the same as an absent key.
const JsonValue* member(const JsonValue& object, const char* key) {
    if (!object.IsObject()) {
        return nullptr;
    }
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

const JsonValue* arrayMember(const JsonValue& object, const char* key) {
    const JsonValue* value = member(object, key);
    return value && value->IsArray() ? value : nullptr;
}

// A required string: false when absent or not a string.
bool stringMember(const JsonValue& object, const char* key, std::string* out) {
    const JsonValue* value = member(object, key);
    if (!value || !value->IsString()) {
        return false;
    }
    // Copying by length keeps a string with an embedded null character whole. On failure the
    // target is left untouched, which parseTextNode relies on when it tests for empty ids.
    out->assign(value->GetString(), value->GetStringLength());
    return true;
}

float numberMember(const JsonValue& object, const char* key) {
    const JsonValue* value = member(object, key);
    return value && value->IsNumber() ? static_cast<float>(value->GetDouble()) : 0.0f;
}

// IsInt rejects fractions and values outside 32 bits, so 2.5 gives 0 just as an absent key does.
int32_t intMember(const JsonValue& object, const char* key) {
    const JsonValue* value = member(object, key);
    return value && value->IsInt() ? value->GetInt() : 0;
}

// Up to 16 numbers over the identity; absent or not an array: the identity.
Mat4 matrixMember(const JsonValue& object, const char* key) {
    Mat4 matrix = Mat4::IDENTITY;
    const JsonValue* value = arrayMember(object, key);
    if (value) {
        // Entries are replaced by position: an array of 3 numbers changes m[0] to m[2] and leaves
        // the other 13 as in the identity. An entry that is not a number keeps its identity value,
        // and entries past 16 are ignored.
        for (rapidjson::SizeType i = 0; i < value->Size() && i < 16; ++i) {
            if ((*value)[i].IsNumber()) {
                matrix.m[i] = static_cast<float>((*value)[i].GetDouble());
            }
        }
    }
    return matrix;
}

// Exactly n numbers.
bool numbers(const JsonValue* value, float* out, rapidjson::SizeType n) {
    if (!value || !value->IsArray() || value->Size() != n) {
        return false;
    }
    for (rapidjson::SizeType i = 0; i < n; ++i) {
        if (!(*value)[i].IsNumber()) {
            return false;
        }
        // Values are written as they are checked, so after a false result the output may be partly
        // filled and must not be used.
        out[i] = static_cast<float>((*value)[i].GetDouble());
    }
    return true;
}

// A mesh without an attribute array is accepted and ends up with a stride of 0. Once there is an
// array, one bad entry fails the whole mesh, because a skipped attribute would shift the offsets
// of those after it.
bool readAttributes(const JsonValue& mesh, MeshData& out) {
    const JsonValue* attributes = arrayMember(mesh, "attributes");
    if (!attributes) {
        return true;
    }
    for (const JsonValue& entry : attributes->GetArray()) {
        MeshVertexAttribute attribute;
        std::string type;
        std::string name;
        if (!stringMember(entry, "type", &type) || !stringMember(entry, "attribute", &name)) {
            return false;
        }
        const JsonValue* size = member(entry, "size");
        if (!size || !size->IsInt() || !bundle3d::componentCountFits(size->GetInt())) return false;
        attribute.size = size->GetInt();
        attribute.sizeInBytes = attribute.size * 4;
        attribute.type = bundle3d::vertexTypeOf(type);
        if (attribute.type == 0) return false;
        // An unrecognised attribute name is kept with slot -1 instead of failing, so its floats
        // still count towards the stride and the following attributes stay aligned.
        attribute.vertexAttrib = bundle3d::vertexAttribOf(name);
        out.attributes.push_back(attribute);
    }
    out.attribCount = static_cast<int32_t>(out.attributes.size());
    return true;
}

// One vertex float: a number, or the mesh is refused.
bool readVertex(const JsonValue& value, float* out) {
    if (!value.IsNumber()) {
        LoadBudget::refuse("Failed to read meshdata: a vertex value that is not a number");
        return false;
    }
    *out = static_cast<float>(value.GetDouble());
    return true;
}

// One 16-bit index: a whole number from 0 to 65535, or the mesh is refused.
bool readIndex(const JsonValue& value, uint16_t* out) {
    // IsInt must be tested first, since GetInt is valid only on an integer value. 65535 passes,
    // 65536 and -1 do not.
    if (!value.IsInt() || value.GetInt() < 0 || value.GetInt() > 0xFFFF) {
        LoadBudget::refuse("Failed to read meshdata: an index that is not from 0 to 65535");
        return false;
    }
    *out = static_cast<uint16_t>(value.GetInt());
    return true;
}

// The texture form shared by both old layouts, which give only a file name: usage and wrap modes
// are fixed here and the id stays empty.
TextureData oldTexture(const std::string& modelPath, const std::string& file) {
    TextureData texture;
    texture.filename = namedFilePath(file, modelPath);
    texture.type = TextureUsage::DIFFUSE;
    texture.wrapModeU = bundle3d::kGlClampToEdge;
    texture.wrapModeV = bundle3d::kGlClampToEdge;
    return texture;
}

}  // namespace

// Reads and parses the file, then settles the version that the other text loaders use to choose a
// layout. The parsed document is handed to _text only as the last step, so a failed load leaves no
// half-accepted document behind.
bool Bundle3D::loadText(const std::string& path) {
    clear();
    FileUtils* files = FileUtils::getInstance();
    const Data data = files ? files->getDataFromFile(path) : Data();
    auto text = std::make_unique<BundleTextDocument>();
    const size_t size = data.isNull() ? 0 : static_cast<size_t>(data.getSize());
    text->textSize = size;
    const char* bytes = size > 0 ? reinterpret_cast<const char*>(data.getBytes()) : "";
    if (data.isNull()) return false;  // the file reader's line named the file
    std::string error;
    if (!json::parseDocument(bytes, size, &text->document, &error)) {
        LoadBudget::refuse("not JSON: %s", error.c_str());
        return false;
    }
    if (!text->document.IsObject()) {
        LoadBudget::refuse("not a bundle: the document is not an object");
        return false;
    }
    const JsonValue* version = member(text->document, "version");
    // A version written as an array marks the layout handled as "1.2"; a string is kept as it
    // stands, and any other type is refused.
    if (version && version->IsArray()) {
        _version = "1.2";
    } else if (version && version->IsString()) {
        _version = version->GetString();
    } else {
        LoadBudget::refuse("not a bundle: no version");
        return false;
    }
    _text = std::move(text);
    return true;
}

// Versions "1.2" and "0.2" hold one mesh with declared sizes; other versions hold a list of meshes
// split into parts. On failure the mesh being read is dropped, but meshes already appended stay in
// the list, so the caller must heed the result.
bool Bundle3D::loadMeshesText(MeshDataList& meshdatas) {
    if (!_text) {
        return false;
    }
    const JsonValue& document = _text->document;
    if (_version == "1.2" || _version == "0.2") {
        const JsonValue* meshes = arrayMember(document, "mesh");
        if (!meshes || meshes->Empty()) {
            return false;
        }
        // Only the first mesh and its first body are read in the old layouts. The attributes
        // belong to the mesh value, while the vertices and indices belong to the body.
        const JsonValue& meshValue = (*meshes)[0];
        const JsonValue* bodies = arrayMember(meshValue, "body");
        if (!bodies || bodies->Empty()) {
            return false;
        }
        const JsonValue& body = (*bodies)[0];
        auto mesh = std::make_unique<MeshData>();
        if (!readAttributes(meshValue, *mesh)) {
            return false;
        }
        // The declared sizes are allocated up front: refuse sizes the file
        // could not have been written for.
        const int32_t vertexSize = intMember(body, "vertexsize");
        const int32_t indexCount = intMember(body, "indexnum");
        // Each number takes at least one character, so a 500-byte document cannot hold 600 floats.
        // The negative test must come first, because a negative value cast to size_t would become
        // huge.
        if (vertexSize < 0 || indexCount < 0 || static_cast<size_t>(vertexSize) > _text->textSize ||
            static_cast<size_t>(indexCount) > _text->textSize) {
            LoadBudget::refuse("Failed to read meshdata: vertexSizeInFloat");
            return false;
        }
        mesh->vertexSizeInFloat = vertexSize;
        // The declared size decides the length: values beyond it are ignored, and missing ones
        // stay 0. With a size of 24 and 30 values given, 24 are kept.
        mesh->vertices.assign(static_cast<size_t>(vertexSize), 0.0f);
        if (const JsonValue* vertices = arrayMember(body, "vertices")) {
            for (rapidjson::SizeType i = 0; i < vertices->Size() && i < mesh->vertices.size(); ++i) {
                if (!readVertex((*vertices)[i], &mesh->vertices[i])) return false;
            }
        }
        // Indices follow the same rule as the vertices, so a short array is filled up with index
        // 0.
        MeshData::IndexArray indices(static_cast<size_t>(indexCount), 0);
        if (const JsonValue* values = arrayMember(body, "indices")) {
            for (rapidjson::SizeType i = 0; i < values->Size() && i < indices.size(); ++i) {
                if (!readIndex((*values)[i], &indices[i])) return false;
            }
        }
        // The box needs the indices, so it is computed before they are moved. This single part
        // gets no id, and partCount stays 0.
        mesh->partAABBs.push_back(computePartAABB(mesh->vertices, mesh->getVertexStrideInBytes(), indices));
        mesh->partIndices.push_back(std::move(indices));
        meshdatas.meshes.push_back(std::move(mesh));
        return true;
    }
    // In the part-structured layout an absent mesh list is a valid empty result, unlike in the old
    // layouts, where it fails.
    const JsonValue* meshes = arrayMember(document, "meshes");
    if (!meshes) {
        return true;
    }
    for (const JsonValue& meshValue : meshes->GetArray()) {
        auto mesh = std::make_unique<MeshData>();
        if (!readAttributes(meshValue, *mesh)) {
            return false;
        }
        if (const JsonValue* vertices = arrayMember(meshValue, "vertices")) {
            mesh->vertices.resize(vertices->Size());
            for (rapidjson::SizeType i = 0; i < vertices->Size(); ++i) {
                if (!readVertex((*vertices)[i], &mesh->vertices[i])) return false;
            }
        }
        // This is the number of floats in the whole mesh, not per vertex: 10 vertices of 8 floats
        // give 80.
        mesh->vertexSizeInFloat = static_cast<int32_t>(mesh->vertices.size());
        // Taken once the attributes are read and shared by all parts, since they index the same
        // vertex array.
        const int32_t stride = mesh->getVertexStrideInBytes();
        if (const JsonValue* parts = arrayMember(meshValue, "parts")) {
            for (const JsonValue& part : parts->GetArray()) {
                std::string id;
                if (!stringMember(part, "id", &id)) {
                    return false;
                }
                MeshData::IndexArray indices;
                if (const JsonValue* values = arrayMember(part, "indices")) {
                    indices.resize(values->Size());
                    for (rapidjson::SizeType i = 0; i < values->Size(); ++i) {
                        if (!readIndex((*values)[i], &indices[i])) return false;
                    }
                }
                // The id, box and index array are appended together so that one position describes
                // the same part in all three lists. The box again comes before the move of the
                // indices.
                mesh->partIds.push_back(std::move(id));
                mesh->partAABBs.push_back(computePartAABB(mesh->vertices, stride, indices));
                mesh->partIndices.push_back(std::move(indices));
                mesh->partCount = static_cast<int32_t>(mesh->partIndices.size());
            }
        }
        meshdatas.meshes.push_back(std::move(mesh));
    }
    return true;
}

// The old layouts yield at most one material, with an empty id; newer ones yield one per entry
// with its own id. A missing material list fails in both cases.
bool Bundle3D::loadMaterialsText(MaterialDataList& materialdatas) {
    if (!_text) {
        return false;
    }
    const JsonValue& document = _text->document;
    if (_version == "1.2" || _version == "0.2") {
        const JsonValue* list = arrayMember(document, "material");
        if (!list) {
            return false;
        }
        MaterialData material;
        // Version "1.2" takes one texture, the first "base" entry of the first material, and
        // counts its absence as success with no material added. Version "0.2" gathers the texture
        // of each entry into a single material, and an entry without one fails the read.
        if (_version == "1.2") {
            if (list->Empty()) {
                return true;
            }
            const JsonValue* base = arrayMember((*list)[0], "base");
            std::string file;
            if (!base || base->Empty() || !stringMember((*base)[0], "filename", &file)) {
                return true;
            }
            material.textures.push_back(oldTexture(_modelPath, file));
        } else {
            for (const JsonValue& entry : list->GetArray()) {
                std::string file;
                if (!stringMember(entry, "textures", &file)) {
                    return false;
                }
                material.textures.push_back(oldTexture(_modelPath, file));
            }
        }
        materialdatas.materials.push_back(std::move(material));
        return true;
    }
    const JsonValue* list = arrayMember(document, "materials");
    if (!list) {
        return false;
    }
    for (const JsonValue& entry : list->GetArray()) {
        MaterialData material;
        if (!stringMember(entry, "id", &material.id)) {
            return false;
        }
        if (const JsonValue* textures = arrayMember(entry, "textures")) {
            for (const JsonValue& textureValue : textures->GetArray()) {
                TextureData texture;
                std::string file;
                std::string type;
                std::string wrapU;
                std::string wrapV;
                // All four strings must be present, but their contents may be unknown: an
                // unrecognised usage becomes UNKNOWN and an unrecognised wrap name becomes 0
                // without failing the read.
                if (!stringMember(textureValue, "filename", &file) || !stringMember(textureValue, "type", &type) ||
                    !stringMember(textureValue, "wrapModeU", &wrapU) ||
                    !stringMember(textureValue, "wrapModeV", &wrapV)) {
                    return false;
                }
                texture.filename = namedFilePath(file, _modelPath);
                texture.type = bundle3d::textureUsageOf(type);
                texture.wrapModeU = bundle3d::glEnumOf(wrapU);
                texture.wrapModeV = bundle3d::glEnumOf(wrapV);
                material.textures.push_back(std::move(texture));
            }
        }
        materialdatas.materials.push_back(std::move(material));
    }
    return true;
}

namespace {

// Builds a node and its subtree recursively. Null means the node is left out together with its
// descendants, which the unique_ptr frees. The root has depth 0, so a limit of 3 allows depths 0,
// 1 and 2 and drops anything below; the limit bounds the recursion on deeply nested input.
std::unique_ptr<NodeData> parseTextNode(const JsonValue& value, int depth, int maxDepth) {
    if (depth >= maxDepth) {
        log("warning: Failed to read nodes: deeper than %d levels", maxDepth);
        return nullptr;
    }
    auto node = std::make_unique<NodeData>();
    if (!stringMember(value, "id", &node->id)) {
        return nullptr;
    }
    node->transform = matrixMember(value, "transform");
    if (const JsonValue* parts = arrayMember(value, "parts")) {
        for (const JsonValue& partValue : parts->GetArray()) {
            auto part = std::make_unique<ModelData>();
            stringMember(partValue, "meshpartid", &part->meshPartId);
            stringMember(partValue, "materialid", &part->materialId);
            // The results of the two reads above are not needed, because this test covers an
            // absent key, a wrong type and an empty string alike. One incomplete part discards the
            // whole node, not just the part.
            if (part->meshPartId.empty() || part->materialId.empty()) {
                log("warning: Node %s part is missing meshPartId or materialId", node->id.c_str());
                return nullptr;
            }
            if (const JsonValue* bones = arrayMember(partValue, "bones")) {
                for (const JsonValue& bone : bones->GetArray()) {
                    std::string name;
                    if (!stringMember(bone, "node", &name)) {
                        log("warning: Bone node ID missing");
                        return nullptr;
                    }
                    // The name and its matrix are pushed as a pair, which keeps invBindPoses at
                    // one entry per bone in the same order.
                    part->bones.push_back(std::move(name));
                    part->invBindPoses.push_back(matrixMember(bone, "transform"));
                }
            }
            node->parts.push_back(std::move(part));
        }
    }
    if (const JsonValue* children = arrayMember(value, "children")) {
        for (const JsonValue& childValue : children->GetArray()) {
            // A rejected child is left out while its siblings and this node are kept.
            if (std::unique_ptr<NodeData> child = parseTextNode(childValue, depth + 1, maxDepth)) {
                node->children.push_back(std::move(child));
            }
        }
    }
    return node;
}

// Visits a bone before its children, recording its matrix, the root and the parent-to-child links.
// Unlike parseTextNode, a fault at any level fails the whole walk. The skin bone names must be
// complete beforehand, because node bone indices start after them.
bool walkBoneTree(const JsonValue& bone, SkinData* skin, int depth, int maxDepth) {
    if (depth >= maxDepth) {
        return false;
    }
    std::string id;
    if (!stringMember(bone, "id", &id)) {
        return false;
    }
    const Mat4 transform = matrixMember(bone, "tansform");
    // A bone named by the skin already has a slot and only fills in its matrix. Any other bone
    // joins the node bones: with 2 skin bones, the first one added gets index 2 and the next 3.
    int32_t index = skin->skinBoneIndexOf(id);
    if (index < 0) {
        skin->addNodeBoneName(id);
        skin->nodeBoneOriginMatrices.push_back(transform);
        index = skin->boneIndexOf(id);
    } else {
        // The slot exists because loadSkinText sizes this vector to the skin bone names before the
        // walk starts.
        skin->skinBoneOriginMatrices[static_cast<size_t>(index)] = transform;
    }
    // Parents are visited first, so the first bone to get here is the top of the tree; later bones
    // find the index set and leave it alone.
    if (skin->rootBoneIndex < 0) {
        skin->rootBoneIndex = index;
    }
    if (const JsonValue* children = arrayMember(bone, "children")) {
        for (const JsonValue& child : children->GetArray()) {
            std::string childId;
            if (!stringMember(child, "id", &childId)) {
                return false;
            }
            // The link needs the child's index before the child is visited, so a new node bone is
            // named here already. The recursive call then finds the name present and adds its
            // matrix, so with distinct ids names and matrices grow in the same order.
            int32_t childIndex = skin->skinBoneIndexOf(childId);
            if (childIndex < 0) {
                skin->addNodeBoneName(childId);
                childIndex = skin->boneIndexOf(childId);
            }
            skin->boneChildren[index].push_back(childIndex);
            if (!walkBoneTree(child, skin, depth + 1, maxDepth)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Succeeds in every case: without a document or a node list it adds nothing, and a root that
// cannot be parsed is skipped while the others are kept.
bool Bundle3D::loadNodesText(NodeDataList& nodedatas) {
    if (!_text) {
        return true;
    }
    const JsonValue* nodes = arrayMember(_text->document, "nodes");
    if (!nodes) {
        return true;
    }
    for (const JsonValue& value : nodes->GetArray()) {
        std::unique_ptr<NodeData> node = parseTextNode(value, 0, kMaxNodeDepth);
        if (!node) {
            continue;
        }
        const JsonValue* skeleton = member(value, "skeleton");
        // Only a JSON true counts; the number 1 or the string "true" leaves the node among the
        // drawable ones. The flag is read on root nodes only, and a whole tree goes to one list or
        // the other.
        const bool isSkeleton = skeleton && skeleton->IsBool() && skeleton->GetBool();
        (isSkeleton ? nodedatas.skeleton : nodedatas.nodes).push_back(std::move(node));
    }
    return true;
}

// The first "skin" element lists the skin bones and the second is the root of the bone tree, so
// fewer than two elements fail. The record is appended to, not emptied, so the caller should pass
// a fresh or reset one.
bool Bundle3D::loadSkinText(SkinData* skindata) {
    if (!_text) {
        return false;
    }
    const JsonValue* skin = arrayMember(_text->document, "skin");
    if (!skin || skin->Size() < 2) {
        return false;
    }
    const JsonValue* bones = arrayMember((*skin)[0], "bones");
    if (!bones) {
        return false;
    }
    for (const JsonValue& bone : bones->GetArray()) {
        std::string name;
        if (!stringMember(bone, "node", &name)) {
            return false;
        }
        skindata->addSkinBoneName(name);
        skindata->inverseBindPoses.push_back(matrixMember(bone, "bindshape"));
    }
    // This must stand between the two passes: the number of skin bones is final only after the
    // loop, and the walk writes into these slots by index. Skin bones that the tree does not
    // mention keep the identity.
    skindata->skinBoneOriginMatrices.assign(skindata->skinBoneNames.size(), Mat4::IDENTITY);
    return walkBoneTree((*skin)[1], skindata, 0, kMaxNodeDepth);
}

// Fills the key tracks of one animation, keyed by bone name. An empty id selects the first
// animation; a given id that matches none fails before the record is touched.
bool Bundle3D::loadAnimationText(const std::string& id, AnimationData* animationdata) {
    if (!_text) {
        return false;
    }
    const char* key = (_version == "1.2" || _version == "0.2") ? "animation" : "animations";
    const JsonValue* animations = arrayMember(_text->document, key);
    if (!animations || animations->Empty()) {
        return false;
    }
    const JsonValue* chosen = nullptr;
    if (id.empty()) {
        chosen = &(*animations)[0];
    } else {
        for (const JsonValue& animation : animations->GetArray()) {
            std::string animationId;
            if (stringMember(animation, "id", &animationId) && animationId == id) {
                // The search goes on after a match, so if an id occurs twice the last one is used.
                chosen = &animation;
            }
        }
    }
    if (!chosen) {
        return false;
    }
    animationdata->totalTime = numberMember(*chosen, "length");
    if (const JsonValue* bones = arrayMember(*chosen, "bones")) {
        for (const JsonValue& bone : bones->GetArray()) {
            std::string name;
            if (!stringMember(bone, "boneId", &name)) {
                return false;
            }
            const JsonValue* keyframes = arrayMember(bone, "keyframes");
            if (!keyframes) {
                continue;
            }
            // These lookups create the three tracks even if no key follows, so a bone with an
            // empty keyframe array still appears in each map. References into a std::map stay
            // valid as further bones are inserted.
            auto& translations = animationdata->translationKeys[name];
            auto& rotations = animationdata->rotationKeys[name];
            auto& scales = animationdata->scaleKeys[name];
            translations.reserve(keyframes->Size());
            rotations.reserve(keyframes->Size());
            scales.reserve(keyframes->Size());
            for (const JsonValue& keyframe : keyframes->GetArray()) {
                // A keyframe without a numeric time is placed at 0.
                const float time = numberMember(keyframe, "keytime");
                float v[4];
                // Each channel is independent: a keyframe with only a translation and a rotation
                // adds to two tracks, so track lengths may differ. A channel with the wrong number
                // of values is skipped without failing the animation, and the shared buffer is
                // read only after a complete fill.
                if (numbers(member(keyframe, "translation"), v, 3)) {
                    translations.push_back({time, Vec3(v[0], v[1], v[2])});
                }
                if (numbers(member(keyframe, "rotation"), v, 4)) {
                    rotations.push_back({time, Quaternion(v[0], v[1], v[2], v[3])});
                }
                if (numbers(member(keyframe, "scale"), v, 3)) {
                    scales.push_back({time, Vec3(v[0], v[1], v[2])});
                }
            }
        }
    }
    return true;
}

}  // namespace ge
