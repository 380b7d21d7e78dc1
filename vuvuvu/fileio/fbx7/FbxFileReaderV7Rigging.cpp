// Characters, character poses, bind and rest poses, constraints and control-set plugs
// of FBX 7 files. The link blocks, pose entries and parent-constraint offsets have the
// form FBX 6 gave them and are read by the reads the legacy readers share
// (FbxRiggingRecordReads.h); a character pose of a file before 7.3 carries an embedded
// document read through the pose-scene import the legacy readers use.

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Objects.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/internal/FbxPoseSceneImport.h"
#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"
#include "vuvuvu/fileio/records/internal/FbxPropertyFlags.h"
#include "vuvuvu/fileio/records/internal/FbxReaderV7Records.h"
#include "vuvuvu/fileio/records/internal/FbxRiggingRecordReads.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/FbxCharacterPose.h"
#include "vuvuvu/rigging/FbxConstraint.h"
#include "vuvuvu/rigging/FbxControlSetPlug.h"
#include "vuvuvu/rigging/FbxPose.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// Files from this version on write a character pose's nodes and character in place
// of an embedded document.
constexpr int32_t kFirstInlinePoseSceneVersion = 7300;
// A pose node whose "Parent" text equals this goes under the pose scene's root node; other texts
// are looked up among the nodes read so far.
constexpr char kPoseRootParent[] = "RootNode";

// The flag bits a pose node's "P" record sets or clears; the lock and mute groups of
// full property records are not among them.
constexpr uint32_t kPoseNodeFlagBits[] = {0x2, 0x10, 0x4, 0x20};

// The field file in embedded-scene mode while a nested document is read from it.
class RigEmbeddedSceneMode {
public:
    // The mode found is kept before it is switched on, so a guard made while the mode is already
    // on leaves it on when it ends.
    explicit RigEmbeddedSceneMode(FbxFieldFile& file) : mFile(file), mWas(file.IsEmbeddedSceneMode()) {
        mFile.SetEmbeddedSceneMode(true);
    }
    ~RigEmbeddedSceneMode() { mFile.SetEmbeddedSceneMode(mWas); }
    // A copy would put the mode back a second time, at the end of its own scope.
    RigEmbeddedSceneMode(const RigEmbeddedSceneMode&) = delete;
    RigEmbeddedSceneMode& operator=(const RigEmbeddedSceneMode&) = delete;

private:
    FbxFieldFile& mFile;
    const bool mWas;
};

// An object without the property is left as it is. The value is passed by address, so the variable
// has to be a bool to match the value type named in the call.
void SetRigSwitch(const FbxObject& object, const char* property, bool on) {
    const FbxPropertyRef found = object.RootProperty().FindChildByName(property, FbxNameMatch::eExact);
    if (found.IsValid()) found.SetValueTyped(&on, FbxValueType::Bool, false);
}

}  // namespace

// ---------------------------------------------------------------- characters

bool FbxFileReaderV7::ReadCharacter(FbxCharacter& character) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    // The fields come from whichever block is open: the character's own record, or the "PoseScene"
    // block when ReadCharacterPose calls this.
    character.SetVersion(ReadStoredIntField(file, "Version", 0));
    ReadObjectProperties(character);
    // These two fields are applied after the property block and so have the last word: a stored 0
    // turns off a switch the block turned on.
    SetRigSwitch(character, "LockXForm", ReadStoredIntField(file, "LOCK_XFORM", 0) != 0);
    SetRigSwitch(character, "LockPick", ReadStoredIntField(file, "LOCK_PICK", 0) != 0);
    FbxReadCharacterLinkBlocks(file, FbxCharacterLinkSearch::eEveryGroup,
                               [&](FbxCharacterLinkId id) { ReadCharacterLinkProperties(character, id); });
    return true;
}

// Reads from the file's current position, so it has to run while the link's block is open. An id
// for which the character has no link record is passed over.
void FbxFileReaderV7::ReadCharacterLinkProperties(FbxCharacter& character, int32_t id) {
    if (FbxCharacterLink* link = character.LinkRecordAt(id))
        FbxReadCharacterLinkFields(*mPrivate->fieldFile, *link);
}

// ---------------------------------------------------------------- character poses

bool FbxFileReaderV7::ReadCharacterPose(FbxCharacterPose& pose) {
    // The result decides the pose's fate: on false, FbxV7ReadCharacterPoseRecord destroys it. That
    // happens when "PoseScene" is missing, when the pose has no scene, when the block can't be
    // entered or when the embedded import fails.
    FbxFieldFile& file = *mPrivate->fieldFile;
    ReadObjectProperties(pose);
    if (!file.OpenReadField("PoseScene")) return false;
    bool read = false;
    FbxScene* scene = pose.PoseScene();
    if (scene && file.EnterReadBlock()) {
        // The comparison is unsigned: 7200 takes the embedded document and 7300 the inline nodes,
        // while a negative version becomes a very large number and also counts as inline.
        if (static_cast<uint32_t>(file.FileVersion()) >= uint32_t(kFirstInlinePoseSceneVersion)) {
            // The parent of a pose node is the last node of its name read before it.
            FbxHandlerUnorderedMap<FbxHandlerString, FbxNode*, FbxHandlerStringHash> lastOfName;
            const int32_t count = ReadStoredIntField(file, "NbPoseNodes", 0);
            // The records there, not the count, end the walk.
            for (int32_t i = 0; i < count && file.OpenReadField("PoseNode"); ++i) {
                if (file.EnterReadBlock()) {
                    // Both names are held in strings of their own, because they are still needed
                    // after the "P" records have been read.
                    const FbxHandlerString name(file.ReadStringField("Node", ""));
                    const FbxHandlerString parentName(file.ReadStringField("Parent", ""));
                    if (FbxNode* node = FbxNode::CreateInContainer(scene, name.c_str())) {
                        // The second argument is the position of the "P" record in the block, so
                        // translation, rotation and scaling have to be stored in this order.
                        ReadPoseNodeProperty(node->LclTranslation, 0);
                        ReadPoseNodeProperty(node->LclRotation, 1);
                        ReadPoseNodeProperty(node->LclScaling, 2);
                        FbxNode* parent = nullptr;
                        // The root's name is tested first, so a pose node that is itself called
                        // "RootNode" can't be picked as a parent.
                        if (parentName == kPoseRootParent) {
                            parent = scene->GetRootNode();
                        } else if (const auto found = lastOfName.find(parentName);
                                   found != lastOfName.end()) {
                            parent = found->second;
                        }
                        // With A under "RootNode" and then B under A, B becomes A's child. Were B
                        // stored before A, the lookup would find nothing and B would not be
                        // attached here.
                        if (parent) parent->AddChild(node);
                        // Entered after the parent lookup, so a node that names itself as parent
                        // can't become its own child. A repeated name replaces the earlier node
                        // for the records that follow.
                        lastOfName[name] = node;
                    }
                    file.LeaveReadBlock();
                }
                file.CloseReadField();
            }
            // The character's fields lie beside the "PoseNode" records, so they are read before
            // the "PoseScene" block is left.
            if (FbxCharacter* character = pose.PoseCharacter()) ReadCharacter(*character);
            read = true;
        } else {
            // The guard ends with this branch, so the former mode is back before the block is left
            // and the field closed.
            const RigEmbeddedSceneMode embedded(file);
            read = FbxImportPoseScene(*mPrivate->manager, GetIOSettings(), file, *scene, false);
        }
        file.LeaveReadBlock();
    }
    file.CloseReadField();
    return read;
}

void FbxFileReaderV7::ReadPoseNodeProperty(const FbxPropertyRef& property, int32_t n) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    // A missing record leaves both the flags and the value of the property untouched.
    if (!file.OpenReadFieldAt("P", n)) return;
    // Values are read in sequence, so the three leading texts have to be consumed to reach the
    // flags, the fourth.
    file.ReadStringView();  // the name: the record's place says which property it is
    file.ReadStringView();
    file.ReadStringView();
    const FbxPropertyFlagWord flags = ParsePropertyFlags(file.ReadStringView());
    if (property.IsValid()) {
        // Flag bits 0x12, for example, turn on 0x2 and 0x10 and turn off 0x4 and 0x20; other bits
        // of the record are ignored.
        for (const uint32_t bit : kPoseNodeFlagBits) {
            if (property.TestFlag(bit) != ((flags.bits & bit) != 0))
                property.SetFlag(bit, (flags.bits & bit) != 0);
        }
        // A record short of its three numbers leaves the value as it was.
        if (property.GetValueType() == FbxValueType::Vector && file.RemainingValueCount() >= 3) {
            double value[3];
            for (double& component : value) component = ReadStoredNumber(file);
            property.SetValueTyped(value, FbxValueType::Vector, false);
        }
    }
    file.CloseReadField();
}

// ---------------------------------------------------------------- poses

bool FbxFileReaderV7::ReadPose(FbxPose& pose, bool bindPose) {
    ReadObjectProperties(pose);
    // Gives null for an entry without a "Node" field, for the id -1, and for an id that leads to
    // no object or to one that is not a node.
    const auto nodeOfEntry = [this](FbxFieldFile& file) -> FbxNode* {
        if (!file.OpenReadField("Node")) return nullptr;
        const int64_t id = ReadStoredInteger(file);
        file.CloseReadField();
        return id == -1 ? nullptr : dynamic_cast<FbxNode*>(FindObjectById(id));
    };
    FbxReadPoseNodes(*mPrivate->fieldFile, pose, bindPose, nodeOfEntry, ReadMatrixField);
    return true;
}

// ---------------------------------------------------------------- constraints

bool FbxFileReaderV7::ReadConstraint(FbxConstraint& constraint) {
    // Tested before anything is read. The false makes ReadConstraintRecord's caller path destroy
    // the new constraint instead of keeping it.
    if (!mPrivate->options[eConstraint]) return false;
    ReadObjectProperties(constraint);
    FbxReadParentConstraintOffsets(*mPrivate->fieldFile, constraint, FbxOffsetNameMatch::eEndsWith);
    return true;
}

// ---------------------------------------------------------------- dispatch rows

void FbxV7ReadCharacterPoseRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    // The scene hands out an index, and the pose is removed through that same index if it can't be
    // read.
    const int32_t index = record.scene->CreateCharacterPose(record.name.Text());
    if (index < 0) return;
    auto* pose = dynamic_cast<FbxCharacterPose*>(record.scene->GetCharacterPose(index));
    if (!pose || !context.reader.ReadCharacterPose(*pose)) {
        record.scene->DestroyCharacterPose(index);
        return;
    }
    // Registered after a successful read, so the id can't lead to a pose that was destroyed above.
    context.reader.RegisterObjectId(record.id, pose);
}

namespace {

// The pose is created with the manager alone; FbxV7Keep then receives it together with the
// document and the id. The bind or rest kind is set before the entries are read.
void ReadPoseRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record, bool bindPose) {
    FbxPose* pose = FbxPose::Create(&context.reader.GetManager(), record.name.Text());
    if (!pose) return;
    pose->SetIsBindPose(bindPose);
    if (!context.reader.ReadPose(*pose, bindPose)) {
        FbxObject::Destroy(pose);
        return;
    }
    FbxV7Keep(context, record.document, record.id, pose);
}

}  // namespace

void FbxV7ReadBindPoseRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadPoseRecord(context, record, true);
}

void FbxV7ReadRestPoseRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    ReadPoseRecord(context, record, false);
}

void FbxV7ReadCharacterRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    // Created directly in the document, so registering the id is the one step left after the read.
    FbxCharacter* character = FbxCharacter::CreateIn(record.document, record.name.Text());
    if (!character) return;
    context.reader.ReadCharacter(*character);
    context.reader.RegisterObjectId(record.id, character);
}

void FbxV7ReadConstraintRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    FbxObjectManager& manager = context.reader.GetManager();
    const FbxClassHandle kindClass =
        manager.FindClassByTypeAndSubtype(record.type.Text(), record.subtype.Text());
    // The handle is tested before its ancestry. A type and subtype with no class, or with one that
    // is not a constraint, goes to the generic read with a class resolved from the same two texts.
    if (!kindClass || !kindClass.Inherits(FbxConstraint::ClassId)) {
        FbxV7ReadGeneric(context, record.document,
                         ResolveReadClass<FbxConstraint>(record.type, record.subtype, manager), record.name,
                         record.id, record.referenced);
        return;
    }
    // The static cast relies on the ancestry test above, which lets through classes derived from
    // FbxConstraint and no others.
    auto* constraint =
        static_cast<FbxConstraint*>(manager.CreateObjectOfClass(kindClass, record.name.Text()));
    if (!constraint) return;
    if (!context.reader.ReadConstraint(*constraint)) {
        FbxObject::Destroy(constraint);
        return;
    }
    FbxV7Keep(context, record.document, record.id, constraint);
}

// Like a character, the plug is created in the document, and its id is registered once its
// properties have been read.
void FbxV7ReadControlSetPlugRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    FbxControlSetPlug* plug = FbxControlSetPlug::CreateIn(record.document, record.name.Text());
    if (!plug) return;
    context.file.ReadIntField("Version", 100);
    context.reader.ReadObjectProperties(*plug);
    context.reader.RegisterObjectId(record.id, plug);
}

}  // namespace vuvuvu
