#include "vuvuvu/fileio/legacy/FbxLegacyConstraintSections.h"

#include <cstring>

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/fbx7/FbxObjectFactory.h"
#include "vuvuvu/fileio/legacy/FbxFileReaderV5.h"
#include "vuvuvu/fileio/legacy/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/FbxLegacyFieldArrays.h"
#include "vuvuvu/fileio/legacy/FbxLegacyObjects.h"
#include "vuvuvu/fileio/legacy/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/legacy/FbxLegacySectionRows.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/FbxConstraintKinds.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

constexpr char kRotationOffsetSuffix[] = ".Offset R";
constexpr char kTranslationOffsetSuffix[] = ".Offset T";
constexpr size_t kOffsetSuffixLength = sizeof(kRotationOffsetSuffix) - 1;
// Parent constraints of this version keep a source's offsets in "Offset".
constexpr int32_t kOffsetFieldVersion = 101;

enum class OffsetNameMatch { eEndsWith, eContains };

// Where the suffix stands in the name, or null.
const char* FindOffsetSuffix(const char* name, OffsetNameMatch match) {
    if (match == OffsetNameMatch::eContains) return std::strstr(name, kRotationOffsetSuffix);
    const size_t length = std::strlen(name);
    if (length < kOffsetSuffixLength) return nullptr;
    const char* tail = name + length - kOffsetSuffixLength;
    return std::strcmp(tail, kRotationOffsetSuffix) == 0 ? tail : nullptr;
}

// The first property, depth first, that names a rotation offset.
FbxPropertyRef FindRotationOffset(const FbxConstraint& constraint, OffsetNameMatch match) {
    const FbxPropertyRef root = constraint.RootProperty();
    for (FbxPropertyRef property = root.GetFirstDescendant(); property.IsValid();
         property = root.GetNextDescendant(property)) {
        if (FindOffsetSuffix(property.GetNameText(), match)) return property;
    }
    return {};
}

// The rotation offset's name with the translation suffix in place of its own.
FbxCharString TranslationOffsetName(const char* rotationName, OffsetNameMatch match) {
    const char* suffix = FindOffsetSuffix(rotationName, match);
    FbxCharString name;
    name.AppendBuffer(int32_t(suffix - rotationName), rotationName);
    name.AppendText(kTranslationOffsetSuffix);
    name.AppendText(suffix + kOffsetSuffixLength);
    return name;
}

void ReadParentOffsets(FbxFieldFile& file, const FbxConstraint& constraint, OffsetNameMatch match) {
    const FbxPropertyRef rotation = FindRotationOffset(constraint, match);
    if (!rotation.IsValid() || !file.OpenReadField("Offset")) return;
    double offsets[6] = {};
    LegacyReadDoubles(file, offsets, 6);
    if (match == OffsetNameMatch::eEndsWith) {
        rotation.SetValueTyped(offsets, FbxValueType::Vector, false);
    } else {
        const FbxVec4 rotationOffset(offsets[0], offsets[1], offsets[2], 0.0);
        rotation.SetValueTyped(&rotationOffset, FbxValueType::Vector4, false);
    }
    const FbxCharString translationName = TranslationOffsetName(rotation.GetNameText(), match);
    // A missing property takes nothing.
    const FbxPropertyRef translation =
        constraint.RootProperty().FindChildByName(translationName.Text(), FbxNameMatch::eExact);
    const FbxVec4 translationOffset(offsets[3], offsets[4], offsets[5], 0.0);
    if (translation.IsValid()) translation.SetValueTyped(&translationOffset, FbxValueType::Vector4, false);
    file.CloseReadField();
}

bool ReadConstraintBody(const FbxLegacySectionContext& context, FbxConstraint& constraint,
                        OffsetNameMatch match) {
    if (!context.options.constraint) return false;
    context.ReadProperties(constraint);
    if (constraint.ConstraintKind() != FbxConstraintKind::eParent) return true;
    FbxFieldFile& file = context.file;
    if (!file.OpenReadField("Version")) return true;
    const bool offsetField = file.ReadIntValue() == kOffsetFieldVersion;
    file.CloseReadField();
    if (offsetField) ReadParentOffsets(file, constraint, match);
    return true;
}

// The plug the scene made for the record, or null.
FbxObject* CreateScenePlug(const FbxLegacyObjectRecord& record) {
    if (!record.scene) return nullptr;
    const int32_t index = record.scene->CreateControlSetPlug(record.name.Text());
    return index < 0 ? nullptr : record.scene->GetControlSetPlug(index);
}

}  // namespace

FbxConstraintKind FbxV5ConstraintKindFromName(const char* subtype) {
    static constexpr struct {
        const char* name;
        FbxConstraintKind kind;
    } kKinds[] = {
        {"Position From Positions", FbxConstraintKind::ePosition},
        {"Rotation From Rotations", FbxConstraintKind::eRotation},
        {"Scale From Scales", FbxConstraintKind::eScale},
        {"Parent-Child", FbxConstraintKind::eParent},
        {"Single Chain IK", FbxConstraintKind::eSingleChainIK},
        {"Aim", FbxConstraintKind::eAim},
        {"Character", FbxConstraintKind::eCharacter},
    };
    if (!subtype) return FbxConstraintKind::eNone;
    for (const auto& row : kKinds) {
        if (std::strcmp(row.name, subtype) == 0) return row.kind;
    }
    return FbxConstraintKind::eNone;
}

FbxConstraint* FbxV5CreateConstraint(FbxObjectManager& manager, FbxConstraintKind kind, const char* name) {
    switch (kind) {
        case FbxConstraintKind::ePosition:
            return FbxConstraintPosition::Create(&manager, name);
        case FbxConstraintKind::eRotation:
            return FbxConstraintRotation::Create(&manager, name);
        case FbxConstraintKind::eScale:
            return FbxConstraintScale::Create(&manager, name);
        case FbxConstraintKind::eParent:
            return FbxConstraintParent::Create(&manager, name);
        case FbxConstraintKind::eSingleChainIK:
            return FbxConstraintSingleChainIK::Create(&manager, name);
        case FbxConstraintKind::eAim:
            return FbxConstraintAim::Create(&manager, name);
        default:
            return nullptr;
    }
}

bool ReadLegacyConstraintV6(const FbxLegacySectionContext& context, FbxConstraint& constraint) {
    return ReadConstraintBody(context, constraint, OffsetNameMatch::eEndsWith);
}

bool ReadLegacyConstraintV5(const FbxLegacySectionContext& context, FbxConstraint& constraint) {
    return ReadConstraintBody(context, constraint, OffsetNameMatch::eContains);
}

// ---------------------------------------------------------------- rows

void FbxV6ReadConstraint(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxObjectManager& manager = reader.GetManager();
    const FbxClassHandle kindClass = manager.FindClassByTypeAndSubtype("Constraint", record.subtype.Text());
    if (!kindClass || !kindClass.Inherits(FbxConstraint::ClassId)) {
        reader.ReadGenericObject(record,
                                 ResolveReadClass<FbxConstraint>(record.type, record.subtype, manager));
        return;
    }
    // Made through the manager, so it is listed there and goes with it.
    auto* constraint =
        static_cast<FbxConstraint*>(manager.CreateObjectOfClass(kindClass, record.name.Text()));
    if (!constraint) return;
    FbxLegacySectionContext context = FbxV6SectionContext(reader, record);
    // The switch as it stood when the document read began.
    context.options.constraint = reader.ReadOption(FbxFileReaderV6::eConstraint);
    if (!ReadLegacyConstraintV6(context, *constraint)) {
        FbxObject::Destroy(constraint);
        return;
    }
    reader.KeepObject(record, constraint);
}

void FbxV5ReadConstraint(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    FbxConstraint* constraint = FbxV5CreateConstraint(
        reader.GetManager(), FbxV5ConstraintKindFromName(record.subtype.Text()), record.name.Text());
    if (!constraint) return;
    if (!ReadLegacyConstraintV5(FbxV5SectionContext(reader, record), *constraint)) {
        FbxObject::Destroy(constraint);
        return;
    }
    reader.KeepObject(record, constraint);
}

void FbxV6ReadControlSetPlug(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxObject* plug = CreateScenePlug(record);
    if (!plug) return;
    reader.GetFieldFile()->ReadIntField("Version", 100);
    reader.ReadObjectProperties(*plug, FbxAttributeEntries::eAccept);
    reader.RecordObjectName(record.fullName.Text(), plug);
}

void FbxV5ReadControlSetPlug(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    FbxObject* plug = CreateScenePlug(record);
    if (!plug) return;
    reader.GetFieldFile()->ReadIntField("Version", 100);
    reader.ReadObjectProperties(*plug);
    reader.RecordObjectName(record.fullName.Text(), plug);
}

// ---------------------------------------------------------------- after a read

namespace {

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
    if (!property.NotifyOwnerBeforeSet()) return;
    property.DisconnectAllSourceObjects();
    if (!property.ConnectSourceObject(constrained, 0)) return;
    property.SetValueSource(FbxPropertyLocalMode::eMakeLocal);
    property.NotifyOwnerValueSet();
}

}  // namespace

void FbxUpgradeLegacyCharacters(FbxScene& scene) {
    FbxDynArray<FbxCharacter*> characters;
    const int32_t count = FbxCountSourcesOfClass(scene, FbxCharacter::ClassId);
    for (int32_t i = 0; i < count; ++i) {
        FbxObject* character = FbxSourceOfClassAt(scene, FbxCharacter::ClassId, i);
        if (character) characters.Append(static_cast<FbxCharacter*>(character));
    }
    for (FbxCharacter* character : characters) {
        character->SetVersion(0);
        character->UpgradeVersion();
    }
}

void FbxReverseLegacyConstraintLinks(FbxScene& scene) {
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
