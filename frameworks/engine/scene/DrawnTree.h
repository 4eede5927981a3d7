#pragma once
// The area a loaded node tree fills each frame, charged to its load
// (core/DrawnArea.h) once the tree is built. A node file can place tens of
// thousands of sprites, each scaled to cover the screen; what one costs
// depends on every scale above it, and readers set scales after they make a
// node, so the charge walks the finished tree, not the nodes as they are
// made. Every reader entry point that returns a tree asks here as its load
// ends (loadedTreeFits); the walk runs once, for the outermost load, since
// nested loads end inside it and their trees are part of its own.
#include "core/LoadBudget.h"

namespace ge {

class Node;

// Charges the visible drawers under `root` (its own scale included): each
// node that fills its content size (Node::fillsContentSize) at its content
// area times the scales from `root` down to it, a piece at most the screen.
// Children and protected children are walked; a hidden node hides its
// subtree. False once the load's drawn area is passed. A tree drawn under a
// node it is not a child of (a component's render node, added as its owner
// enters) names that node as `drawnUnder`: its scales and its ancestors'
// apply, and nothing is charged when one of them is hidden.
bool drawnTreeFits(const Node* root, const Node* drawnUnder = nullptr);

// Whether the load `scope` opened may hand back `root`: false when the load
// went past a limit; for the outermost scope, also once the tree's drawn
// area passes what is left (drawnTreeFits). Null passes, with a line naming
// the scope's file unless one since the scope opened said why it was refused
// (LoadBudget::Scope::failed).
bool loadedTreeFits(const LoadBudget::Scope& scope, const Node* root);

}  // namespace ge
