#include "vuvuvu/base/containers/FbxRedBlackMap.h"

#include <limits>

namespace vuvuvu::detail {
namespace {

using Links = FbxRedBlackLinks;

// A missing child counts as black.
bool IsRed(const Links* node) {
    return node && node->IsRed();
}
void MakeBlack(Links* node) {
    node->flags = (node->flags & ~2u) | 1u;
}
void MakeRed(Links* node) {
    node->flags &= ~3u;
}

void ReplaceInParent(Links*& root, Links* old, Links* replacement) {
    Links* parent = old->parent;
    if (!parent) {
        root = replacement;
    } else if (parent->left == old) {
        parent->left = replacement;
    } else {
        parent->right = replacement;
    }
    if (replacement) replacement->parent = parent;
}

// Each repair has a mirror image; `right` picks the side, so one body serves both.
Links*& Child(Links* node, bool right) {
    return right ? node->right : node->left;
}

// Lifts the child on the given side into the node's place.
void Rotate(Links*& root, Links* node, bool pivotOnRight) {
    Links* pivot = Child(node, pivotOnRight);
    Links* inner = Child(pivot, !pivotOnRight);
    Child(node, pivotOnRight) = inner;
    if (inner) inner->parent = node;
    ReplaceInParent(root, node, pivot);
    Child(pivot, !pivotOnRight) = node;
    node->parent = pivot;
}

// The child may be null, so its parent is passed explicitly.
void RebalanceAfterErase(Links*& root, Links* parent, Links* child) {
    while (parent && !IsRed(child)) {
        const bool childOnRight = child != parent->left;
        Links* sibling = Child(parent, !childOnRight);
        if (IsRed(sibling)) {
            MakeBlack(sibling);
            MakeRed(parent);
            Rotate(root, parent, !childOnRight);
            sibling = Child(parent, !childOnRight);
        }
        if (!IsRed(sibling->left) && !IsRed(sibling->right)) {
            MakeRed(sibling);
            child = parent;
            parent = child->parent;
            continue;
        }
        if (!IsRed(Child(sibling, !childOnRight))) {
            MakeBlack(Child(sibling, childOnRight));
            MakeRed(sibling);
            Rotate(root, sibling, childOnRight);
            sibling = Child(parent, !childOnRight);
        }
        sibling->flags = (sibling->flags & ~3u) | (parent->flags & 3u);
        MakeBlack(parent);
        MakeBlack(Child(sibling, !childOnRight));
        Rotate(root, parent, !childOnRight);
        child = root;
        break;
    }
    // A red node reached by moving up absorbs the missing black.
    if (child) MakeBlack(child);
    if (root) MakeBlack(root);
}

}  // namespace

void RebalanceAfterInsert(Links*& root, Links* node) {
    // A red parent is never the root, so the grandparent exists.
    while (node->parent && IsRed(node->parent)) {
        Links* parent = node->parent;
        Links* grandparent = parent->parent;
        const bool parentOnRight = parent == grandparent->right;
        Links* uncle = Child(grandparent, !parentOnRight);
        if (IsRed(uncle)) {
            MakeBlack(parent);
            MakeBlack(uncle);
            MakeRed(grandparent);
            node = grandparent;
            continue;
        }
        if (node == Child(parent, !parentOnRight)) {
            Rotate(root, parent, !parentOnRight);
            node = parent;
            parent = node->parent;
        }
        MakeBlack(parent);
        MakeRed(grandparent);
        Rotate(root, grandparent, parentOnRight);
        break;
    }
    MakeBlack(root);
}

void Unlink(Links*& root, Links* node) {
    Links* child;
    Links* parent;
    bool removedBlack;
    if (!node->left || !node->right) {
        child = node->left ? node->left : node->right;
        parent = node->parent;
        removedBlack = !node->IsRed();
        ReplaceInParent(root, node, child);
    } else {
        // The successor has no left child: it leaves its own place first, then
        // takes the removed node's place and colour.
        Links* successor = Leftmost(node->right);
        removedBlack = !successor->IsRed();
        child = successor->right;
        if (successor->parent == node) {
            parent = successor;
        } else {
            parent = successor->parent;
            ReplaceInParent(root, successor, child);
            successor->right = node->right;
            successor->right->parent = successor;
        }
        ReplaceInParent(root, node, successor);
        successor->left = node->left;
        successor->left->parent = successor;
        successor->flags = (successor->flags & ~3u) | (node->flags & 3u);
    }
    if (removedBlack) RebalanceAfterErase(root, parent, child);
    node->parent = nullptr;
    node->left = nullptr;
    node->right = nullptr;
}

namespace {

Links* Outermost(Links* node, bool right) {
    if (!node) return nullptr;
    while (Child(node, right)) node = Child(node, right);
    return node;
}

// The next node in key order (forward) or the previous one.
Links* Neighbour(Links* node, bool forward) {
    if (Child(node, forward)) return Outermost(Child(node, forward), !forward);
    Links* parent = node->parent;
    while (parent && node == Child(parent, forward)) {
        node = parent;
        parent = parent->parent;
    }
    return parent;
}

}  // namespace

Links* Leftmost(Links* node) {
    return Outermost(node, false);
}
Links* Rightmost(Links* node) {
    return Outermost(node, true);
}
Links* Successor(Links* node) {
    return Neighbour(node, true);
}
Links* Predecessor(Links* node) {
    return Neighbour(node, false);
}

void CheckRoomForOneMore(int32_t count) {
    if (count == std::numeric_limits<int32_t>::max()) throw std::bad_alloc();
}

}  // namespace vuvuvu::detail
