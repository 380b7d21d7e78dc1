#pragma once
// The section readers of the FBX 7 Definitions and Objects sections;
// FbxFileReaderV7::ReadDefinitions and ReadObjectsSection walk the sections and call
// them, and the kind readers of the dispatch make and keep their objects through them.

#include <cstdint>

#include "vuvuvu/fileio/fbx7/internal/FbxV7SectionContext.h"
#include "vuvuvu/objects/FbxClassHandle.h"

namespace vuvuvu {

class FbxCharString;
class FbxDocument;
class FbxObject;
class FbxReferenceTable;
struct FbxObjectRecord;

// The template of the class named, its "Properties70" read, into the reader's template
// map; nothing for a class that makes no template.
void FbxV7ReadTemplate(const FbxV7SectionContext& context, const char* className);
// The object registered under the id; id 0 is the root node of a scene.
FbxObject* FbxV7ObjectOfId(const FbxV7SectionContext& context, FbxDocument* document, int64_t id);
// The object a reference entry of the name stands for: the resolved one of an external
// entry, the object of its id otherwise; null without such an entry.
FbxObject* FbxV7ReferencedObject(const FbxV7SectionContext& context, FbxDocument* document,
                                 const FbxReferenceTable* references, const char* name);

// The record whose field is open, read through the dispatch and its field closed; a
// corrupted record or a cancelled progress stops the section.
void FbxV7ReadObjectRecord(const FbxV7SectionContext& context, FbxDocument* document,
                           const FbxCharString& type, const FbxReferenceTable* references);
// The record whose block is entered, read by the reader of its kind's row.
void FbxV7DispatchObject(const FbxV7SectionContext& context, FbxDocument* document, const FbxCharString& type,
                         const FbxCharString& subtype, const FbxCharString& name, int64_t id,
                         FbxObject* referenced, const FbxReferenceTable* references);

// The object registered under the id and made a member of the document (when there is one).
void FbxV7Keep(const FbxV7SectionContext& context, FbxDocument* document, int64_t id, FbxObject* object);
// An object of the class (an instance of the referenced one when given), its properties
// read, kept.
void FbxV7ReadGeneric(const FbxV7SectionContext& context, FbxDocument* document, FbxClassHandle objectClass,
                      const FbxCharString& name, int64_t id, FbxObject* referenced);
// The record's object of the wanted class, made or reused through the object factory.
FbxObject* FbxV7CreateRecordObject(const FbxV7SectionContext& context, const FbxObjectRecord& record,
                                   FbxClassHandle wanted);
// "Version" then the properties, for the kinds whose records hold nothing else; the
// object kept. Nothing for a null object.
void FbxV7ReadVersionedObject(const FbxV7SectionContext& context, const FbxObjectRecord& record,
                              FbxObject* object);
// The properties, the object kept.
void FbxV7ReadPropertiesObject(const FbxV7SectionContext& context, const FbxObjectRecord& record,
                               FbxObject* object);

}  // namespace vuvuvu
