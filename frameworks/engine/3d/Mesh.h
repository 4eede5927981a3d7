#pragma once
// One drawable use of one mesh part: a name, a texture, visibility,
// transparency, a blend function, an optional skin, the program state the
// sprite chose, the model-space box and the one render command the sprite
// fills and queues every frame.
#include <functional>
#include <string>

#include "3d/MeshSkin.h"
#include "3d/MeshVertexIndexData.h"
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "renderer/GLProgramState.h"
#include "renderer/MeshCommand.h"
#include "renderer/Texture2D.h"

namespace ge {

class Mesh : public Ref {
public:
    static Mesh* create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin = nullptr);

    // Through the Director's texture cache; a file that cannot be loaded leaves no texture.
    void setTexture(const std::string& texPath);
    void setTexture(Texture2D* tex);
    Texture2D* getTexture() const { return _texture.get(); }
    void setVisible(bool visible);
    bool isVisible() const { return _visible; }
    const std::string& getName() const { return _name; }
    void setBlendFunc(const BlendFunc& blendFunc);
    const BlendFunc& getBlendFunc() const { return _blend; }
    void setMeshIndexData(MeshIndexData* indexdata);
    MeshIndexData* getMeshIndexData() const { return _meshIndexData.get(); }
    void setSkin(MeshSkin* skin);
    MeshSkin* getSkin() const { return _skin.get(); }
    void setGLProgramState(GLProgramState* glProgramState);
    GLProgramState* getGLProgramState() const { return _glProgramState.get(); }
    MeshCommand& getMeshCommand() { return _meshCommand; }
    const AABB& getAABB() const { return _aabb; }
    void setTransparent(bool transparent) { _isTransparent = transparent; }
    bool isTransparent() const { return _isTransparent; }
    void setVisibleChangedCallback(std::function<void()> callback) { _visibleChanged = std::move(callback); }

    // These need mesh index data.
    GLuint getVertexBuffer() const;
    GLuint getIndexBuffer() const;
    int64_t getIndexCount() const;
    GLenum getIndexFormat() const { return GL_UNSIGNED_SHORT; }
    GLenum getPrimitiveType() const;

    Mesh() = default;
    ~Mesh() override = default;

private:
    void prepareMeshCommand();
    void computeAABB();

    RefPtr<Texture2D> _texture;
    RefPtr<MeshSkin> _skin;
    bool _visible = true;
    bool _isTransparent = false;
    std::string _name;
    RefPtr<MeshIndexData> _meshIndexData;
    RefPtr<MeshVertexData> _vertexData;  // the part's vertex data, kept alive with it
    RefPtr<GLProgramState> _glProgramState;
    MeshCommand _meshCommand;
    BlendFunc _blend{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    AABB _aabb;
    std::function<void()> _visibleChanged;
};

}  // namespace ge
