// The OBJ path of the bundle reader: an OBJ model as bundle records.
#include "3d/Bundle3D.h"

#include "3d/Bundle3DNames.h"
#include "3d/ObjLoader.h"
#include "core/NamedFile.h"
#include "core/LoadBudget.h"
#include "core/Log.h"

namespace ge {
namespace {

constexpr uint32_t kGlFloat = 5126;

// Slots are given as plain numbers that must agree with the order of the list in vertexAttribOf: 0
// position, 2 texture coordinate, 6 normal.
MeshVertexAttribute floatAttribute(int32_t size, int32_t slot) {
    MeshVertexAttribute a;
    a.size = size;
    a.type = kGlFloat;
    a.vertexAttrib = slot;
    a.sizeInBytes = size * 4;
    return a;
}

}  // namespace

// Builds one mesh holding the vertices of the whole model, then one part, one material and one
// root node per shape. The output lists are emptied before loading, so after a failure they are
// empty rather than holding an earlier model.
bool Bundle3D::loadObjModel(MeshDataList& meshdatas, MaterialDataList& materialdatas, NodeDataList& nodedatas,
                            const std::string& fullPath, const char* mtlBasePath) {
    LoadBudget::Scope budget(fullPath);
    meshdatas.reset();
    materialdatas.reset();
    nodedatas.reset();

    ObjModel model;
    std::string error = ObjLoader::loadObj(model, fullPath, mtlBasePath);
    const size_t vertexCount = model.positions.size() / 3;
    // Normals or texture coordinates given by some face corners only do not
    // line up with the positions: refused rather than drawn from the wrong vertices.
    if (error.empty() && ((!model.normals.empty() && model.normals.size() != vertexCount * 3) ||
                          (!model.texcoords.empty() && model.texcoords.size() != vertexCount * 2))) {
        error = "normals or texture coordinates are given for some face corners only";
    }
    // The load error and the mismatch above share this exit. Trailing newlines are stripped first
    // so that the logged message ends cleanly.
    if (!error.empty()) {
        while (!error.empty() && error.back() == '\n') error.pop_back();
        LoadBudget::refuse("%s", error.c_str());
        return false;
    }

    auto mesh = std::make_unique<MeshData>();
    // The order of these pushes is the order of the floats within a vertex, so it must match the
    // copying loop below: position, normal, texture coordinate.
    mesh->attributes.push_back(floatAttribute(3, 0));
    if (!model.normals.empty()) mesh->attributes.push_back(floatAttribute(3, 6));
    if (!model.texcoords.empty()) mesh->attributes.push_back(floatAttribute(2, 2));
    mesh->vertices.reserve(vertexCount * static_cast<size_t>(mesh->getFloatsPerVertex()));
    for (size_t v = 0; v < vertexCount; ++v) {
        // With all three attributes each pass appends 3 + 3 + 2 = 8 floats, so vertex 2 starts at
        // float 16. An absent attribute is skipped both here and in the layout, which keeps the
        // stride right.
        mesh->vertices.insert(mesh->vertices.end(), &model.positions[3 * v], &model.positions[3 * v] + 3);
        if (!model.normals.empty()) {
            mesh->vertices.insert(mesh->vertices.end(), &model.normals[3 * v], &model.normals[3 * v] + 3);
        }
        if (!model.texcoords.empty()) {
            mesh->vertices.insert(mesh->vertices.end(), &model.texcoords[2 * v], &model.texcoords[2 * v] + 2);
        }
    }
    // Moving the unique_ptr into the list hands over the pointer and leaves the mesh where it is,
    // so this reference stays valid.
    MeshData& target = *mesh;
    meshdatas.meshes.push_back(std::move(mesh));

    const int32_t stride = target.getVertexStrideInBytes();
    for (size_t k = 0; k < model.shapes.size(); ++k) {
        ObjShape& shape = model.shapes[k];
        // The shape's position serves as material id, mesh part id and the node's reference to
        // both. Shape names may repeat or be empty, so they only label the node.
        const std::string id = std::to_string(k);

        MaterialData material;
        material.id = id;
        // A shape whose material names no texture (or that has none) is
        // drawn untextured: its folder is no texture to read.
        if (!shape.material.diffuseTexture.empty()) {
            TextureData texture;
            texture.filename = namedFilePath(shape.material.diffuseTexture, fullPath);
            texture.type = TextureUsage::DIFFUSE;
            texture.wrapModeU = bundle3d::kGlClampToEdge;
            texture.wrapModeV = bundle3d::kGlClampToEdge;
            material.textures.push_back(std::move(texture));
        }
        materialdatas.materials.push_back(std::move(material));

        // The bounding box must be computed before the next line moves the indices out of the
        // shape.
        target.partAABBs.push_back(computePartAABB(target.vertices, stride, shape.indices));
        target.partIndices.push_back(std::move(shape.indices));
        target.partIds.push_back(id);

        auto node = std::make_unique<NodeData>();
        node->id = shape.name;
        auto part = std::make_unique<ModelData>();
        part->meshPartId = id;
        part->materialId = id;
        node->parts.push_back(std::move(part));
        nodedatas.nodes.push_back(std::move(node));
    }
    return true;
}

}  // namespace ge
