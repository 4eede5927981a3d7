#pragma once
// Class name to node loader for builder documents. The process-wide library
// is made on first use with the standard loaders (NodeLoaders.h); a name
// is matched exactly, and a second loader under a taken name is not kept.
#include <map>
#include <string>

#include "core/Ref.h"

namespace scenebuilder {

class NodeLoader;

class NodeLoaderLibrary : public ge::Ref {
public:
    static NodeLoaderLibrary* getInstance();
    // Drops the process-wide library (its loaders go with it).
    static void destroyInstance();

    NodeLoaderLibrary() = default;
    ~NodeLoaderLibrary() override;

    void registerStandardLoaders();
    void registerNodeLoader(const char* className, NodeLoader* loader);
    NodeLoader* getNodeLoader(const char* className) const;
    void purge(bool releaseLoaders);

private:
    std::map<std::string, NodeLoader*> _loaders;
};

}  // namespace scenebuilder
