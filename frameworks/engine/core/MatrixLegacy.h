#pragma once
// The older matrix-stack interface that scripts still call. Every call works
// on the Director's model-view stack; none selects another stack.
#include "core/math/Mat4.h"

// Pushes a copy of the top of the model-view stack.
void kmGLPushMatrix();
// Pops the model-view stack (its last matrix is never removed).
void kmGLPopMatrix();
// The top of the model-view stack becomes a copy of `matrix`; null does nothing.
void kmGLLoadMatrix(const ge::Mat4* matrix);
// top = top × translation(x, y, z)
void kmGLTranslatef(float x, float y, float z);
