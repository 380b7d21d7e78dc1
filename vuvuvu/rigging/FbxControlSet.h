#pragma once
// The control set a character owns: the rig that drives it, as one FK link per body
// part (the character's link ids), 44 IK effectors and 14 auxiliary effectors under
// each, every one naming the node that plays it, plus four settings. Each place that
// holds a node records itself on that node (kinds 1 to 3 of the node's
// character-link records, the character as owner), so a node's teardown clears
// exactly the places that hold it. A control-set plug (FbxControlSetPlug) carries the
// same content as connections; FromPlug and ToPlug move it across.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/scenegraph/FbxCharacterLinkOwner.h"

namespace vuvuvu {

class FbxControlSetPlug;
class FbxNode;
class FbxObject;

// An FK link: the node that plays the part, or only the name of a template part.
struct FbxNamedObjectRef {
    FbxNode* node = nullptr;  // not owned
    FbxCharString templateName;
};

// An IK effector; the switches of a reset one are these defaults.
struct FbxCharacterEffector {
    FbxNode* node = nullptr;  // not owned
    bool show = true;
    bool translationActive = false;
    bool rotationActive = false;
    bool candidateTranslationActive = false;
    bool candidateRotationActive = false;
};

// The items of a plug's "ControlSetType".
enum class FbxControlSetType : int32_t { eNode = 0, eFkIk = 1, eIkOnly = 2 };

class FbxCharacterControlSet {
public:
    static constexpr int32_t kFkLinkCount = 241;
    static constexpr int32_t kEffectorCount = 44;
    // Auxiliary effectors are numbered 1 to 14 under each effector.
    static constexpr int32_t kAuxEffectorCount = 14;

    // The character is the owner of the node-side records.
    explicit FbxCharacterControlSet(FbxObject& character);
    // Reset first: no node keeps a record of this set.
    ~FbxCharacterControlSet();
    FbxCharacterControlSet(const FbxCharacterControlSet&) = delete;
    FbxCharacterControlSet& operator=(const FbxCharacterControlSet&) = delete;

    FbxObject& GetCharacter() const { return mCharacter; }

    // --- Settings ---
    FbxControlSetType ControlSetType() const { return mType; }
    void SetControlSetType(FbxControlSetType type) { mType = type; }
    bool UseAxis() const { return mUseAxis; }
    void SetUseAxis(bool on) { mUseAxis = on; }
    bool LockTransform() const { return mLockTransform; }
    void SetLockTransform(bool on) { mLockTransform = on; }
    bool LockPick() const { return mLockPick; }
    void SetLockPick(bool on) { mLockPick = on; }

    // --- Places; an id out of its range answers false and changes nothing ---
    // False when the link has neither node nor name; else copied out when asked.
    bool CopyFkLink(int32_t id, FbxNamedObjectRef* out) const;
    // A link with neither node nor name resets the entry.
    bool AssignFkLink(int32_t id, const FbxNamedObjectRef& link);
    // False when the effector has no node.
    bool CopyEffector(int32_t id, FbxCharacterEffector* out) const;
    // The effector as it stands, with or without node; null outside 0 to 43.
    const FbxCharacterEffector* EffectorAt(int32_t id) const;
    // Without a node the effector is reset: every activity switch off, shown.
    bool AssignEffector(int32_t id, const FbxCharacterEffector& effector);
    // Sub-index 1 to 14; false for an empty slot.
    bool AuxEffectorNode(int32_t id, FbxNode*& node, int32_t subIndex) const;
    // A null node empties the slot.
    bool AssignAuxEffector(int32_t id, FbxNode* node, int32_t subIndex);

    // "HipsEffector" ... ; null outside 0 to 43.
    static const char* EffectorName(int32_t id);
    // Exact, case-sensitive; -1 when no effector has the name.
    static int32_t EffectorIdOfName(const char* name);

    // Type "Node", both locks off (use axis stays); every node let go (an FK link
    // keeps its template name), the effectors' switches back to their defaults.
    void Reset();
    // Reset, then the plug's type, use axis, FK links and effectors.
    void FromPlug(const FbxControlSetPlug& plug);
    // The plug's settings and sources made to say what this set holds.
    void ToPlug(FbxControlSetPlug& plug) const;

    // A node the character's records name is being torn down: the place forgets it.
    void DropLinkedNode(FbxCharacterLinkKind kind, int32_t id, int32_t subIndex, FbxNode& node);

private:
    void Record(FbxNode* node, FbxCharacterLinkKind kind, int32_t id, int32_t subIndex);
    void Unrecord(FbxNode* node, FbxCharacterLinkKind kind, int32_t id, int32_t subIndex);
    void SetDefaultSwitches();

    FbxObject& mCharacter;
    FbxControlSetType mType = FbxControlSetType::eNode;
    bool mUseAxis = true;
    bool mLockTransform = false;
    bool mLockPick = false;
    FbxNamedObjectRef mFkLinks[kFkLinkCount];
    FbxCharacterEffector mEffectors[kEffectorCount];
    FbxNode* mAuxEffectors[kEffectorCount][kAuxEffectorCount] = {};
};

}  // namespace vuvuvu
