#pragma once
// The name tables shared by both bundle forms.
#include <cstdint>
#include <string>

#include "3d/Bundle3DData.h"

namespace ge {
namespace bundle3d {

// GL type names ("GL_FLOAT" ...) and wrap names ("REPEAT", "CLAMP"); 0 otherwise.
uint32_t glEnumOf(const std::string& name);
// Vertex attribute names ("VERTEX_ATTRIB_POSITION" ...); -1 otherwise.
int32_t vertexAttribOf(const std::string& name);
// Texture usage names ("NONE" ... "REFLECTION"); UNKNOWN otherwise.
TextureUsage textureUsageOf(const std::string& name);

constexpr uint32_t kGlClampToEdge = 33071;

// Whether an attribute's component count from a file is one GL takes (1 to
// 4); the refusal is logged (LoadBudget::refuse names the file).
bool componentCountFits(int64_t size);

// The GL type of a vertex attribute named in a file, for one the renderer
// takes for vertices (vertexAttribPointerFits: GL_BYTE, GL_UNSIGNED_BYTE,
// GL_SHORT, GL_UNSIGNED_SHORT, GL_FLOAT); 0 (and the refusal logged,
// LoadBudget::refuse) for any other name.
uint32_t vertexTypeOf(const std::string& name);

}  // namespace bundle3d
}  // namespace ge
