#pragma once
// Entry points of the GL extensions the engine uses. libGLESv2 exports only
// core functions, so these are looked up through EGL once. A non-null pointer
// does not mean the extension is offered: callers ask the configuration's
// capability flags (core/Configuration.h) before they call.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace ge {

struct GLExtensionFunctions {
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArrayOES = nullptr;
    PFNGLGENVERTEXARRAYSOESPROC genVertexArraysOES = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArraysOES = nullptr;
    PFNGLMAPBUFFEROESPROC mapBufferOES = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBufferOES = nullptr;
    PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebufferEXT = nullptr;
};

const GLExtensionFunctions& glExtensions();

}  // namespace ge
