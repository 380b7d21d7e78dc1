// Building an object's property table, tearing it down, and copying objects.

#include <cassert>
#include <cstring>
#include <new>

#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxPropertyLinkRecord.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"

namespace vuvuvu {
namespace {

constexpr int32_t kRootPropertyId = 0;

// The root's sources as its own point lists them, unfiltered.
int32_t RootSourceCount(const FbxLinkPoint* point) {
    return point ? point->GetSourceCount() : 0;
}

// Whether two nodes or more use the object. The walk stops at the second: a node
// going takes each of its attributes through this, and an attribute shared by K
// nodes would otherwise cost K on each of them.
bool UsedByTwoNodes(const FbxObject& object, FbxClassHandle nodeClass) {
    int32_t nodes = 0;
    const int32_t destinations = object.GetDestinationObjectCount();
    for (int32_t i = 0; i < destinations; ++i) {
        const FbxObject* destination = object.GetDestinationObject(i);
        if (destination && destination->IsA(nodeClass) && ++nodes == 2) return true;
    }
    return false;
}

}  // namespace

bool FbxObject::CanDestroySourceWith(const FbxObject* owner, const FbxObject* source, bool recursive) {
    if (!owner || !source) return false;
    const FbxUpperClasses& upper = FbxUpper();
    const FbxClassHandle ownerClass = owner->GetRuntimeClassHandle();
    // Nodes first, the commonest owners: no class is both a node and a scene.
    if (ownerClass.Inherits(upper.node.Get())) {
        // A child node, a node's commonest source, is none of the classes below.
        if (source->IsA(upper.node.Get())) return recursive;
        // An attribute shared by two nodes stays with the other node, even when
        // destroying recursively.
        if (source->IsA(upper.nodeAttribute.Get())) return !UsedByTwoNodes(*source, upper.node.Get());
        if (source->IsA(upper.constraint.Get()) || source->IsA(upper.deformer.Get())) return true;
        return recursive;
    }
    if (ownerClass.Inherits(upper.scene.Get())) return true;
    if (ownerClass.Inherits(upper.geometry.Get())) {
        if (source->IsA(upper.deformer.Get()) || source->IsA(upper.geometryWeightedMap.Get())) return true;
        return recursive;
    }
    if (ownerClass.Inherits(upper.skin.Get())) return source->IsA(upper.cluster.Get()) || recursive;
    return recursive;
}

void FbxObject::TableRoom::ReplaceByInstanceOf(FbxPropertyTable& templateTable) {
    if (mTable == Room()) {
        Take(FbxPropertyTable::CreateInstanceTable(templateTable));
        return;
    }
    Replace(new (mRoom) FbxPropertyTable(&templateTable));
}

void FbxObject::TableRoom::Take(FbxOwned<FbxPropertyTable> table) {
    Replace(table.release());
}

void FbxObject::TableRoom::Replace(FbxPropertyTable* table) {
    FbxPropertyTable* gone = mTable;
    mTable = table;
    if (gone == Room()) {
        gone->~FbxPropertyTable();
    } else {
        FbxDelete(gone);
    }
}

void FbxObject::BuildPropertyTable(const FbxObject* source) {
    const FbxClassHandle objectClass = GetClassHandle();
    bool firstInstance = false;
    if (source && source->mTable && objectClass.Inherits(source->GetClassHandle())) {
        mTable.MakeInstanceOf(*source->mTable);
        mFlags = source->mFlags;
    } else if (objectClass) {
        FbxPropertyTable* classTemplate = objectClass.TemplateTable();
        if (!classTemplate) {
            classTemplate = FbxPropertyTable::CreateRootTable(objectClass.Name(), FbxValueType{0}).release();
            objectClass.SetTemplateTable(classTemplate);
            firstInstance = true;
        }
        mTable.MakeInstanceOf(*classTemplate);
    } else {
        // A class that is not registered has no record to keep a template in.
        mTable.Take(FbxPropertyTable::CreateRootTable("", FbxValueType{0}));
        firstInstance = true;
    }
    if (objectClass) {
        objectClass.AddInstance();
        mCountedClass = objectClass;
    }
    mTable->SetFirstOwner(this);
    mTable->BeginBatch();
    DeclareProperties(firstInstance);
    mTable->EndBatch();
    if (firstInstance && objectClass) mTable->PushToTemplate();
}

void FbxObject::TearDown(bool recursive) {
    const bool bulk = mManager && mManager->GetBulkDestroyMode();
    if (mTable && !bulk) {
        // Destroying a source takes it out of the list, so the same index then
        // names the next one. Each step costs a logarithmic lookup in the list,
        // which keeps a scene of N objects at O(N log N). Only a destruction
        // changes the list: its count is asked again after each one. The root's
        // point stays, as the table and its root's record do until the table is
        // dropped below; without one there is no source to destroy.
        FbxLinkPoint* root = FbxOwnLinkPoint(*mTable, kRootPropertyId);
        int32_t index = 0;
        int32_t count = RootSourceCount(root);
        while (index < count) {
            FbxObject* source =
                FbxPropertyLinkRecord::ObjectOf(FbxPropertyLinkRecord::OfPoint(root->GetSourceAt(index)));
            if (source && CanDestroySourceWith(this, source, recursive)) {
                Destroy(source, recursive);
                assert(root == FbxOwnLinkPoint(*mTable, kRootPropertyId));
                count = RootSourceCount(root);
            } else {
                ++index;
            }
        }
        DisconnectAll(root);
    }
    mUserData.Free();
    mTable.Reset();
    ReleaseClassInstance();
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
    CopyPropertyTree(RootProperty(), other.RootProperty());
    return *this;
}

void FbxObject::CopyPropertyTree(const FbxPropertyRef& destination, const FbxPropertyRef& source) {
    for (FbxPropertyRef child = source.GetFirstChild(); child.IsValid(); child = child.GetNextSibling()) {
        if (child.GetValueType() == FbxValueType::Reference) continue;
        const FbxPropertyRef made = FbxPropertyRef::CreateLike(destination, child, true);
        if (!made.IsValid()) continue;
        made.CopyValueFrom(child);
        if (child.GetFirstChild().IsValid()) CopyPropertyTree(made, child);
    }
}

void FbxObject::ResetPropertiesToClassDefaults() {
    FbxPropertyTable* classTemplate = GetClassHandle().TemplateTable();
    if (!classTemplate) return;
    // An instance that declared nothing of its own finds each of the template's
    // properties under the template's id, so long as no two siblings share a name:
    // the copy can then go by id, and skip every value whose copy would store
    // nothing. The writes are independent, so their order does not matter.
    // Resetting a scene's cameras is most of making and emptying a scene.
    if (mTable && mTable->GetTemplate() == classTemplate && !classTemplate->GetTemplate() &&
        !mTable->HoldsDefinitions() && classTemplate->NamesEveryChildOnce()) {
        FbxDynArray<int32_t> ids;
        mTable->ListValuesToReset(ids);
        for (int32_t id : ids)
            FbxPropertyRef(mTable.get(), id).CopyValueFrom(FbxPropertyRef(classTemplate, id));
        return;
    }
    CopyPropertyTree(RootProperty(), FbxPropertyRef(classTemplate, kRootPropertyId));
}

bool FbxObject::HasSamePropertyValues(const FbxObject& other) const {
    if (GetClassHandle() != other.GetClassHandle() || !mTable || !other.mTable) return false;
    const FbxPropertyRef root = RootProperty();
    const FbxPropertyRef otherRoot = other.RootProperty();
    auto countOf = [](const FbxPropertyRef& top) {
        int32_t count = 0;
        for (FbxPropertyRef p = top.GetFirstDescendant(); p.IsValid(); p = top.GetNextDescendant(p)) ++count;
        return count;
    };
    if (countOf(root) != countOf(otherRoot)) return false;
    FbxPropertyRef theirs = otherRoot.GetFirstDescendant();
    for (FbxPropertyRef mine = root.GetFirstDescendant(); mine.IsValid(); mine = root.GetNextDescendant(mine),
                        theirs = theirs.IsValid() ? otherRoot.GetNextDescendant(theirs) : theirs) {
        if (mine.GetValueType() == FbxValueType::Reference) continue;
        FbxPropertyRef match = theirs;
        if (!match.IsValid() || std::strcmp(match.GetNameText(), mine.GetNameText()) != 0) {
            match = otherRoot.FindChildOfType(mine.GetNameText(), mine.GetDataType(), FbxNameMatch::eExact);
        }
        if (!match.IsValid() || !mine.HasSameValue(match)) return false;
    }
    return true;
}

FbxObject* FbxObject::Duplicate(CloneType type, FbxObject* container, FbxCloneMap*) const {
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
    // Through the manager when there is one, so the copy is listed and ends with it.
    FbxObject* copy = mManager ? mManager->CreateObjectOfClass(GetClassHandle(), GetName(), container, source)
                               : GetClassHandle().Instantiate(nullptr, GetName(), source);
    if (!copy) return nullptr;
    copy->SetRuntimeClassHandle(GetClassHandle());
    if (!mManager && container) container->AttachSourceObject(copy);
    copy->CopyFrom(*this);
    return copy;
}

}  // namespace vuvuvu
