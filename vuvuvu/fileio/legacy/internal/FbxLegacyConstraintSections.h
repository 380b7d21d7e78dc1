#pragma once
// Constraints and control-set plugs of FBX 6 and FBX 5 files. A constraint's body is
// its property block; a parent constraint written with "Version" 101 keeps one
// source's offsets in an "Offset" field instead. These files store the link between a
// constraint and the object it constrains the wrong way round (the constraint's
// property as the source), so a document read turns those links round at its end
// (FbxReverseConstrainedObjectLinks), and brings the characters it read up to date.

#include "vuvuvu/rigging/FbxConstraint.h"

namespace vuvuvu {

class FbxFileReaderV5;
class FbxFileReaderV6;
class FbxScene;
struct FbxLegacyObjectRecord;
struct FbxLegacySectionContext;

// The kind an FBX 5 constraint's subtype names, compared exactly ("Aim " is no aim);
// eNone for any other text.
FbxConstraintKind FbxV5ConstraintKindFromName(const char* subtype);
// A new constraint of the kind (position to aim, kinds 1 to 6) in the manager; null
// for any other kind.
FbxConstraint* FbxV5CreateConstraint(FbxObjectManager& manager, FbxConstraintKind kind, const char* name);

// The body of a constraint record in the current block: false, reading nothing, when
// the import options leave constraints out (context.options[FbxReadSwitches::eConstraint]), and the
// caller destroys the constraint. An FBX 6 offset property is one whose name ends in
// ".Offset R"; FBX 5 takes the first whose name holds that text anywhere.
bool ReadLegacyConstraintV6(const FbxLegacySectionContext& context, FbxConstraint& constraint);
bool ReadLegacyConstraintV5(const FbxLegacySectionContext& context, FbxConstraint& constraint);

// The dispatch rows: a constraint of the class registered for its subtype (FBX 6;
// generic creation when there is none) or of its FBX 5 kind; a plug made by the scene.
void FbxV6ReadConstraint(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV5ReadConstraint(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadControlSetPlug(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV5ReadControlSetPlug(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record);

}  // namespace vuvuvu
