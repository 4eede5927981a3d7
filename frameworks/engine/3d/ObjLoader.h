#pragma once
// Reads Wavefront OBJ models and their MTL material libraries into one set of
// shared vertex arrays and a list of shapes (triangle lists with 16-bit
// indices and the material current for them). The line parsing is the
// system's OBJ library; this class keeps the model's own rules: corners
// resolved against what was read before them, one vertex per distinct
// corner for the whole file, fan triangulation and one shape per face group.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ge {

// One face corner, 0-based; -1 when the corner gives no such index.
struct ObjVertexIndex {
    int32_t position = 0;
    int32_t texcoord = -1;
    int32_t normal = -1;

    bool operator<(const ObjVertexIndex& other) const {
        if (position != other.position) return position < other.position;
        if (texcoord != other.texcoord) return texcoord < other.texcoord;
        return normal < other.normal;
    }
};

struct ObjMaterial {
    std::string name;
    float ambient[3] = {0, 0, 0};
    float diffuse[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    float transmittance[3] = {0, 0, 0};
    float emission[3] = {0, 0, 0};
    float shininess = 1;
    float ior = 1;
    float dissolve = 1;
    int32_t illum = 0;
    std::string ambientTexture;
    std::string diffuseTexture;
    std::string specularTexture;
    std::string shininessTexture;
    std::map<std::string, std::string> extraParameters;
};

using ObjMaterialMap = std::map<std::string, ObjMaterial>;

struct ObjShape {
    std::string name;
    ObjMaterial material;
    std::vector<uint16_t> indices;  // three per triangle, into the model's arrays
};

struct ObjModel {
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<float> normals;    // x, y, z per vertex, or empty
    std::vector<float> texcoords;  // u, v per vertex (as written), or empty
    std::vector<ObjShape> shapes;

    void clear();
};

class ObjLoader {
public:
    // Vertices a model may hold: its indices are 16-bit.
    static constexpr size_t kMaxVertices = 65536;

    // Fills `model` from the OBJ file found through the file search paths.
    // Returns the empty text on success, else an error text (the model is
    // then empty). A "mtllib" name is looked up in `mtlBasePath` (a folder)
    // or, when it is null, as the OBJ file names it (core/NamedFile.h); absolute names and names that
    // climb out of that folder are refused (the model then has no materials).
    static std::string loadObj(ObjModel& model, const std::string& fileName, const char* mtlBasePath);
    // Fills `materials` from the MTL file `fileName` as named from `basePath`
    // (a folder ending with '/', or the file that names it; `fileName` alone
    // when `basePath` is null); the map is emptied first and
    // the first material of a name wins. Returns the empty text or an error text.
    static std::string loadMtl(ObjMaterialMap& materials, const std::string& fileName, const char* basePath);
    static void initMaterial(ObjMaterial& material);
    // The text without its trailing carriage returns and line feeds.
    static std::string trimLineEnd(const std::string& text);

private:
    struct Run;
    explicit ObjLoader(ObjModel& model) : _model(model) {}

    void flushFaceGroup();
    int32_t addVertex(const ObjVertexIndex& corner);
    void addFace(const std::vector<ObjVertexIndex>& corners);
    void useMaterial(const std::string& name);
    void loadLibrary(const std::string& name);
    void fail(const std::string& error);

    ObjModel& _model;
    std::string _fileName;
    std::string _mtlBase;  // the folder or file the "mtllib" names are taken from
    std::vector<float> _positions;  // what the "v", "vn" and "vt" lines gave so far
    std::vector<float> _normals;
    std::vector<float> _texcoords;
    std::vector<std::vector<ObjVertexIndex>> _faceGroup;
    ObjMaterial _material;
    std::string _shapeName;
    ObjMaterialMap _materials;
    std::map<ObjVertexIndex, int32_t> _vertexCache;
    std::string _error;  // the first fault met; reading goes on but the result is refused
};

}  // namespace ge
