#pragma once
// A character: a rig described as a fixed catalogue of 241 body parts (hips,
// spine, legs, fingers, rolls, props, floor contacts ...), each a link naming the
// node that plays it with its offsets and limits, plus some three hundred solver
// settings held in properties. Nothing here solves a character: the readers fill
// the links and settings, and the character keeps each linked node's
// character-link records in step, so a node's teardown clears exactly the links
// that hold it.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/objects/FbxCloneParticipants.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/rigging/FbxConstraint.h"
#include "vuvuvu/rigging/FbxControlSet.h"
#include "vuvuvu/scenegraph/FbxCharacterLinkOwner.h"
#include "vuvuvu/scenegraph/FbxTransformLimits.h"

namespace vuvuvu {

class FbxNode;
class FbxTextList;

// Link ids 0 to 240; 67 is the reference, in no group.
using FbxCharacterLinkId = int32_t;
constexpr int32_t kFbxCharacterLinkCount = 241;
constexpr FbxCharacterLinkId kFbxCharacterReferenceLink = 67;

// The groups of the node tables; the numbers are those the files name.
enum class FbxCharacterNodeGroup : int32_t {
    eBase = 0,
    eAuxiliary = 1,
    eSpine = 2,
    eRoll = 3,
    eSpecial = 4,
    eLeftHand = 5,
    eRightHand = 6,
    eProps = 7,
    eGameModeParent = 8,
    eNeck = 9,
    eLeftFoot = 10,
    eRightFoot = 11,
    eFloorContact = 12,
};
constexpr int32_t kFbxCharacterNodeGroupCount = 13;

// One entry of the node tables: the character version from which the part exists.
struct FbxCharacterNodeInfo {
    FbxCharacterLinkId id;
    const char* name;
    int32_t version;
};

// One body part of a character.
struct FbxCharacterLink {
    FbxNode* node = nullptr;  // not owned
    FbxCharString templateName;
    FbxVec4 translationOffset{0.0, 0.0, 0.0, 1.0};
    FbxVec4 rotationOffset{0.0, 0.0, 0.0, 1.0};
    FbxVec4 scaleOffset{1.0, 1.0, 1.0, 1.0};
    FbxVec4 parentRotationOffset{0.0, 0.0, 0.0, 1.0};
    bool hasRotationSpace = false;
    FbxTransformLimits rotationLimits;
    FbxVec4 preRotation{0.0, 0.0, 0.0, 1.0};
    FbxVec4 postRotation{0.0, 0.0, 0.0, 1.0};
    int32_t rotationOrder = 0;
    double axisLength = 1.0;
    // The character's "%sLink" property of this id.
    FbxPropertyRef linkProperty;
    // A reader writes into these when they are valid; nothing here sets them.
    FbxPropertyRef translationOffsetProperty;
    FbxPropertyRef rotationOffsetProperty;
    FbxPropertyRef scaleOffsetProperty;
    FbxPropertyRef parentRotationOffsetProperty;
    FbxPropertyRef nameProperty;

    FbxCharacterLink() = default;
    // Every field but the six property handles, which start invalid.
    FbxCharacterLink(const FbxCharacterLink& other) { Assign(other); }
    FbxCharacterLink& operator=(const FbxCharacterLink& other) { return Assign(other); }

    // Every field but the six property handles.
    FbxCharacterLink& Assign(const FbxCharacterLink& other);
    // The defaults above; the link property becomes invalid too.
    void Reset();
    // A node or a template name.
    bool IsSet() const { return node != nullptr || !templateName.IsEmpty(); }
};

// One row of the table that maps the parameter names of FBX 5 "PARAM" blocks to
// the character's properties. The unit kind (0 to 6) serves writers only.
struct FbxCharacterLegacyParameter {
    const char* legacyName;
    const char* valueName;  // null: a switch only
    const char* modeName;   // null: no switch
    int32_t component;      // x, y or z of a vector value
    int32_t unitKind;
};

// What drives the character (FbxCharacter::InputKind).
enum class FbxCharacterInput : int32_t {
    eCharacter = 1,
    eControlSet = 2,
    eNone = 4,
};

class FbxCharacter : public FbxConstraint, public FbxCharacterLinkOwner, public FbxCharacterLinkHolder {
public:
    static constexpr int32_t kVersion = 201650;
    // Versions below this hold the rolls in the old convention (100 - v).
    static constexpr int32_t kFirstCurrentVersion = 460;
    static constexpr int32_t kPropertyCount = 320;
    static constexpr int32_t kLegacyParameterCount = 243;

    // The rows of the settings the character reads itself.
    enum Setting : int32_t {
        eSourceObject = 0,
        eCharacter = 3,
        eControlSet = 4,
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxCharacter* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager; else a source of it.
    static FbxCharacter* CreateIn(FbxObject* container, const char* name);

    FbxCharacter(FbxObjectManager* manager, const char* name) : FbxConstraint(manager, name) {}
    ~FbxCharacter() override = default;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: settings and names, the other's set links without their
    // nodes.
    FbxObject& CopyFrom(const FbxObject& other) override;
    FbxObject* Duplicate(CloneType type, FbxObject* container, FbxCloneMap* cloneMap) const override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void TearDown(bool recursive) override;
    void ListTypeFlags(FbxTextList& flags) const override;
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override;

    // --- Node tables (no character needed) ---
    // Out of the tables: count 0, id -1, no name, version 0.
    static int32_t GroupNodeCount(FbxCharacterNodeGroup group);
    static FbxCharacterLinkId GroupNodeId(FbxCharacterNodeGroup group, int32_t index);
    static const char* GroupNodeName(FbxCharacterNodeGroup group, int32_t index);
    static int32_t GroupNodeVersion(FbxCharacterNodeGroup group, int32_t index);
    // The first entry of that name (exact), searching every group, or with
    // restrict only groups 0 up to the one passed in (every group for one past
    // the last); the outputs are written only on success.
    static bool FindNodeByName(const char* name, bool restrict, FbxCharacterNodeGroup& group, int32_t& index);
    // False, outputs untouched, for 67 and ids outside 0 to 240.
    static bool FindNodeGroupOfId(FbxCharacterLinkId id, FbxCharacterNodeGroup& group, int32_t& index);
    // "Reference" for 67; false for an id without an entry.
    static bool LinkNodeName(FbxCharacterLinkId id, const char*& name);

    // --- Legacy parameters ---
    // The first row whose legacy name equals the text exactly; outputs untouched
    // and false when none.
    static bool FindLegacyParameter(const char*& valueName, const char*& modeName, int32_t& unitKind,
                                    int32_t& component, const char* legacyName);
    // Null outside 0 to 242.
    static const FbxCharacterLegacyParameter* LegacyParameterAt(int32_t index);
    static int32_t LegacyParameterCount() { return kLegacyParameterCount; }

    // --- Links ---
    // Null outside 0 to 240.
    FbxCharacterLink* LinkRecordAt(FbxCharacterLinkId id);
    const FbxCharacterLink* LinkRecordAt(FbxCharacterLinkId id) const;
    // False for an id outside 0 to 240 or a link not set; else copies it into
    // the output when one is given.
    bool CopyLink(FbxCharacterLinkId id, FbxCharacterLink* out) const;
    // Copies the record into the link, moving the node-side record from the old
    // node to the new; with rewire, the new node becomes the link property's only
    // source. False only for an id outside 0 to 240.
    bool AssignLink(FbxCharacterLinkId id, const FbxCharacterLink& record, bool rewire);
    // The link of id 67's property (the rig's reference), which comes along first
    // when the character is cloned with a node it drives.
    FbxPropertyRef GetCharacterLinkProperty() const override;

    // --- Control set ---
    // Made with the character; null only once its teardown ran.
    FbxCharacterControlSet* GetControlSet() const { return mControlSet.get(); }

    // --- Input ---
    FbxObject* SourceObject() const;
    FbxCharacterInput InputKind() const;
    // Kind 1 takes a character, 2 a control-set plug; anything else does nothing.
    void ConnectInput(FbxCharacterInput kind, FbxObject* object);

    // --- Settings ---
    // Null outside 0 ..< kPropertyCount.
    FbxPropertyRef SettingAt(int32_t row) const;

    // --- Version ---
    int32_t Version() const { return mVersion; }
    // The readers store what the file says, then upgrade.
    void SetVersion(int32_t version) { mVersion = version; }
    bool IsLegacyVersion() const { return mVersion < kFirstCurrentVersion; }
    // Rolls of an old version flipped (values and curves, 100 - v); the version
    // becomes the current one.
    void UpgradeVersion();
    // Stores the version, then flips the rolls as UpgradeVersion does.
    void SetVersionFlipped(int32_t version);
    // Doubles become 100 - v, booleans their opposite, with their curves on
    // every layer of every stack of the character's scene.
    void FlipLegacyRollProperty(const FbxPropertyRef& property);

    // Empty names, every link reset with its node-side record removed, the
    // control set reset.
    void Reset();

    void DropLinkedNode(FbxCharacterLinkKind kind, int32_t id, int32_t subIndex, FbxNode& node) override;

protected:
    const FbxConstraintLayout& Layout() const override;

private:
    void DeclareSettings(bool firstInstance);
    void CopyControlSetFrom(const FbxCharacterControlSet& other);
    void DuplicateControlSetInto(FbxCharacter& clone, FbxObject* container, FbxCloneMap* cloneMap) const;

    int32_t mVersion = kVersion;
    FbxCharacterLink mLinks[kFbxCharacterLinkCount];
    FbxPropertyRef mSettings[kPropertyCount];
    FbxOwned<FbxCharacterControlSet> mControlSet;
};

}  // namespace vuvuvu
