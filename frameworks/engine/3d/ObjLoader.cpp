/*
 * Turns the text of an OBJ file into an ObjModel, and of an MTL file into a material map, with
 * tinyobj doing the line parsing. loadObj runs the parser with one ObjLoader as the user pointer;
 * the Run callbacks append raw coordinates to the loader's arrays and collect faces whose indices
 * are already resolved. A group line, an object line or the end of the text calls flushFaceGroup,
 * which makes one shape of the waiting faces and copies their corners into the model through
 * addVertex. Faults are kept in _error while reading goes on, and loadObj empties the model at the
 * end if one was met.
 */
#include "3d/ObjLoader.h"

#include <tiny_obj_loader.h>

#include <cstring>
#include <functional>
#include <new>
#include <sstream>

#include "core/NamedFile.h"
#include "core/FileUtils.h"
#include "core/LoadBudget.h"
#include "core/Log.h"

namespace ge {
namespace {

std::string cannotOpen(const std::string& path) { return "Cannot open file [" + path + "]\n"; }

// The first word of a name read after a keyword.
std::string firstWord(const char* text) {
    // A null name counts as an empty one, so the callbacks can pass on what the library gives them
    // unchecked.
    if (!text) return "";
    const char* start = text + std::strspn(text, " \t\r");
    return std::string(start, std::strcspn(start, " \t\r"));
}

// The library reads "Tr" as the complement of the opacity; the material
// keeps the value as written, like "d": hand it over as a "d" line.
std::string trAsDissolve(const std::string& text) {
    // Works line by line and copies every other line as it stands. A line "Tr 0.5" becomes " d
    // 0.5": the replacement is two characters like the key, so the length reserved below is exact.
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const size_t key = text.find_first_not_of(" \t", at);
        // The key must be followed by a blank inside the same line, so "Transparency 1" or a bare
        // "Tr" is left alone. Testing key + 2 against end first keeps the character read within
        // the text.
        if (key != std::string::npos && key + 2 < end && text.compare(key, 2, "Tr") == 0 &&
            (text[key + 2] == ' ' || text[key + 2] == '\t')) {
            out.append(text, at, key - at);
            out += " d";
            out.append(text, key + 2, end - key - 2);
        } else {
            out.append(text, at, end - at);
        }
        at = end;
    }
    return out;
}

void copy3(float* to, const tinyobj::real_t* from) {
    for (int i = 0; i < 3; ++i) to[i] = static_cast<float>(from[i]);
}

// Texture names lose a trailing carriage return, which a file with CRLF line ends can leave on
// them. The material name is cut to its first word, as useMaterial's argument is, so the two can
// match.
ObjMaterial fromLibrary(const tinyobj::material_t& m) {
    ObjMaterial out;
    out.name = firstWord(m.name.c_str());
    copy3(out.ambient, m.ambient);
    copy3(out.diffuse, m.diffuse);
    copy3(out.specular, m.specular);
    copy3(out.transmittance, m.transmittance);
    copy3(out.emission, m.emission);
    out.shininess = static_cast<float>(m.shininess);
    out.ior = static_cast<float>(m.ior);
    out.dissolve = static_cast<float>(m.dissolve);
    out.illum = m.illum;
    out.ambientTexture = ObjLoader::trimLineEnd(m.ambient_texname);
    out.diffuseTexture = ObjLoader::trimLineEnd(m.diffuse_texname);
    out.specularTexture = ObjLoader::trimLineEnd(m.specular_texname);
    out.shininessTexture = ObjLoader::trimLineEnd(m.specular_highlight_texname);
    out.extraParameters.insert(m.unknown_parameter.begin(), m.unknown_parameter.end());
    return out;
}

// A "mtllib" name that stays inside the folder it is taken in.
bool isContainedName(const std::string& name) {
    // A name starting at a root is refused outright; the loop then looks at each part between
    // slashes of either kind. "a/../b" is refused, while "a/..b" passes because only a part that
    // is exactly two dots climbs.
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    size_t at = 0;
    while (at <= name.size()) {
        size_t end = name.find_first_of("/\\", at);
        if (end == std::string::npos) end = name.size();
        if (name.compare(at, end - at, "..") == 0 && end - at == 2) return false;
        at = end + 1;
    }
    return true;
}

}  // namespace

void ObjModel::clear() {
    positions.clear();
    normals.clear();
    texcoords.clear();
    shapes.clear();
}

// Resets every field except the index of refraction, which carries over from the values the
// material held before.
void ObjLoader::initMaterial(ObjMaterial& material) {
    const float ior = material.ior;
    material = ObjMaterial();
    material.ior = ior;
}

std::string ObjLoader::trimLineEnd(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
    return text.substr(0, end);
}

// The map is emptied before the file is looked for, so a failed load never leaves the materials of
// an earlier library behind. Warnings and errors the parser reports as text are dropped; only a
// file that is not found or an exception gives an error text.
std::string ObjLoader::loadMtl(ObjMaterialMap& materials, const std::string& fileName, const char* basePath) {
    LoadBudget::Scope budget(fileName);
    materials.clear();
    const std::string path = namedFilePath(fileName, basePath ? std::string(basePath) : std::string());
    FileUtils* files = FileUtils::getInstance();
    if (!files || !files->isFileExist(path)) return cannotOpen(path);
    std::string text = files->getStringFromFile(path);
    // Cuts the text at its first zero byte, as loadObj does for models.
    text.resize(std::strlen(text.c_str()));
    try {
        std::istringstream in(trAsDissolve(text));
        std::vector<tinyobj::material_t> read;
        std::map<std::string, int> byName;
        std::string warning;
        std::string error;
        tinyobj::LoadMtl(&byName, &read, &in, &warning, &error);
        for (const tinyobj::material_t& m : read) {
            ObjMaterial material = fromLibrary(m);
            // The key is copied into the map's pair before the material is moved, because a pair
            // builds its first member first.
            materials.emplace(material.name, std::move(material));  // the first of a name wins
        }
    } catch (const std::exception&) {
        materials.clear();
        return cannotOpen(path);
    }
    return "";
}

// Later faults often follow from the first, so only the first text is kept. The callbacks do not
// stop the parser; loadObj checks _error once reading is over.
void ObjLoader::fail(const std::string& error) {
    if (_error.empty()) _error = error;
}

// Copies the material, so a later library that replaces _materials does not change the current
// one. An unknown name gives the defaults with the last index of refraction kept. The waiting
// faces are not flushed here: a shape takes the material current when its group ends.
void ObjLoader::useMaterial(const std::string& name) {
    auto it = _materials.find(name);
    if (it != _materials.end()) {
        _material = it->second;
    } else {
        initMaterial(_material);
    }
}

void ObjLoader::loadLibrary(const std::string& name) {
    // A library that cannot be read leaves the model without materials; the
    // faces read so far are kept.
    if (!isContainedName(name)) {
        _materials.clear();
        LoadBudget::refuse("warning: material library name [%s] refused", name.c_str());
        return;
    }
    // loadMtl empties the map first, so each library replaces the one before instead of adding to
    // it. A failure is only logged and does not set _error, so the model still loads.
    const std::string error = loadMtl(_materials, name, _mtlBase.c_str());
    if (!error.empty()) {
        log("warning: %s: %s", _fileName.c_str(), trimLineEnd(error).c_str());
    }
}

// Returns the model index of a corner, appending a vertex the first time that combination of
// position, texcoord and normal is seen. Two corners that share a position but differ in normal
// therefore become two vertices. The cache lasts for the whole file, so shapes share vertices.
int32_t ObjLoader::addVertex(const ObjVertexIndex& corner) {
    auto cached = _vertexCache.find(corner);
    if (cached != _vertexCache.end()) return cached->second;
    // The last index allowed is 65535, the largest a uint16_t holds, so the cast in flushFaceGroup
    // cannot wrap. Once the limit is hit the 0 returned is only a filler, since loadObj discards
    // the model. Corners already cached are still found.
    if (_model.positions.size() / 3 >= kMaxVertices) {
        fail("More than 65536 vertices in file [" + _fileName + "]\n");
        return 0;
    }
    // Points into the loader's own array, not the model's, so growing the model's array on the
    // next line leaves it valid.
    const float* p = &_positions[static_cast<size_t>(corner.position) * 3];
    _model.positions.insert(_model.positions.end(), p, p + 3);
    if (corner.normal >= 0) {
        const float* n = &_normals[static_cast<size_t>(corner.normal) * 3];
        _model.normals.insert(_model.normals.end(), n, n + 3);
    }
    if (corner.texcoord >= 0) {
        const float* t = &_texcoords[static_cast<size_t>(corner.texcoord) * 2];
        _model.texcoords.insert(_model.texcoords.end(), t, t + 2);
    }
    const int32_t index = static_cast<int32_t>(_model.positions.size() / 3) - 1;
    _vertexCache.emplace(corner, index);
    return index;
}

// Does nothing without waiting faces, so a group line that comes before any face makes no empty
// shape and only the name changes.
void ObjLoader::flushFaceGroup() {
    if (_faceGroup.empty()) return;
    ObjShape shape;
    shape.name = _shapeName;
    shape.material = _material;
    for (const std::vector<ObjVertexIndex>& face : _faceGroup) {
        // Fans each face out from its first corner: a face with corners 0 1 2 3 gives the
        // triangles 0 1 2 and 0 2 3. A face with fewer than three corners gives none.
        for (size_t k = 2; k < face.size(); ++k) {
            for (const ObjVertexIndex* corner : {&face[0], &face[k - 1], &face[k]}) {
                shape.indices.push_back(static_cast<uint16_t>(addVertex(*corner)));
            }
        }
    }
    _model.shapes.push_back(std::move(shape));
    _faceGroup.clear();
}

void ObjLoader::addFace(const std::vector<ObjVertexIndex>& corners) { _faceGroup.push_back(corners); }

// The library's callbacks, each handing one statement to the loader.
struct ObjLoader::Run {
    // The user pointer is the loader that loadObj hands to LoadObjWithCallback.
    static ObjLoader& of(void* user) { return *static_cast<ObjLoader*>(user); }

    static void vertex(void* user, tinyobj::real_t x, tinyobj::real_t y, tinyobj::real_t z, tinyobj::real_t) {
        ObjLoader& l = of(user);
        l._positions.insert(l._positions.end(), {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    }
    static void normal(void* user, tinyobj::real_t x, tinyobj::real_t y, tinyobj::real_t z) {
        ObjLoader& l = of(user);
        l._normals.insert(l._normals.end(), {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    }
    static void texcoord(void* user, tinyobj::real_t u, tinyobj::real_t v, tinyobj::real_t) {
        ObjLoader& l = of(user);
        l._texcoords.insert(l._texcoords.end(), {static_cast<float>(u), static_cast<float>(v)});
    }
    // i > 0 counts from 1, i < 0 back from the end of what was read; the
    // library gives 0 for an index the corner leaves out. -2: out of range.
    static int32_t resolve(int raw, size_t count, bool optional) {
        // With 8 positions read, raw 8 gives 7, raw -1 gives 7 and raw -8 gives 0, while 9 and -9
        // give -2. The sum is made in 64 bits so that a large negative index cannot overflow.
        int64_t index;
        if (raw > 0) {
            index = static_cast<int64_t>(raw) - 1;
        } else if (raw < 0) {
            index = static_cast<int64_t>(count) + raw;
        } else {
            if (optional) return -1;
            index = 0;
        }
        return index >= 0 && static_cast<uint64_t>(index) < count ? static_cast<int32_t>(index) : -2;
    }
    static void face(void* user, tinyobj::index_t* indices, int count) {
        ObjLoader& l = of(user);
        std::vector<ObjVertexIndex> corners(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            ObjVertexIndex& c = corners[static_cast<size_t>(i)];
            // Resolved at once, against what has been read so far, because negative indices count
            // back from this point and later lines would shift them. A position left out counts as
            // the first one; a texcoord or normal left out stays -1.
            c.position = resolve(indices[i].vertex_index, l._positions.size() / 3, false);
            c.texcoord = resolve(indices[i].texcoord_index, l._texcoords.size() / 2, true);
            c.normal = resolve(indices[i].normal_index, l._normals.size() / 3, true);
            if (c.position < 0 || c.texcoord == -2 || c.normal == -2) {
                l.fail("Face index out of range in file [" + l._fileName + "]\n");
                return;
            }
        }
        l.addFace(corners);
    }
    static void usemtl(void* user, const char* name, int) { of(user).useMaterial(firstWord(name)); }
    static void group(void* user, const char** names, int count) {
        ObjLoader& l = of(user);
        // The faces gathered so far belong to the old name, so they must be flushed before it
        // changes.
        l.flushFaceGroup();
        l._shapeName = count > 0 && names[0] ? names[0] : "";
    }
    static void object(void* user, const char* name) {
        ObjLoader& l = of(user);
        l.flushFaceGroup();
        l._shapeName = firstWord(name);
    }
};

namespace {

// Hands each "mtllib" name to the loader; the library's own material list
// is not used.
class LibraryHook : public tinyobj::MaterialReader {
public:
    explicit LibraryHook(std::function<void(const std::string&)> load) : _load(std::move(load)) {}
    bool operator()(const std::string& name, std::vector<tinyobj::material_t>*, std::map<std::string, int>*,
                    std::string*, std::string*) override {
        _load(name);
        // Not "found": the library would otherwise skip a later line naming
        // the same file, which must read it again.
        return false;
    }

private:
    std::function<void(const std::string&)> _load;
};

}  // namespace

std::string ObjLoader::loadObj(ObjModel& model, const std::string& fileName, const char* mtlBasePath) {
    LoadBudget::Scope budget(fileName);
    model.clear();
    FileUtils* files = FileUtils::getInstance();
    std::string text = files ? files->getStringFromFile(fileName) : std::string();
    text.resize(std::strlen(text.c_str()));  // the text ends at the first zero byte
    // A missing file, an empty one and one that starts with a zero byte all end here.
    if (text.empty()) return cannotOpen(fileName);

    ObjLoader loader(model);
    loader._fileName = fileName;
    if (mtlBasePath) {
        loader._mtlBase = folderAsDocument(mtlBasePath);
    } else {
        loader._mtlBase = fileName;
    }
    try {
        std::istringstream in(text);
        tinyobj::callback_t callbacks;
        callbacks.vertex_cb = &Run::vertex;
        callbacks.normal_cb = &Run::normal;
        callbacks.texcoord_cb = &Run::texcoord;
        callbacks.index_cb = &Run::face;
        callbacks.usemtl_cb = &Run::usemtl;
        callbacks.group_cb = &Run::group;
        callbacks.object_cb = &Run::object;
        LibraryHook libraries([&loader](const std::string& name) { loader.loadLibrary(name); });
        std::string warning;
        std::string error;
        tinyobj::LoadObjWithCallback(in, callbacks, &loader, &libraries, &warning, &error);
        // The last group has no group or object line after it to flush it. This stays inside the
        // try because building the shape can run out of memory too.
        loader.flushFaceGroup();
    } catch (const std::bad_alloc&) {
        loader.fail("Out of memory reading file [" + fileName + "]\n");
    } catch (const std::exception&) {
        loader.fail("Cannot read file [" + fileName + "]\n");
    }
    if (!loader._error.empty()) {
        // Nothing half built reaches the caller: the shapes and vertices made before the fault go
        // as well.
        model.clear();
        return loader._error;
    }
    return "";
}

}  // namespace ge
