/*
 * Translates the strings of a bundle into GL values, renderer attribute slots and texture usages
 * by exact, case-sensitive scans of small fixed tables. A name outside a table gives a sentinel
 * value, and the caller decides whether that is fatal. The two validating functions also log a
 * refusal, and the type check runs the general GL table first and the renderer's rule second.
 */
#include "3d/Bundle3DNames.h"

#include "core/LoadBudget.h"
#include "renderer/GLProgramState.h"

namespace ge {
namespace bundle3d {

uint32_t glEnumOf(const std::string& name) {
    static const struct {
        const char* name;
        uint32_t value;
    } table[] = {
        {"GL_BYTE", 5120},  {"GL_UNSIGNED_BYTE", 5121}, {"GL_SHORT", 5122}, {"GL_UNSIGNED_SHORT", 5123},
        {"GL_INT", 5124},   {"GL_UNSIGNED_INT", 5125},  {"GL_FLOAT", 5126}, {"REPEAT", 10497},
        {"CLAMP", 33071},
    };
    for (const auto& entry : table) {
        if (name == entry.name) {
            return entry.value;
        }
    }
    return 0;
}

// The result is the position in this list, so the order matters: VERTEX_ATTRIB_NORMAL is entry 6
// and gives 6, the number the OBJ path passes directly. Inserting a name in the middle would shift
// the slots after it.
int32_t vertexAttribOf(const std::string& name) {
    static const char* const names[] = {
        "VERTEX_ATTRIB_POSITION",   "VERTEX_ATTRIB_COLOR",     "VERTEX_ATTRIB_TEX_COORD",
        "VERTEX_ATTRIB_TEX_COORD1", "VERTEX_ATTRIB_TEX_COORD2", "VERTEX_ATTRIB_TEX_COORD3",
        "VERTEX_ATTRIB_NORMAL",     "VERTEX_ATTRIB_BLEND_WEIGHT", "VERTEX_ATTRIB_BLEND_INDEX",
    };
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof(names) / sizeof(names[0])); ++i) {
        if (name == names[i]) {
            return i;
        }
    }
    return -1;
}

TextureUsage textureUsageOf(const std::string& name) {
    static const char* const names[] = {"NONE",      "DIFFUSE", "EMISSIVE", "AMBIENT",      "SPECULAR",
                                        "SHININESS", "NORMAL",  "BUMP",     "TRANSPARENCY", "REFLECTION"};
    for (int32_t i = 0; i < 10; ++i) {
        if (name == names[i]) {
            // Value 0 is UNKNOWN, so positions are shifted by one: "DIFFUSE" is at position 1 and
            // becomes 2.
            return static_cast<TextureUsage>(i + 1);
        }
    }
    return TextureUsage::UNKNOWN;
}

bool componentCountFits(int64_t size) {
    if (size >= 1 && size <= 4) return true;
    LoadBudget::refuse("Failed to read meshdata: an attribute of %lld components", static_cast<long long>(size));
    return false;
}

uint32_t vertexTypeOf(const std::string& name) {
    // The table also holds wrap names and integer types, so "REPEAT" gives 10497 here and is
    // turned away only by the check that follows.
    const uint32_t type = glEnumOf(name);
    // The renderer's own rule: GL refuses any other type at the first draw
    // and leaves the array enabled on no data.
    if (type != 0 && vertexAttribPointerFits(1, static_cast<GLenum>(type), 0)) return type;
    LoadBudget::refuse("Failed to read meshdata: an attribute of type '%.64s'", name.c_str());
    return 0;
}

}  // namespace bundle3d
}  // namespace ge
