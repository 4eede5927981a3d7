#pragma once
// One shared program state per program, so that the nodes that use a
// program without values of their own share one state object. States live
// until destroyInstance, even when no node uses their program any more.
#include <unordered_map>

#include "core/RefPtr.h"

namespace ge {

class GLProgram;
class GLProgramState;

class GLProgramStateCache {
public:
    static GLProgramStateCache* getInstance();
    static void destroyInstance();

    // The state stored for the program, made on first request; null when it
    // cannot be initialised.
    GLProgramState* getGLProgramState(GLProgram* program);

private:
    GLProgramStateCache();
    ~GLProgramStateCache();
    std::unordered_map<GLProgram*, RefPtr<GLProgramState>> _states;
};

}  // namespace ge
