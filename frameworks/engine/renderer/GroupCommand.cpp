#include "renderer/GroupCommand.h"

#include "core/Log.h"
#include "renderer/Renderer.h"
#include "renderer/RendererEnvironment.h"

namespace ge {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {
    _groupMapping.max_load_factor(1.0f);
}

GroupCommandManager::~GroupCommandManager() = default;

int GroupCommandManager::getGroupID() {
    for (auto& [id, inUse] : _groupMapping) {
        if (!inUse) {
            inUse = true;
            return id;
        }
    }
    if (!_renderer) {
        ge::log("ge: GroupCommandManager: no renderer to create a render queue");
        return -1;
    }
    int newID = _renderer->createRenderQueue();
    _groupMapping[newID] = true;
    return newID;
}

void GroupCommandManager::releaseGroupID(int groupID) {
    _groupMapping[groupID] = false;
}

GroupCommand::GroupCommand() {
    _type = Type::GROUP_COMMAND;
    acquireID();
}

GroupCommand::~GroupCommand() {
    releaseID();
}

void GroupCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
    releaseID();
    acquireID();
}

void GroupCommand::acquireID() {
    Renderer* renderer = renderenv::currentRenderer();
    if (!renderer) {
        ge::log("ge: GroupCommand: no renderer; the group's commands will not be drawn");
        return;
    }
    _manager = renderer->getGroupCommandManager();
    _renderQueueID = _manager->getGroupID();
}

void GroupCommand::releaseID() {
    if (!_manager) {
        return;
    }
    if (_renderQueueID >= 0) {
        _manager->releaseGroupID(_renderQueueID);
    }
    _manager = nullptr;
    _renderQueueID = -1;
}

}  // namespace ge
