/*
 * Reads and edits a class record through a handle, answering with an empty text, null, 0 or false
 * when there is no record. Type name and prefix can come from an ancestor by walking the parent
 * links towards the root; allocator and subtype come from the record alone. The setters are const
 * because they change the record and not the handle, so a change shows through every handle to
 * that record.
 */
#include "vuvuvu/objects/FbxClassHandle.h"

namespace vuvuvu {

FbxClassInfo::FbxClassInfo(const char* className, const FbxClassInfo* parent, FbxClassAllocator allocator,
                           const char* typeName, const char* subtype)
    : mClassName(className), mParent(parent), mAllocator(allocator), mTypeName(typeName), mSubtype(subtype) {}

const char* FbxClassHandle::Name() const {
    return mInfo ? mInfo->mClassName.Text() : "";
}

FbxClassHandle FbxClassHandle::Parent() const {
    return FbxClassHandle(mInfo ? const_cast<FbxClassInfo*>(mInfo->mParent) : nullptr);
}

FbxClassAllocator FbxClassHandle::Allocator() const {
    return mInfo ? mInfo->mAllocator : nullptr;
}

const char* FbxClassHandle::FileTypeName(bool inherit) const {
    if (!mInfo) return "";
    if (!inherit) return mInfo->mTypeName.Text();
    for (const FbxClassInfo* info = mInfo; info; info = info->mParent) {
        if (!info->mTypeName.IsEmpty()) return info->mTypeName.Text();
    }
    return "";
}

const char* FbxClassHandle::Subtype() const {
    return mInfo ? mInfo->mSubtype.Text() : "";
}

// As registered, a class directly under FbxCollection without a prefix of its own gets
// "Collection::", while FbxObject, a root without one, gets the empty text.
const char* FbxClassHandle::NamePrefix() const {
    for (const FbxClassInfo* info = mInfo; info; info = info->mParent) {
        if (!info->mNamePrefix.IsEmpty()) return info->mNamePrefix.Text();
    }
    return "";
}

FbxObject* FbxClassHandle::Instantiate(FbxObjectManager* manager, const char* name,
                                       const FbxObject* source) const {
    // A parent's allocator is not tried in place of a missing one.
    if (!mInfo || !mInfo->mAllocator) return nullptr;
    return mInfo->mAllocator(manager, name, source);
}

// Stores the pointer only; a table set before is neither freed nor handed back.
bool FbxClassHandle::SetTemplateTable(FbxPropertyTable* table) const {
    if (!mInfo) return false;
    mInfo->mTemplate = table;
    return true;
}

int32_t FbxClassHandle::InstanceCount() const {
    return mInfo ? mInfo->mInstanceCount : 0;
}

// FindOrAddClassRecord compares allocators, so after a change here a request with the former one
// no longer reuses this record.
bool FbxClassHandle::SetAllocator(FbxClassAllocator allocator) const {
    if (!mInfo) return false;
    mInfo->mAllocator = allocator;
    return true;
}

bool FbxClassHandle::SetTypeName(const char* typeName) const {
    if (!mInfo) return false;
    mInfo->mTypeName = typeName;
    return true;
}

bool FbxClassHandle::SetSubtype(const char* subtype) const {
    if (!mInfo) return false;
    mInfo->mSubtype = subtype;
    return true;
}

void FbxClassHandle::SetNamePrefix(const char* prefix) const {
    if (mInfo) mInfo->mNamePrefix = prefix;
}

}  // namespace vuvuvu
