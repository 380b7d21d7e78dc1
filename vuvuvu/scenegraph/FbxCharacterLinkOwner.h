#pragma once
// What a node's teardown asks of the character that a character-link record
// names: let go of the node in the one place the record gives. The records say
// exactly where the node sits, so the teardown costs one call per record, never
// a pass over every link of the character.

#include <cstdint>

namespace vuvuvu {

class FbxNode;

// The place a character-link record names.
enum class FbxCharacterLinkKind : int32_t {
    eCharacterLink = 0,  // the character's own link, id 0 to 240
    eFkLink = 1,         // its control set's FK link, id 0 to 240
    eIkEffector = 2,     // its control set's IK effector, id 0 to 43
    eAuxEffector = 3,    // an auxiliary effector, id 0 to 43, sub-index 0 to 13
};

class FbxCharacterLinkOwner {
public:
    // The node is being torn down and has already dropped the record: clear the
    // place when it still holds that node.
    virtual void DropLinkedNode(FbxCharacterLinkKind kind, int32_t id, int32_t subIndex, FbxNode& node) = 0;

protected:
    ~FbxCharacterLinkOwner() = default;
};

}  // namespace vuvuvu
