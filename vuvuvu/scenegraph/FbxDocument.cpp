/*
 * Builds a document's properties, its information object and its take records, and keeps them in
 * step with the animation stacks connected to it. BuildPropertyTable makes the info that the other
 * methods copy, replace or drop, so each of them has to cope with there being none. Stacks are not
 * stored in a field: every question about them is a fresh search among the sources of the root
 * property. Take records are held in a list of their own and tied to stacks by name alone, which
 * is why StoreTakeRecord looks for the stack before it touches the list.
 */
#include "vuvuvu/scenegraph/FbxDocument.h"

#include <cstring>
#include <utility>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/FbxTakeInfoTarget.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxDocument::ClassId;

namespace {

// Stacks and layers belong to the animation subsystem; their classes are known
// here by name.
FbxClassHandle AnimStackClass() {
    return FbxUpper().animStack.Get();
}

}  // namespace

// --- Making and ending ---

FbxObject* FbxDocument::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxDocument>(manager, name, source);
}

FbxDocument* FbxDocument::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxDocument*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxDocument* FbxDocument::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxDocument*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

FbxDocument::~FbxDocument() {
    DestroyTakeRecords();
}

// Runs the base step first, then makes the info and, when the source is itself a document with an
// info, fills the new one from it. A null source or one that is no document leaves the new info
// with its defaults.
void FbxDocument::BuildPropertyTable(const FbxObject* source) {
    FbxCollection::BuildPropertyTable(source);
    mPeripheral = nullptr;
    FbxObjectManager* manager = GetManager();
    FbxDocumentInfo* info = FbxDocumentInfo::Create(manager, "");
    if (!info) return;
    // Only the document holds its information object.
    manager->UnregisterObject(info);
    mInfo.reset(info);
    const FbxDocument* sourceDocument = AsDocument(source);
    if (const FbxDocumentInfo* sourceInfo = sourceDocument ? sourceDocument->GetInfo() : nullptr) {
        info->CopyFrom(*sourceInfo);
        // The thumbnail object is not duplicated: both infos end up connected to the same one. A
        // source without a thumbnail hands over null, which only disconnects.
        info->SetSceneThumbnail(sourceInfo->GetSceneThumbnail());
    }
}

void FbxDocument::DeclareProperties(bool firstInstance) {
    FbxCollection::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    // Asked before the declaration below, because afterwards the property would be found whether
    // or not it was there before.
    const bool existed = root.FindChildByName("SourceObject", FbxNameMatch::eExact).IsValid();
    mSourceObject = FbxDeclareProperty(root, "SourceObject", FbxObjectDataType, firstInstance, nullptr,
                                       FbxValueType::Reference);
    // Connections are dropped for the first instance or a newly added property. On a later
    // instance that already had the property they stay as they are.
    if ((firstInstance || !existed) && mSourceObject.NotifyOwnerBeforeSet()) {
        mSourceObject.DisconnectAllSourceObjects();
    }
    const FbxCharString noStack;
    mActiveAnimStackName = FbxDeclareProperty(root, "ActiveAnimStackName", FbxKStringDataType, firstInstance,
                                              &noStack, FbxValueType::String);
}

void FbxDocument::TearDown(bool recursive) {
    DestroyTakeRecords();
    mInfo.reset();
    FbxCollection::TearDown(recursive);
}

void FbxDocument::DestroyTakeRecords() {
    mTakeRecords.Clear();
}

// Does nothing unless both objects have the same class, which also makes the cast below valid. The
// peripheral is shared as a plain pointer, while each take record is copied into a new one that
// this document owns.
FbxObject& FbxDocument::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    FbxCollection::CopyFrom(other);
    const auto& source = static_cast<const FbxDocument&>(other);
    mPeripheral = source.mPeripheral;
    const FbxCharString activeStack = source.mActiveAnimStackName.GetStringValue();
    mActiveAnimStackName.SetValueTyped(&activeStack, FbxValueType::String, true);
    for (const FbxTakeRecord* record : source.mTakeRecords)
        mTakeRecords.Append(FbxMakeOwned<FbxTakeRecord>(*record));
    // The info is refilled in place and not replaced, so a pointer got earlier from GetInfo still
    // holds. If the source has no info, this one is left cleared.
    if (mInfo) {
        mInfo->Clear();
        if (source.mInfo) mInfo->CopyFrom(*source.mInfo);
    }
    return *this;
}

// Each member shrinks itself through the virtual call, so a member document goes on to its own
// members.
void FbxDocument::ShrinkToFit() {
    const int32_t count = GetMemberCount();
    for (int32_t i = 0; i < count; ++i) {
        if (FbxObject* member = GetMember(i)) member->ShrinkToFit();
    }
    mTakeRecords.ShrinkToFit();
}

void FbxDocument::SetInfo(FbxDocumentInfo* info) {
    // Handing back the info it holds must not destroy it.
    if (info == mInfo.get()) return;
    // Null is accepted and leaves the document without an info.
    mInfo.reset(info);
}

// --- Members ---

void FbxDocument::RemoveAllMembers() {
    // The info goes along with the members, so GetInfo returns null until SetInfo supplies
    // another. The take records are not touched here.
    mInfo.reset();
    FbxCollection::RemoveAllMembers();
}

bool FbxDocument::IsSourceObjectConnected(const FbxObject* object) const {
    return object && mSourceObject.HasSourceObject(object);
}

// --- Animation stacks and takes ---

FbxObject* FbxDocument::FindAnimStack(const char* name) const {
    const FbxClassHandle stackClass = AnimStackClass();
    if (!stackClass) return nullptr;
    return RootProperty().FindSourceObjectByName(FbxObjectFilter::ForClass(stackClass), name ? name : "", 0);
}

bool FbxDocument::CreateAnimStack(const char* name, FbxErrorState* status) {
    // Cleared at the start so that a success does not leave an earlier error standing. The caller
    // may pass null, hence the test before each use.
    if (status) status->Clear();
    const char* stackName = name ? name : "";
    if (FindAnimStack(stackName)) {
        if (status)
            status->SetCodeAndMessage(eFbxUnknownError, "An AnimStack with this name already exists: %s",
                                      stackName);
        return false;
    }
    FbxObjectManager* manager = GetManager();
    FbxObject* stack = nullptr;
    FbxObject* layer = nullptr;
    if (manager) {
        stack = manager->CreateObjectOfClass(AnimStackClass(), stackName, this);
        if (stack) {
            layer = manager->CreateObjectOfClass(FbxUpper().animLayer.Get(), "Layer0", this);
        }
    }
    if (!stack || !layer) {
        if (status)
            status->SetCodeAndMessage(eFbxUnknownError, "Unable to create the the animation stack: %s",
                                      stackName);
        return false;
    }
    // Both objects were made with the document as their container; this connection is what puts
    // the layer into the stack.
    stack->AttachSourceObject(layer);
    return true;
}

void FbxDocument::GetAnimStackNames(FbxDynArray<FbxCharString*>& names) const {
    // Comes before the class test so that the caller's old strings are freed, and the list is
    // empty, even when there is no stack class.
    FbxTextList::FreeItemArray(names);
    const FbxClassHandle stackClass = AnimStackClass();
    if (!stackClass) return;
    const FbxFilterHandle stacks = FbxObjectFilter::ForClass(stackClass);
    const FbxPropertyRef root = RootProperty();
    const int32_t count = root.GetSourceObjectCount(stacks);
    for (int32_t i = 0; i < count; ++i) {
        if (const FbxObject* stack = root.GetSourceObject(stacks, i)) {
            FbxTextList::AppendHeapString(names, stack->GetName());
        }
    }
}

bool FbxDocument::HasAnimStackNamed(const FbxCharString& name) const {
    return FindAnimStack(name.Text()) != nullptr;
}

// With a stack "Walk" in the document, the first record named "Walk" is appended and a second one
// overwrites it, so the count stays at 1. A record named "Run" is turned down while no such stack
// exists.
bool FbxDocument::StoreTakeRecord(const FbxTakeRecord& record) {
    FbxObject* stack = FindAnimStack(record.name.Text());
    if (!stack) return false;
    FbxTakeRecord* stored = FindTakeRecord(record.name);
    if (stored) {
        stored->Assign(record);
    } else {
        FbxOwned<FbxTakeRecord> made = FbxMakeOwned<FbxTakeRecord>();
        made->Assign(record);
        // Taken before the move, which leaves the local owner empty. The pointer stays good
        // because the array takes over the same record.
        stored = made.get();
        mTakeRecords.Append(std::move(made));
    }
    // The stack is known here only as an object, so the cast asks whether it can receive take
    // data. One that cannot is passed over, and the record still counts as stored.
    if (auto* target = dynamic_cast<FbxTakeInfoTarget*>(stack)) target->ResetFromTakeInfo(stored);
    return true;
}

FbxTakeRecord* FbxDocument::FindTakeRecord(const FbxCharString& name) const {
    // The comparison is case-sensitive, so "Walk" does not find "walk"; the first match in the
    // list wins.
    for (FbxTakeRecord* record : mTakeRecords) {
        if (std::strcmp(record->name.Text(), name.Text()) == 0) return record;
    }
    return nullptr;
}

// With three records, indexes 0 to 2 are valid, and -1 or 3 gives null. The document keeps
// ownership of the record returned.
FbxTakeRecord* FbxDocument::GetTakeRecordAt(int32_t index) const {
    if (index < 0 || index >= mTakeRecords.Count()) return nullptr;
    return mTakeRecords[index];
}

}  // namespace vuvuvu
