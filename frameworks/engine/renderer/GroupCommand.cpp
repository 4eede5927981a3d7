/*
 * Gives each group command a render-queue id and recycles ids through a free list. A command takes
 * its id from the current renderer's manager on construction, swaps it in init and gives it back
 * on destruction.
 */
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
    if (!_freeIDs.empty()) {
        const int id = _freeIDs.back();
        _freeIDs.pop_back();
        _groupMapping[id] = true;
        return id;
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
    auto it = _groupMapping.find(groupID);
    // Without the in-use check, a second release would list the id twice and two live groups could
    // then share one queue.
    if (it == _groupMapping.end() || !it->second) return;
    it->second = false;
    _freeIDs.push_back(groupID);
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
    // Releasing first puts the id on top of the free list, where getGroupID takes from, so an
    // unchanged manager hands the same one back.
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
    // The id is -1 when the manager had no renderer to create a queue.
    if (_renderQueueID >= 0) {
        _manager->releaseGroupID(_renderQueueID);
    }
    _manager = nullptr;
    _renderQueueID = -1;
}

}  // namespace ge
