#pragma once
// A nested render queue: the commands added between the owner's pushGroup
// and popGroup are drawn where the group command sits in its parent queue.
#include <unordered_map>
#include <vector>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "renderer/RenderCommand.h"

namespace ge {

class Renderer;

// Hands out render-queue ids to group commands and takes them back. Ids are
// never returned to the renderer, only marked free, so the number of queues
// is the largest number of group commands alive at once plus one.
class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override;

    // A free id, or a new render queue's id when none is free; constant time
    // however many ids were handed out. -1 when the owning renderer is gone.
    int getGroupID();
    // Takes back an id this manager handed out; any other id, or one taken
    // back already, is ignored.
    void releaseGroupID(int groupID);

private:
    friend class Renderer;
    // Called by the renderer's destructor: no more queues can be made.
    void detachRenderer() { _renderer = nullptr; }

    Renderer* _renderer;
    // Every id handed out, and whether it is in use.
    std::unordered_map<int, bool> _groupMapping;
    // The ids not in use, to hand out again.
    std::vector<int> _freeIDs;
};

class GroupCommand : public RenderCommand {
public:
    // Takes a render-queue id from the current renderer.
    GroupCommand();
    ~GroupCommand() override;

    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Stores the global order and swaps the render-queue id for a free one
    // (often the same).
    void init(float globalOrder);

    int getRenderQueueID() const { return _renderQueueID; }

protected:
    void acquireID();
    void releaseID();

    int _renderQueueID = -1;
    // The manager that issued the id, retained so the id goes back to it
    // even when the renderer was replaced in between.
    RefPtr<GroupCommandManager> _manager;
};

}  // namespace ge
