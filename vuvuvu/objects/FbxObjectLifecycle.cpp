// Building an object's property table, tearing it down, and copying objects.

#include <cstring>

#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxPropertyLinkRecord.h"

namespace vuvuvu {
namespace {

constexpr int32_t kRoot = 0;

bool IsOfClassNamed(FbxClassHandle handle, const char* name) {
    for (; handle; handle = handle.Parent()) {
        if (std::strcmp(handle.Name(), name) == 0) return true;
    }
    return false;
}

bool IsOfClassNamed(const FbxObject* object, const char* name) {
    return IsOfClassNamed(object->GetRuntimeClassHandle(), name);
}

// Destination nodes of an attribute, counted up to the limit.
int32_t CountDestinationNodes(const FbxObject* attribute, int32_t limit) {
    int32_t nodes = 0;
    const int32_t count = attribute->GetDestinationObjectCount();
    for (int32_t i = 0; i < count && nodes < limit; ++i) {
        const FbxObject* destination = attribute->GetDestinationObject(i);
        if (destination && IsOfClassNamed(destination, "FbxNode")) ++nodes;
    }
    return nodes;
}

}  // namespace

bool FbxObject::CanDestroySourceWith(const FbxObject* owner, const FbxObject* source, bool recursive) {
    if (!owner || !source) return false;
    if (IsOfClassNamed(owner, "FbxScene")) return true;
    if (IsOfClassNamed(owner, "FbxNode")) {
        // An attribute shared by two nodes stays with the other node, even when
        // destroying recursively.
        if (IsOfClassNamed(source, "FbxNodeAttribute")) return CountDestinationNodes(source, 2) < 2;
        if (IsOfClassNamed(source, "FbxConstraint") || IsOfClassNamed(source, "FbxDeformer")) return true;
        return recursive;
    }
    if (IsOfClassNamed(owner, "FbxGeometry")) {
        if (IsOfClassNamed(source, "FbxDeformer") || IsOfClassNamed(source, "FbxGeometryWeightedMap")) return true;
        return recursive;
    }
    if (IsOfClassNamed(owner, "FbxSkin")) return IsOfClassNamed(source, "FbxCluster") || recursive;
    return recursive;
}

void FbxObject::BuildPropertyTable(const FbxObject* source) {
    const FbxClassHandle objectClass = GetClassHandle();
    bool firstInstance = false;
    if (source && source->mTable && objectClass.Inherits(source->GetClassHandle())) {
        mTable = FbxPropertyTable::CreateInstanceTable(*source->mTable);
        mFlags = source->mFlags;
    } else if (objectClass) {
        if (!objectClass.TemplateTable()) {
            objectClass.SetTemplateTable(FbxPropertyTable::CreateRootTable(objectClass.Name(), FbxValueType{0}).release());
            firstInstance = true;
        }
        mTable = FbxPropertyTable::CreateInstanceTable(*objectClass.TemplateTable());
    } else {
        // A class that is not registered has no record to keep a template in.
        mTable = FbxPropertyTable::CreateRootTable("", FbxValueType{0});
        firstInstance = true;
    }
    if (objectClass) {
        objectClass.AddInstance();
        mCountedClass = objectClass;
    }
    mTable->SetOwner(this);
    mTable->BeginBatch();
    DeclareProperties(firstInstance);
    mTable->EndBatch();
    if (firstInstance && objectClass) mTable->PushToTemplate();
}

void FbxObject::TearDown(bool recursive) {
    const bool bulk = mManager && ManagerHooks().isBulkDestroying && ManagerHooks().isBulkDestroying(mManager);
    if (mTable && !bulk) {
        // Destroying a source takes it out of the list, so the same index then
        // names the next one. Each step costs a logarithmic lookup in the list,
        // which keeps a scene of N objects at O(N log N).
        int32_t index = 0;
        while (index < mTable->GetSourceCount(kRoot, nullptr)) {
            FbxObject* source = GetSourceObject(index);
            if (source && CanDestroySourceWith(this, source, recursive)) {
                Destroy(source, recursive);
            } else {
                ++index;
            }
        }
        DisconnectAll();
    }
    mUserData.Free();
    if (mTable) FbxPropertyTable::DestroyEntry(mTable, kRoot);
    ReleaseClassInstance();
}

void FbxObject::DisconnectAll() {
    // Last first, so that no entry ahead of the one removed moves.
    for (int32_t i = mTable->GetSourceCount(kRoot, nullptr); i-- > 0;) {
        FbxPropertyLinkRecord* record = mTable->GetSourceAt(kRoot, i, nullptr);
        if (record) mTable->Disconnect(kRoot, *record->Table(), record->Id());
    }
    for (int32_t i = mTable->GetDestinationCount(kRoot, nullptr); i-- > 0;) {
        FbxPropertyLinkRecord* record = mTable->GetDestinationAt(kRoot, i, nullptr);
        if (record) record->Table()->Disconnect(record->Id(), *mTable, kRoot);
    }
}

void FbxObject::ReleaseClassInstance() {
    if (!mCountedClass) return;
    if (mCountedClass.ReleaseInstance() == 0) {
        FbxDelete(mCountedClass.TemplateTable());
        mCountedClass.SetTemplateTable(nullptr);
    }
    mCountedClass.Reset();
}

FbxObject& FbxObject::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    mNames.Assign(other.mNames);
    return *this;
}

FbxObject* FbxObject::Duplicate(CloneType type, FbxObject* container, void*) const {
    const FbxObject* source = nullptr;
    switch (type) {
        case CloneType::eSameClass:
            break;
        case CloneType::eFromInstance:
            source = this;
            break;
        default:
            return nullptr;
    }
    FbxObject* copy = GetClassHandle().Instantiate(mManager, GetName(), source);
    if (!copy) return nullptr;
    copy->SetRuntimeClassHandle(GetClassHandle());
    if (container) container->AttachSourceObject(copy);
    copy->CopyFrom(*this);
    return copy;
}

}  // namespace vuvuvu
