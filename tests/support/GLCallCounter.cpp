/*
 * Puts wrappers with the names of GL entry points in front of the real library and keeps a text
 * log of the calls. Each wrapper formats its call through record, then finds the real function
 * through real and calls it with the same arguments. A GLCallCounter holds no data itself: its
 * constructor and destructor switch the shared log on and off, and its queries search that log.
 * Forwarding goes on whether or not a counter lives, so rendering does not depend on one.
 */
#include "GLCallCounter.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace ge::test {

namespace {
// Shared by every wrapper and by the counter, with no lock, so the counter and the GL calls it
// watches belong on one thread.
bool g_recording = false;
std::vector<std::string> g_calls;

// The attribute makes the compiler check each wrapper's format against its arguments: the format
// is parameter 2 and the values start at 3. The default empty format logs a bare "name()".
void record(const char* function, const char* format = "", ...) __attribute__((format(printf, 2, 3)));
void record(const char* function, const char* format, ...) {
    if (!g_recording) return;
    // vsnprintf cuts longer text to fit and still terminates it, so a long argument list loses its
    // tail but never overruns the buffer.
    char arguments[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(arguments, sizeof arguments, format, args);
    va_end(args);
    g_calls.push_back(std::string(function) + "(" + arguments + ")");
}

// The real entry point of libGLESv2, found once.
template <typename Fn>
Fn real(Fn& slot, const char* name) {
    if (!slot) {
        // RTLD_NEXT searches the libraries loaded after this object. A default search could find
        // the wrapper itself, which would then call itself without end. The result stays in the
        // caller's static slot, so later calls skip the lookup.
        slot = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
        if (!slot) {
            std::fprintf(stderr, "GLCallCounter: %s not found in the GL library\n", name);
            // Without the real function there is nothing to forward to, and going on would call a
            // null pointer.
            std::abort();
        }
    }
    return slot;
}
}  // namespace

GLCallCounter::GLCallCounter() {
    g_calls.clear();
    g_recording = true;
}

GLCallCounter::~GLCallCounter() {
    // Recording stops before the log is emptied; later GL calls are forwarded without being
    // logged.
    g_recording = false;
    g_calls.clear();
}

int GLCallCounter::count(const std::string& function) const {
    // The bracket ends the name, so count("glUniform1f") does not take in "glUniform1fv(2)".
    const std::string head = function + "(";
    int n = 0;
    for (const auto& call : g_calls) {
        if (call.compare(0, head.size(), head) == 0) ++n;
    }
    return n;
}

int GLCallCounter::countPrefix(const std::string& prefix) const {
    int n = 0;
    for (const auto& call : g_calls) {
        // No bracket is added here: "glUniform1f" matches both glUniform1f and glUniform1fv, and
        // an empty prefix matches every logged call.
        if (call.compare(0, prefix.size(), prefix) == 0) ++n;
    }
    return n;
}

// Returns a copy, which stays valid after reset or the counter's end.
std::vector<std::string> GLCallCounter::calls() const { return g_calls; }

// Empties the log but leaves recording on, so one counter can measure several stretches of code in
// turn.
void GLCallCounter::reset() { g_calls.clear(); }

}  // namespace ge::test

using ge::test::real;
using ge::test::record;

// Each definition records the call, then forwards it.
#define GE_FORWARD(name, params, args, format, ...)  \
    extern "C" void GL_APIENTRY name params {        \
        static decltype(&name) next = nullptr;       \
        record(#name, format, ##__VA_ARGS__);        \
        real(next, #name) args;                      \
    }

// With program 3 this logs "glUseProgram(3)" and then calls the real function, so a call is logged
// even if GL rejects it. The macro fits only functions that return void. Data pointers are left
// out of the log, and glDeleteTextures logs how many names it was given, so deleting three
// textures at once is one entry, "glDeleteTextures(3)".
GE_FORWARD(glUseProgram, (GLuint program), (program), "%u", program)
GE_FORWARD(glDeleteProgram, (GLuint program), (program), "%u", program)
GE_FORWARD(glBindTexture, (GLenum target, GLuint texture), (target, texture), "0x%04X, %u", target, texture)
GE_FORWARD(glActiveTexture, (GLenum texture), (texture), "0x%04X", texture)
GE_FORWARD(glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures), "%d", n)
GE_FORWARD(glBlendFunc, (GLenum s, GLenum d), (s, d), "0x%04X, 0x%04X", s, d)
GE_FORWARD(glEnable, (GLenum cap), (cap), "0x%04X", cap)
GE_FORWARD(glDisable, (GLenum cap), (cap), "0x%04X", cap)
GE_FORWARD(glEnableVertexAttribArray, (GLuint index), (index), "%u", index)
GE_FORWARD(glDisableVertexAttribArray, (GLuint index), (index), "%u", index)
GE_FORWARD(glVertexAttribPointer,
           (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),
           (index, size, type, normalized, stride, pointer), "%u, %d, 0x%04X, %u, %d", index, size, type,
           normalized, stride)
GE_FORWARD(glBindBuffer, (GLenum target, GLuint buffer), (target, buffer), "0x%04X, %u", target, buffer)
GE_FORWARD(glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),
           (target, size, data, usage), "0x%04X, %ld, 0x%04X", target, static_cast<long>(size), usage)
GE_FORWARD(glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),
           (target, offset, size, data), "0x%04X, %ld, %ld", target, static_cast<long>(offset),
           static_cast<long>(size))
GE_FORWARD(glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count), "0x%04X, %d, %d", mode,
           first, count)
GE_FORWARD(glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),
           (mode, count, type, indices), "0x%04X, %d, 0x%04X", mode, count, type)
GE_FORWARD(glClear, (GLbitfield mask), (mask), "0x%04X", mask)
GE_FORWARD(glGetIntegerv, (GLenum pname, GLint* data), (pname, data), "0x%04X", pname)

// Uniform setters: recorded with their location only.
GE_FORWARD(glUniform1i, (GLint l, GLint x), (l, x), "%d", l)
GE_FORWARD(glUniform2i, (GLint l, GLint x, GLint y), (l, x, y), "%d", l)
GE_FORWARD(glUniform3i, (GLint l, GLint x, GLint y, GLint z), (l, x, y, z), "%d", l)
GE_FORWARD(glUniform4i, (GLint l, GLint x, GLint y, GLint z, GLint w), (l, x, y, z, w), "%d", l)
GE_FORWARD(glUniform1f, (GLint l, GLfloat x), (l, x), "%d", l)
GE_FORWARD(glUniform2f, (GLint l, GLfloat x, GLfloat y), (l, x, y), "%d", l)
GE_FORWARD(glUniform3f, (GLint l, GLfloat x, GLfloat y, GLfloat z), (l, x, y, z), "%d", l)
GE_FORWARD(glUniform4f, (GLint l, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (l, x, y, z, w), "%d", l)
GE_FORWARD(glUniform1iv, (GLint l, GLsizei n, const GLint* v), (l, n, v), "%d", l)
GE_FORWARD(glUniform2iv, (GLint l, GLsizei n, const GLint* v), (l, n, v), "%d", l)
GE_FORWARD(glUniform3iv, (GLint l, GLsizei n, const GLint* v), (l, n, v), "%d", l)
GE_FORWARD(glUniform4iv, (GLint l, GLsizei n, const GLint* v), (l, n, v), "%d", l)
GE_FORWARD(glUniform1fv, (GLint l, GLsizei n, const GLfloat* v), (l, n, v), "%d", l)
GE_FORWARD(glUniform2fv, (GLint l, GLsizei n, const GLfloat* v), (l, n, v), "%d", l)
GE_FORWARD(glUniform3fv, (GLint l, GLsizei n, const GLfloat* v), (l, n, v), "%d", l)
GE_FORWARD(glUniform4fv, (GLint l, GLsizei n, const GLfloat* v), (l, n, v), "%d", l)
GE_FORWARD(glUniformMatrix2fv, (GLint l, GLsizei n, GLboolean t, const GLfloat* v), (l, n, t, v), "%d", l)
GE_FORWARD(glUniformMatrix3fv, (GLint l, GLsizei n, GLboolean t, const GLfloat* v), (l, n, t, v), "%d", l)
GE_FORWARD(glUniformMatrix4fv, (GLint l, GLsizei n, GLboolean t, const GLfloat* v), (l, n, t, v), "%d", l)
