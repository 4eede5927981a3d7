#pragma once
// Arbitrary drawing code run at its place in the frame's order.
#include <functional>

#include "renderer/RenderCommand.h"

namespace ge {

class CustomCommand : public RenderCommand {
public:
    CustomCommand();
    ~CustomCommand() override;

    void init(float globalOrder);
    void init(float globalOrder, const Mat4& transform, uint32_t flags);

    // Calls the callback when one is set.
    void execute();

    std::function<void()> func;
};

}  // namespace ge
