/*
 * Looks up OpenGL ES extension functions by name through EGL and keeps them in one table for the
 * process.
 */
#include "platform-linux/GLExtensions.h"

#include <EGL/egl.h>

namespace ge {

namespace {
template <typename Fn>
void load(Fn& fn, const char* name) {
    // eglGetProcAddress returns a generic function pointer, so it is cast to the type of the field
    // being filled.
    fn = reinterpret_cast<Fn>(eglGetProcAddress(name));
}

GLExtensionFunctions loadAll() {
    GLExtensionFunctions f;
    load(f.bindVertexArrayOES, "glBindVertexArrayOES");
    load(f.genVertexArraysOES, "glGenVertexArraysOES");
    load(f.deleteVertexArraysOES, "glDeleteVertexArraysOES");
    load(f.mapBufferOES, "glMapBufferOES");
    load(f.unmapBufferOES, "glUnmapBufferOES");
    load(f.discardFramebufferEXT, "glDiscardFramebufferEXT");
    return f;
}
}  // namespace

const GLExtensionFunctions& glExtensions() {
    // Filled on the first call; C++ makes this initialisation run once even if threads race to it.
    static const GLExtensionFunctions functions = loadAll();
    return functions;
}

}  // namespace ge
