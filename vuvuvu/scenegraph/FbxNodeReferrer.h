#pragma once
// An object that keeps node pointers of its own beside the connections (a pose's
// entries). It links itself to each node it holds, so the
// node's teardown visits only the objects that really refer to it, however many
// others the scene has.

namespace vuvuvu {

class FbxNode;

class FbxNodeReferrer {
public:
    // The node is being torn down: forget every reference to it. The node has
    // already unlinked this referrer.
    virtual void DropNode(FbxNode& node) = 0;

protected:
    ~FbxNodeReferrer() = default;
};

}  // namespace vuvuvu
