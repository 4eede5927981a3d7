#pragma once
// Counts the GL calls that engine code makes. The test support library
// defines the counted GL entry points itself and forwards each to the real
// libGLESv2 (dlsym RTLD_NEXT); engine code linked into a test executable
// that uses this class binds to these definitions. Test executables link it
// (ge_test_gl_counter); the benchmarks do not.
//
// Counted: glUseProgram, glDeleteProgram, glUniform* and glUniformMatrix*,
// glBindTexture, glActiveTexture, glDeleteTextures, glBlendFunc, glEnable,
// glDisable, glEnableVertexAttribArray, glDisableVertexAttribArray,
// glVertexAttribPointer, glBindBuffer, glBufferData, glBufferSubData,
// glDrawArrays, glDrawElements, glClear, glGetIntegerv.
#include <string>
#include <vector>

namespace ge::test {

class GLCallCounter {
public:
    // Starts from zero; counts while it lives (one counter at a time).
    GLCallCounter();
    ~GLCallCounter();
    GLCallCounter(const GLCallCounter&) = delete;
    GLCallCounter& operator=(const GLCallCounter&) = delete;

    // Calls of one entry point, e.g. count("glUseProgram").
    int count(const std::string& function) const;
    // Calls of every entry point whose name starts with the prefix
    // (e.g. "glUniform").
    int countPrefix(const std::string& prefix) const;
    // Every counted call in order with its integer arguments, e.g.
    // "glBindTexture(0x0DE1, 5)" or "glUseProgram(3)".
    std::vector<std::string> calls() const;
    void reset();
};

}  // namespace ge::test
