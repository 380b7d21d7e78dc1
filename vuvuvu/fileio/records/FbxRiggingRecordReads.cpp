/*
 * Reads character links, pose entries and parent constraint offsets from a field file, and
 * finishes characters and constraints once a scene has been read. For characters, named blocks
 * lead to link records, and each link is handed to the caller's function while its block is open.
 * Fields and blocks are entered and left in strict pairs, since later lookups depend on the
 * position in the file. The passes over the scene gather their targets first and change them
 * afterwards.
 */
#include "vuvuvu/fileio/records/internal/FbxRiggingRecordReads.h"

#include <cstring>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/records/internal/FbxReaderV7Records.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/rigging/FbxConstraint.h"
#include "vuvuvu/rigging/FbxPose.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
// The walk over the group blocks follows this order. The size is written out, so removing a row
// without lowering it would leave a last entry with a null name.
const FbxCharacterGroupBlock kFbxCharacterGroupBlocks[11] = {
    {"BASE", FbxCharacterNodeGroup::eBase},         {"AUXILIARY", FbxCharacterNodeGroup::eAuxiliary},
    {"SPINE", FbxCharacterNodeGroup::eSpine},       {"NECK", FbxCharacterNodeGroup::eNeck},
    {"ROLL", FbxCharacterNodeGroup::eRoll},         {"SPECIAL", FbxCharacterNodeGroup::eSpecial},
    {"LEFTHAND", FbxCharacterNodeGroup::eLeftHand}, {"RIGHTHAND", FbxCharacterNodeGroup::eRightHand},
    {"LEFTFOOT", FbxCharacterNodeGroup::eLeftFoot}, {"RIGHTFOOT", FbxCharacterNodeGroup::eRightFoot},
    {"PROPS", FbxCharacterNodeGroup::eProps},
};

namespace {

// Blocks that hold one link each, looked up before the group blocks.
struct RigSingleLinkBlock {
    const char* name;
    FbxCharacterLinkId id;
};
constexpr RigSingleLinkBlock kRigSingleLinkBlocks[] = {
    {"REFERENCE", kFbxCharacterReferenceLink},
    {"LEFT_FLOOR", 68},
    {"RIGHT_FLOOR", 69},
    {"LEFT_HANDFLOOR", 96},
    {"RIGHT_HANDFLOOR", 97},
};

// A null name becomes empty text, so callers can build a string from the result without testing
// it.
const char* RigNameWithoutPrefix(const char* name) {
    return name ? RemoveNameSpacePrefix(name) : "";
}

// Each axis is a field of its own: the prefix "TOFFSET" reads TOFFSETX, TOFFSETY and TOFFSETZ. The
// fallback applies per axis, so one missing field does not discard the other two.
FbxVec4 ReadRigOffsetVector(FbxFieldFile& file, const char* prefix, double fallback) {
    static constexpr const char* kAxes[] = {"X", "Y", "Z"};
    double values[3];
    for (int32_t axis = 0; axis < 3; ++axis) {
        FbxCharString name(prefix);
        name.AppendText(kAxes[axis]);
        values[axis] = ReadStoredNumberField(file, name.Text(), fallback);
    }
    return FbxVec4(values[0], values[1], values[2], 1.0);
}

// Three numbers of the open record by the types they were stored with: a tool that
// writes an integer where a double is due must not read as 0 (or, for a switch, a
// double's low bytes).
void ReadRigNumbers(FbxFieldFile& file, double (&out)[3]) {
    for (double& value : out) value = ReadStoredNumber(file);
}

// A link may lack the property for an offset. The value is then kept only in the link's own
// member.
void StoreRigOffset(const FbxPropertyRef& property, const FbxVec4& value) {
    if (property.IsValid()) property.SetValueTyped(&value, FbxValueType::Vector4, false);
}

// ---- the parent constraint's offsets

constexpr char kRotationOffsetSuffix[] = ".Offset R";
constexpr char kTranslationOffsetSuffix[] = ".Offset T";
// The terminator is not counted, which leaves 9 characters. Both the search for the suffix and its
// replacement use this length.
constexpr size_t kOffsetSuffixLength = sizeof(kRotationOffsetSuffix) - 1;
// Parent constraints of this version keep a source's offsets in "Offset".
constexpr int32_t kOffsetFieldVersion = 101;

// Where the suffix stands in the name, or null.
const char* FindOffsetSuffix(const char* name, FbxOffsetNameMatch match) {
    // This mode accepts text after the suffix, as in "Cube.Offset R1", and takes the first place
    // where it occurs. The other mode accepts the suffix only at the very end of the name.
    if (match == FbxOffsetNameMatch::eContains) return std::strstr(name, kRotationOffsetSuffix);
    const size_t length = std::strlen(name);
    if (length < kOffsetSuffixLength) return nullptr;
    const char* tail = name + length - kOffsetSuffixLength;
    return std::strcmp(tail, kRotationOffsetSuffix) == 0 ? tail : nullptr;
}

// The first property, depth first, that names a rotation offset.
FbxPropertyRef FindRotationOffset(const FbxConstraint& constraint, FbxOffsetNameMatch match) {
    const FbxPropertyRef root = constraint.RootProperty();
    for (FbxPropertyRef property = root.GetFirstDescendant(); property.IsValid();
         property = root.GetNextDescendant(property)) {
        if (FindOffsetSuffix(property.GetNameText(), match)) return property;
    }
    return {};
}

// The rotation offset's name with the translation suffix in place of its own.
FbxCharString TranslationOffsetName(const char* rotationName, FbxOffsetNameMatch match) {
    // The name must already have matched under the same mode, or suffix would be null here.
    // "Cube.Offset R1" is put together from "Cube", ".Offset T" and "1", giving "Cube.Offset T1".
    const char* suffix = FindOffsetSuffix(rotationName, match);
    FbxCharString name;
    name.AppendBuffer(int32_t(suffix - rotationName), rotationName);
    name.AppendText(kTranslationOffsetSuffix);
    name.AppendText(suffix + kOffsetSuffixLength);
    return name;
}

// Six numbers of the open record, stored one by one or as one array; 0 where absent.
void ReadOffsetNumbers(FbxFieldFile& file, double (&out)[6]) {
    if (file.ArrayValueCount() > 0) {
        ReadDoubleArrayPrefix(file, out, 6);
        return;
    }
    // Counted once before the loop, because i also counts from the first unread value. With 4
    // values left, the last two numbers become 0.
    const int32_t stored = file.RemainingValueCount();
    for (int32_t i = 0; i < 6; ++i) out[i] = i < stored ? ReadStoredNumber(file) : 0.0;
}

void ReadOffsetRecord(FbxFieldFile& file, const FbxConstraint& constraint, FbxOffsetNameMatch match) {
    const FbxPropertyRef rotation = FindRotationOffset(constraint, match);
    // The property is tested first, so the field is opened only when there is somewhere to store
    // its numbers, and this return never leaves it open.
    if (!rotation.IsValid() || !file.OpenReadField("Offset")) return;
    double offsets[6] = {};
    ReadOffsetNumbers(file, offsets);
    // The tag must agree with the memory behind it: Vector takes the first three doubles of the
    // array, while Vector4 needs a four-component value, here with 0 as the last.
    if (match == FbxOffsetNameMatch::eEndsWith) {
        rotation.SetValueTyped(offsets, FbxValueType::Vector, false);
    } else {
        const FbxVec4 rotationOffset(offsets[0], offsets[1], offsets[2], 0.0);
        rotation.SetValueTyped(&rotationOffset, FbxValueType::Vector4, false);
    }
    const FbxCharString translationName = TranslationOffsetName(rotation.GetNameText(), match);
    // A missing property takes nothing.
    const FbxPropertyRef translation =
        constraint.RootProperty().FindChildByName(translationName.Text(), FbxNameMatch::eExact);
    // The second half of the six numbers is the translation. It is stored as Vector4 in both
    // modes, unlike the rotation.
    const FbxVec4 translationOffset(offsets[3], offsets[4], offsets[5], 0.0);
    if (translation.IsValid()) translation.SetValueTyped(&translationOffset, FbxValueType::Vector4, false);
    file.CloseReadField();
}

// ---- the constrained-object links

// The constraint's properties that name the object it constrains.
void CollectConstrainedLinks(const FbxConstraint& constraint, FbxDynArray<FbxPropertyRef>& links) {
    static constexpr struct {
        FbxConstraintKind kind;
        const char* names[2];
    } kLinks[] = {
        {FbxConstraintKind::ePosition, {"Constrained Object", nullptr}},
        {FbxConstraintKind::eRotation, {"Constrained Object", nullptr}},
        {FbxConstraintKind::eScale, {"Constrained Object", nullptr}},
        {FbxConstraintKind::eParent, {"Constrained object (Child)", nullptr}},
        {FbxConstraintKind::eSingleChainIK, {"First Joint", "End Joint"}},
        {FbxConstraintKind::eAim, {"Constrained Object", nullptr}},
    };
    const FbxConstraintKind kind = constraint.ConstraintKind();
    for (const auto& row : kLinks) {
        if (row.kind != kind) continue;
        for (const char* name : row.names) {
            if (!name) continue;
            const FbxPropertyRef property =
                constraint.RootProperty().FindChildByName(name, FbxNameMatch::eExact);
            if (property.IsValid()) links.Append(property);
        }
    }
}

// The first destination object becomes the property's only source. A property
// without destination keeps its sources: there is nothing to turn round.
void TurnLinkRound(const FbxPropertyRef& property) {
    FbxObject* constrained = property.GetDestinationAt(0);
    if (!constrained) return;
    property.DisconnectDestinationObject(constrained);
    // The owner is asked before the sources change and told after the new one is in place. If it
    // declines, the existing sources stay connected.
    if (!property.NotifyOwnerBeforeSet()) return;
    // The old sources must go before the new one is connected, or the object would not end up as
    // the only source.
    property.DisconnectAllSourceObjects();
    if (!property.ConnectSourceObject(constrained, 0)) return;
    property.SetValueSource(FbxPropertyLocalMode::eMakeLocal);
    property.NotifyOwnerValueSet();
}

}  // namespace

// ---------------------------------------------------------------- characters

bool FbxReadInNamedBlock(FbxFieldFile& file, const char* name, FbxFunctionRef<void()> read) {
    if (!file.OpenReadField(name)) return false;
    if (file.EnterReadBlock()) {
        read();
        file.LeaveReadBlock();
    }
    file.CloseReadField();
    return true;
}

void FbxReadCharacterLinkLimits(FbxFieldFile& file, FbxCharacterLink& link) {
    // Without this field the link is only marked as having no rotation space. Its rotations and
    // limits keep their earlier values.
    if (!file.OpenReadField("ROTATIONSPACE")) {
        link.hasRotationSpace = false;
        return;
    }
    link.hasRotationSpace = true;
    if (file.EnterReadBlock()) {
        double vector[3];
        // A missing PRE or POST keeps the rotation the link already has, whereas AXISLEN and ORDER
        // below fall back to 0.
        if (file.OpenReadField("PRE")) {
            ReadRigNumbers(file, vector);
            link.preRotation = FbxVec4(vector[0], vector[1], vector[2], 1.0);
            file.CloseReadField();
        }
        if (file.OpenReadField("POST")) {
            ReadRigNumbers(file, vector);
            link.postRotation = FbxVec4(vector[0], vector[1], vector[2], 1.0);
            file.CloseReadField();
        }
        link.axisLength = ReadStoredNumberField(file, "AXISLEN", 0.0);
        link.rotationOrder = ReadStoredIntField(file, "ORDER", 0);
        FbxTransformLimits& limits = link.rotationLimits;
        // The switches are stored as integers, one field per axis, and any value other than 0
        // turns the limit on.
        limits.SetMinActive(ReadStoredIntField(file, "XMINENABLE", 0) != 0,
                            ReadStoredIntField(file, "YMINENABLE", 0) != 0,
                            ReadStoredIntField(file, "ZMINENABLE", 0) != 0);
        limits.SetMaxActive(ReadStoredIntField(file, "XMAXENABLE", 0) != 0,
                            ReadStoredIntField(file, "YMAXENABLE", 0) != 0,
                            ReadStoredIntField(file, "ZMAXENABLE", 0) != 0);
        double work[3] = {0.0, 0.0, 0.0};
        if (file.OpenReadField("MIN")) {
            ReadRigNumbers(file, work);
            file.CloseReadField();
            limits.SetMin(FbxVec4(work[0], work[1], work[2], 0.0));
        }
        if (file.OpenReadField("MAX")) {
            ReadRigNumbers(file, work);
            file.CloseReadField();
        }
        limits.SetMax(FbxVec4(work[0], work[1], work[2], 0.0));
        file.LeaveReadBlock();
    }
    file.CloseReadField();
}

void FbxReadCharacterLinkFields(FbxFieldFile& file, FbxCharacterLink& link) {
    const FbxCharString name(file.ReadStringField("NAME", ""));
    // An absent or empty NAME leaves both the template name and its property unchanged.
    if (!name.IsEmpty()) {
        link.templateName = name;
        if (link.nameProperty.IsValid()) link.nameProperty.SetValueTyped(&name, FbxValueType::String, false);
    }
    link.translationOffset = ReadRigOffsetVector(file, "TOFFSET", 0.0);
    link.rotationOffset = ReadRigOffsetVector(file, "ROFFSET", 0.0);
    // Scale falls back to 1 on each axis, since 0 would collapse it. The other offsets fall back
    // to 0.
    link.scaleOffset = ReadRigOffsetVector(file, "SOFFSET", 1.0);
    link.parentRotationOffset = ReadRigOffsetVector(file, "PARENTROFFSET", 0.0);
    StoreRigOffset(link.translationOffsetProperty, link.translationOffset);
    StoreRigOffset(link.rotationOffsetProperty, link.rotationOffset);
    StoreRigOffset(link.scaleOffsetProperty, link.scaleOffset);
    StoreRigOffset(link.parentRotationOffsetProperty, link.parentRotationOffset);
    // Comes last, but runs for each link, because it also has to clear the rotation space mark
    // when the field is missing.
    FbxReadCharacterLinkLimits(file, link);
}

void FbxReadCharacterGroupLinks(FbxFieldFile& file, FbxCharacterNodeGroup group,
                                FbxCharacterLinkSearch search, const FbxCharacterLinkReader& readLink) {
    FbxCharString first;
    // The first link's name decides for the whole group: if it has one, links are matched by name,
    // and if not, by position.
    if (file.OpenReadField("LINK")) {
        first = RigNameWithoutPrefix(file.ReadStringValue());
        file.CloseReadField();
        // Goes back to the start of the block, so that the link just looked at is counted and read
        // again below.
        file.RewindReadBlock();
    }
    const bool restrict = search == FbxCharacterLinkSearch::eUpToBlockGroup;
    // The records there, not a count any record claims, bound the walk.
    const int32_t count = file.CountFields("LINK");
    for (int32_t i = 0; i < count; ++i) {
        if (!file.OpenReadFieldAt("LINK", i)) break;
        // Stays at -1 when no node fits. Such a link is not passed on, but its field is still
        // closed.
        FbxCharacterLinkId id = -1;
        if (!first.IsEmpty()) {
            const FbxCharString name(RigNameWithoutPrefix(file.ReadStringValue()));
            // The lookup starts from the block's group and can hand back another one, so the id is
            // built from found and not from group.
            FbxCharacterNodeGroup found = group;
            int32_t index = -1;
            if (FbxCharacter::FindNodeByName(name.Text(), restrict, found, index))
                id = FbxCharacter::GroupNodeId(found, index);
        } else if (i < FbxCharacter::GroupNodeCount(group)) {
            id = FbxCharacter::GroupNodeId(group, i);
        }
        if (id >= 0 && file.EnterReadBlock()) {
            readLink(id);
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
}

void FbxReadCharacterLinkBlocks(FbxFieldFile& file, FbxCharacterLinkSearch search,
                                const FbxCharacterLinkReader& readLink) {
    // Here the block itself is the link, so readLink runs directly inside it. In the group blocks
    // below, it runs once for each LINK record that resolves to a node.
    for (const RigSingleLinkBlock& block : kRigSingleLinkBlocks)
        FbxReadInNamedBlock(file, block.name, [&] { readLink(block.id); });
    for (const FbxCharacterGroupBlock& block : kFbxCharacterGroupBlocks) {
        FbxReadInNamedBlock(file, block.name,
                            [&] { FbxReadCharacterGroupLinks(file, block.group, search, readLink); });
    }
}

// ---------------------------------------------------------------- poses

void FbxReadPoseNodes(FbxFieldFile& file, FbxPose& pose, bool bindPose, const FbxPoseEntryNode& nodeOfEntry,
                      FbxMatrixFieldRead readMatrix) {
    const int32_t count = ReadStoredIntField(file, "NbPoseNodes", 0);
    // A count larger than the records there would only spin on nothing.
    for (int32_t i = 0; i < count && file.OpenReadField("PoseNode"); ++i) {
        if (file.EnterReadBlock()) {
            // The matrix is read even if no node is found. The entry is then dropped and the walk
            // goes on with the next record.
            FbxNode* node = nodeOfEntry(file);
            const FbxAffineMatrix matrix = readMatrix(file, "Matrix");
            // A bind pose always holds global matrices.
            const bool local = !bindPose && ReadStoredIntField(file, "Local", 0) != 0;
            if (node) pose.Add(node, matrix, local, true);
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
}

// ---------------------------------------------------------------- constraints

void FbxReadParentConstraintOffsets(FbxFieldFile& file, const FbxConstraint& constraint,
                                    FbxOffsetNameMatch match) {
    if (constraint.ConstraintKind() != FbxConstraintKind::eParent) return;
    if (!file.OpenReadField("Version")) return;
    // Only this exact version leads to the offsets being read; a lower or higher one leaves the
    // constraint as it is. The version field is closed before "Offset" is looked up beside it.
    const bool offsetField = ReadStoredInt32(file) == kOffsetFieldVersion;
    file.CloseReadField();
    if (offsetField) ReadOffsetRecord(file, constraint, match);
}

// ---------------------------------------------------------------- after a read

void FbxUpgradeSceneCharacters(FbxScene& scene, FbxCharacterVersionOrigin origin) {
    // Characters are collected before the first upgrade, so the walk by index does not depend on
    // what an upgrade does to the scene's objects.
    FbxDynArray<FbxCharacter*> characters;
    const int32_t count = FbxCountSourcesOfClass(scene, FbxCharacter::ClassId);
    for (int32_t i = 0; i < count; ++i) {
        FbxObject* character = FbxSourceOfClassAt(scene, FbxCharacter::ClassId, i);
        if (character) characters.Append(static_cast<FbxCharacter*>(character));
    }
    for (FbxCharacter* character : characters) {
        // If the file stored no version, 0 replaces whatever the character holds, and the upgrade
        // then starts from there.
        if (origin == FbxCharacterVersionOrigin::eUnstored) character->SetVersion(0);
        character->UpgradeVersion();
    }
}

void FbxReverseConstrainedObjectLinks(FbxScene& scene) {
    // Links of the whole scene are gathered before the first is turned, because turning rewires
    // connections while the count and the indexes here are taken from the scene's sources.
    FbxDynArray<FbxPropertyRef> links;
    const int32_t count = FbxCountSourcesOfClass(scene, FbxConstraint::ClassId);
    for (int32_t i = 0; i < count; ++i) {
        const auto* constraint =
            static_cast<const FbxConstraint*>(FbxSourceOfClassAt(scene, FbxConstraint::ClassId, i));
        if (constraint) CollectConstrainedLinks(*constraint, links);
    }
    for (const FbxPropertyRef& link : links) TurnLinkRound(link);
}

}  // namespace vuvuvu
