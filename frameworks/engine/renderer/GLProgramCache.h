#pragma once
// The registry of shader programs by name. On first use it builds the
// engine's built-in programs (GLProgram::SHADER_NAME_* keys); further programs
// can be filed under keys of their own. Needs a current GL context.
#include <string>
#include <unordered_map>

#include "core/Ref.h"
#include "core/RefPtr.h"

namespace ge {

class GLProgram;

class GLProgramCache : public Ref {
public:
    static GLProgramCache* getInstance();
    static void destroyInstance();

    // Builds and files every built-in program. One that does not compile or
    // link is logged and not filed.
    void loadDefaultGLPrograms();
    // Builds one built-in program into the given object by its shader type.
    bool loadDefaultGLProgram(GLProgram* program, int type);
    // Rebuilds the built-in programs in place after their GL objects were
    // lost: the program objects (and every pointer held to them) stay.
    void reloadDefaultGLPrograms();

    GLProgram* getGLProgram(const std::string& key) const;
    // Files the program under the key (retained), releasing the one it
    // replaces; a null program removes the key.
    void addGLProgram(GLProgram* program, const std::string& key);

    ~GLProgramCache() override;

private:
    GLProgramCache();
    std::unordered_map<std::string, RefPtr<GLProgram>> _programs;
};

}  // namespace ge
