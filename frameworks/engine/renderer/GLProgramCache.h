#pragma once
// The registry of shader programs by name. Each of the engine's built-in
// programs (GLProgram::SHADER_NAME_* keys) is built the first time it is
// asked for: a game that draws only sprites and labels compiles a few of
// them at start-up instead of all 26. Further programs can be filed under
// keys of their own. Needs a current GL context.
#include <bitset>
#include <string>
#include <unordered_map>

#include "core/Ref.h"
#include "core/RefPtr.h"

namespace ge {

class GLProgram;

class GLProgramCache : public Ref {
public:
    // How many built-in programs there are.
    static constexpr size_t kBuiltinCount = 27;

    static GLProgramCache* getInstance();
    static void destroyInstance();

    // Builds and files every built-in program now. One that does not
    // compile or link is logged and not filed.
    void loadDefaultGLPrograms();
    // Builds one built-in program into the given object by its shader type.
    bool loadDefaultGLProgram(GLProgram* program, int type);
    // Rebuilds the built-in programs in place after their GL objects were
    // lost: the program objects (and every pointer held to them) stay. Those
    // never asked for are built in the new context when they are.
    void reloadDefaultGLPrograms();

    // Null for an unknown key. A built-in program is built on the first
    // request (once: one that fails is logged and stays absent); the program
    // in use before stays in use.
    GLProgram* getGLProgram(const std::string& key);
    // Files the program under the key (retained), releasing the one it
    // replaces; a null program removes the key. A built-in key given here
    // keeps what was given: the built-in program is not built over it.
    void addGLProgram(GLProgram* program, const std::string& key);

    ~GLProgramCache() override;

private:
    GLProgramCache();
    // Builds and files the built-in program at `index` of the built-in table.
    GLProgram* buildBuiltin(size_t index);

    std::unordered_map<std::string, RefPtr<GLProgram>> _programs;
    // Built-in programs built, tried or replaced: never built again on request.
    std::bitset<kBuiltinCount> _builtinSettled;
};

}  // namespace ge
