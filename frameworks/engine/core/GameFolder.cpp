/*
 * Answers the folder set for the process, or reads the environment afresh on each call while that
 * is empty.
 */
#include "core/GameFolder.h"

#include <cstdlib>
#include <mutex>

#include "core/EngineSettings.h"

namespace ge {
namespace {

std::mutex g_folderMutex;
std::string g_folder;  // "" where the process named none

}  // namespace

std::string gameFolder() {
    {
        std::lock_guard<std::mutex> lock(g_folderMutex);
        if (!g_folder.empty()) return g_folder;
    }
    const char* fromEnvironment = std::getenv("GE_RESOURCE_ROOT");
    return fromEnvironment ? fromEnvironment : "";
}

void setGameFolder(const std::string& folder) {
    {
        std::lock_guard<std::mutex> lock(g_folderMutex);
        g_folder = folder;
    }
    // Runs with the lock released: std::mutex is not recursive, so calling gameFolder from here
    // under it would deadlock.
    EngineSettings::gameFolderNamed();
}

}  // namespace ge
