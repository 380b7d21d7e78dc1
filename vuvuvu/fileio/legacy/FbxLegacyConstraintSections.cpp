/*
 * Turns constraint and control set plug records of FBX 5 and FBX 6 files into objects. FBX 6 finds
 * a constraint's class through the manager by type and subtype, while FBX 5 goes through a fixed
 * table of subtype names. Both then share ReadConstraintBody, and the new constraint is kept only
 * if that returns true; otherwise it is destroyed. Plugs are created by the scene instead, and are
 * only recorded under their full names.
 */
#include "vuvuvu/fileio/legacy/internal/FbxLegacyConstraintSections.h"

#include <cstring>

#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV5.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyObjects.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionRows.h"
#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"
#include "vuvuvu/fileio/records/internal/FbxRiggingRecordReads.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/FbxConstraintKinds.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// False means only that constraints are switched off for this read, in which case nothing has been
// read. The outcome of the property and offset reads is not reported.
bool ReadConstraintBody(const FbxLegacySectionContext& context, FbxConstraint& constraint,
                        FbxOffsetNameMatch match) {
    if (!context.options[FbxReadSwitches::eConstraint]) return false;
    context.ReadProperties(constraint);
    FbxReadParentConstraintOffsets(context.file, constraint, match);
    return true;
}

// The plug the scene made for the record, or null.
FbxObject* CreateScenePlug(const FbxLegacyObjectRecord& record) {
    if (!record.scene) return nullptr;
    // A negative index means that the scene made no plug, so it must not be used for the lookup.
    const int32_t index = record.scene->CreateControlSetPlug(record.name.Text());
    return index < 0 ? nullptr : record.scene->GetControlSetPlug(index);
}

}  // namespace

// The comparison is exact, including case and spaces. A null or unknown subtype gives eNone, for
// which FbxV5CreateConstraint makes nothing.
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

// The caller must either pass the result to KeepObject or destroy it.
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
        // eCharacter ends up here as well as eNone: the name table knows "Character", but no
        // constraint object is made for it.
        default:
            return nullptr;
    }
}

bool ReadLegacyConstraintV6(const FbxLegacySectionContext& context, FbxConstraint& constraint) {
    // The two formats share one body and differ only in how the names of the parent constraint's
    // offsets are matched.
    return ReadConstraintBody(context, constraint, FbxOffsetNameMatch::eEndsWith);
}

bool ReadLegacyConstraintV5(const FbxLegacySectionContext& context, FbxConstraint& constraint) {
    return ReadConstraintBody(context, constraint, FbxOffsetNameMatch::eContains);
}

// ---------------------------------------------------------------- rows

void FbxV6ReadConstraint(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxObjectManager& manager = reader.GetManager();
    const FbxClassHandle kindClass = manager.FindClassByTypeAndSubtype("Constraint", record.subtype.Text());
    // A subtype without a class, or with one that is not a constraint, goes to the generic read.
    // This check is also what makes the cast to FbxConstraint below valid.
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
    context.options[FbxReadSwitches::eConstraint] = reader.ReadOption(FbxFileReaderV6::eConstraint);
    if (!ReadLegacyConstraintV6(context, *constraint)) {
        // The object already exists in the manager at this point, so returning without destroying
        // it would leave an unread constraint behind.
        FbxObject::Destroy(constraint);
        return;
    }
    // Reached only after a successful read, so the reader never keeps a constraint that was
    // destroyed above.
    reader.KeepObject(record, constraint);
}

void FbxV5ReadConstraint(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    FbxConstraint* constraint = FbxV5CreateConstraint(
        reader.GetManager(), FbxV5ConstraintKindFromName(record.subtype.Text()), record.name.Text());
    // Null here covers subtypes that the table does not know as well as those without a class of
    // their own. Such a record is skipped, with no generic read as in FBX 6.
    if (!constraint) return;
    // The constraint switch is taken from the section context as it comes, whereas the FBX 6 row
    // replaces it first.
    if (!ReadLegacyConstraintV5(FbxV5SectionContext(reader, record), *constraint)) {
        FbxObject::Destroy(constraint);
        return;
    }
    reader.KeepObject(record, constraint);
}

void FbxV6ReadControlSetPlug(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxObject* plug = CreateScenePlug(record);
    // Without a scene, or when the scene refuses, the record is dropped and its name is not
    // recorded.
    if (!plug) return;
    reader.GetFieldFile()->ReadIntField("Version", 100);
    reader.ReadObjectProperties(*plug, FbxAttributeEntries::eAccept);
    // The scene created the plug, so only its name is recorded here; the constraint rows use
    // KeepObject instead.
    reader.RecordObjectName(record.fullName.Text(), plug);
}

void FbxV5ReadControlSetPlug(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    FbxObject* plug = CreateScenePlug(record);
    if (!plug) return;
    reader.GetFieldFile()->ReadIntField("Version", 100);
    // Apart from this call, which passes no attribute entry setting, the steps are those of the
    // FBX 6 row.
    reader.ReadObjectProperties(*plug);
    reader.RecordObjectName(record.fullName.Text(), plug);
}

}  // namespace vuvuvu
