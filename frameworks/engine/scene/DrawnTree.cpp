#include "scene/DrawnTree.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/Director.h"
#include "core/DrawnArea.h"
#include "scene/Node.h"
#include "scene/ProtectedNode.h"

namespace ge {

namespace {

double contentScaleSquared() {
    Director* director = Director::getInstance();
    const double factor = director ? double(director->getContentScaleFactor()) : 1.0;
    return factor > 0.0 ? factor * factor : 1.0;
}

}  // namespace

bool drawnTreeFits(const Node* root, const Node* drawnUnder) {
    if (!root || !LoadBudget::inLoad()) return true;
    double above = 1.0;
    for (const Node* node = drawnUnder; node; node = node->getParent()) {
        if (!node->isVisible()) return true;
        above *= std::fabs(double(node->getScaleX()) * double(node->getScaleY()));
    }
    const double pixelsPerPoint = contentScaleSquared();
    // A stack, not recursion: the walk's depth is the tree's (the tree is
    // bounded, Node::kMaxTreeDepth, but this keeps the walk off the stack).
    // Each node with the area scale of its parent, from the root; the tree
    // holds every node while it is walked.
    std::vector<std::pair<const Node*, double>> pending{{root, above}};
    while (!pending.empty()) {
        const auto [node, parentScale] = pending.back();
        pending.pop_back();
        if (!node->isVisible()) continue;
        const double scale = parentScale * std::fabs(double(node->getScaleX()) * double(node->getScaleY()));
        if (node->fillsContentSize()) {
            const Size& size = node->getContentSize();
            const double area = double(size.width) * double(size.height) * scale * pixelsPerPoint;
            // NaN or non-positive asks for nothing; infinite for the whole screen.
            if (!drawnAreaFits(1.0, std::fabs(area))) return false;
        }
        for (const Node* child : node->getChildren()) pending.push_back({child, scale});
        if (const auto* holder = dynamic_cast<const ProtectedNode*>(node))
            for (const Node* child : holder->getProtectedChildren()) pending.push_back({child, scale});
    }
    return true;
}

bool loadedTreeFits(const LoadBudget::Scope& scope, const Node* root) {
    if (scope.exceeded()) return false;
    if (!root) {
        // Every entry handing back a tree ends here: a load that gives none
        // says so, once, naming its file.
        scope.failed("refused: damaged, or not a file this reader reads");
        return true;
    }
    if (!scope.outermost()) return true;
    return drawnTreeFits(root);
}

}  // namespace ge
