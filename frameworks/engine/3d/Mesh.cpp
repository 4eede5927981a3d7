/*
 * Keeps a mesh's render command and bounding box in step with the state they derive from. Setters
 * that change the texture, blend, program state or index data rebuild the command through
 * prepareMeshCommand, and those that change the index data or skin recompute the box through
 * computeAABB. The object setters and the blend setter return early on an unchanged value, which
 * saves that work. The buffer getters read through the index data and fall back to 0 without it.
 */
#include "3d/Mesh.h"

#include "core/Director.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace ge {

Mesh* Mesh::create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin) {
    // No command is generated during creation: a new mesh has no program state, so
    // prepareMeshCommand returns early until setGLProgramState supplies one.
    return createWith<Mesh>([&](Mesh* mesh) {
        mesh->prepareMeshCommand();
        mesh->_name = name;
        mesh->setMeshIndexData(indexData);
        mesh->setSkin(skin);
        return true;
    });
}

void Mesh::setTexture(const std::string& texPath) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    // Without a Director or a cache this passes null, which clears the current texture.
    setTexture(cache ? cache->addImage(texPath) : nullptr);
}

void Mesh::setTexture(Texture2D* tex) {
    if (tex == _texture.get()) return;
    _texture = tex;
    prepareMeshCommand();
}

void Mesh::setVisible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    // Runs only on a real change, and after _visible is updated, so the callback sees the new
    // value.
    if (_visibleChanged) _visibleChanged();
}

void Mesh::setBlendFunc(const BlendFunc& blendFunc) {
    if (blendFunc == _blend) return;
    _blend = blendFunc;
    prepareMeshCommand();
}

void Mesh::setMeshIndexData(MeshIndexData* indexdata) {
    if (indexdata == _meshIndexData.get()) return;
    _meshIndexData = indexdata;
    // The index data holds its vertex data by raw pointer only, so the mesh takes its own
    // reference here; without it the vertex buffer could go away while the part is still in use.
    _vertexData = indexdata ? indexdata->getMeshVertexData() : nullptr;
    computeAABB();
    prepareMeshCommand();
}

void Mesh::setSkin(MeshSkin* skin) {
    if (skin == _skin.get()) return;
    _skin = skin;
    computeAABB();
}

void Mesh::setGLProgramState(GLProgramState* glProgramState) {
    if (glProgramState == _glProgramState.get()) return;
    _glProgramState = glProgramState;
    prepareMeshCommand();
}

GLuint Mesh::getVertexBuffer() const {
    VertexBuffer* buffer = _meshIndexData ? _meshIndexData->getVertexBuffer() : nullptr;
    return buffer ? buffer->getVBO() : 0;
}

GLuint Mesh::getIndexBuffer() const {
    IndexBuffer* buffer = _meshIndexData ? _meshIndexData->getIndexBuffer() : nullptr;
    return buffer ? buffer->getVBO() : 0;
}

int64_t Mesh::getIndexCount() const {
    IndexBuffer* buffer = _meshIndexData ? _meshIndexData->getIndexBuffer() : nullptr;
    return buffer ? buffer->getIndexNumber() : 0;
}

GLenum Mesh::getPrimitiveType() const {
    return _meshIndexData ? _meshIndexData->getPrimitiveType() : static_cast<GLenum>(GL_TRIANGLES);
}

// A mesh without a texture is prepared too (texture name 0), so that an
// untextured model is drawn with culling and the depth test like any other.
void Mesh::prepareMeshCommand() {
    // Both are needed for a material ID, and they may be set in either order: whichever setter
    // comes second gets past this check.
    if (!_glProgramState || !_meshIndexData) return;
    _meshCommand.genMaterialID(_texture ? _texture->getName() : 0, _glProgramState.get(), getVertexBuffer(),
                               getIndexBuffer(), _blend);
    _meshCommand.setCullFaceEnabled(true);
    _meshCommand.setDepthTestEnabled(true);
}

void Mesh::computeAABB() {
    if (!_meshIndexData) return;
    // Start again from the part's own box, since transforming the previous result would apply the
    // bone matrix twice.
    _aabb = _meshIndexData->getAABB();
    Bone3D* root = _skin ? _skin->getRootBone() : nullptr;
    if (root) {
        // The inverse bind pose takes the box into the root bone's space and the world matrix
        // brings it out in the bone's current pose. This happens only when the skin or index data
        // is set, so later bone movement does not reach the box.
        _aabb.transform(root->getWorldMatrix() * _skin->getInverseBindPose(root));
    }
}

}  // namespace ge
