#pragma once
// A container that draws each run of consecutive armature children inside
// one render group. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "renderer/GroupCommand.h"
#include "scene/Node.h"

namespace studio {

class BatchNode : public ge::Node {
public:
    static BatchNode* create();
    BatchNode() = default;
    ~BatchNode() override;

    bool init() override;
    using ge::Node::addChild;
    void addChild(ge::Node* child, int localZOrder, int tag) override;
    void addChild(ge::Node* child, int localZOrder, const std::string& name) override;
    void removeChild(ge::Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit(ge::Renderer* renderer, const ge::Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(ge::Renderer* renderer, const ge::Mat4& transform, uint32_t flags) override;
    using ge::Node::draw;
    using ge::Node::visit;

private:
    void adopt(ge::Node* child);

    // Made when the first armature is added; one more per further run of
    // armature children.
    std::vector<std::unique_ptr<ge::GroupCommand>> _groupCommands;
};

}  // namespace studio
