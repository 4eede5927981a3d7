/*
 * Runs a caller's callback as a render command; neither init touches func, so a reused command
 * keeps its old callback until it is replaced.
 */
#include "renderer/CustomCommand.h"

namespace ge {

CustomCommand::CustomCommand() {
    _type = Type::CUSTOM_COMMAND;
}

CustomCommand::~CustomCommand() = default;

void CustomCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
}

void CustomCommand::init(float globalOrder, const Mat4& transform, uint32_t flags) {
    RenderCommand::init(globalOrder, transform, flags);
}

void CustomCommand::execute() {
    if (func) {
        func();
    }
}

}  // namespace ge
