#pragma once
// A registered class: its record (names, parent, allocator, template, instance
// count) and the handle through which everything addresses it. Records belong
// to the class registry; a handle is a plain pointer and never owns.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

class FbxObject;
class FbxObjectManager;
class FbxPropertyTable;

// Makes an object of a class: (manager, object name, source object to copy or
// null) -> the new object, or null.
using FbxClassAllocator = FbxObject* (*)(FbxObjectManager* manager, const char* name,
                                         const FbxObject* source);

class FbxClassHandle;

class FbxClassInfo {
public:
    FbxClassInfo(const char* className, const FbxClassInfo* parent, FbxClassAllocator allocator,
                 const char* typeName, const char* subtype);
    FbxClassInfo(const FbxClassInfo&) = delete;
    FbxClassInfo& operator=(const FbxClassInfo&) = delete;

private:
    friend class FbxClassHandle;

    FbxCharString mClassName;
    const FbxClassInfo* mParent;
    FbxClassAllocator mAllocator;
    FbxCharString mTypeName;
    FbxCharString mSubtype;
    FbxCharString mNamePrefix;
    // The root of the class's property template, which the class's first
    // instance builds and its last one releases; not owned here.
    FbxPropertyTable* mTemplate = nullptr;
    int32_t mInstanceCount = 0;
};

// Every operation accepts a null handle: empty texts, no parent, no allocator,
// and it matches no class.
class FbxClassHandle {
public:
    // Constant-initialised, so a class's static handle (defined constinit) is null
    // before main runs, whichever file's start-up registers it first.
    constexpr FbxClassHandle() noexcept = default;
    constexpr explicit FbxClassHandle(FbxClassInfo* info) noexcept : mInfo(info) {}

    bool IsNull() const { return mInfo == nullptr; }
    explicit operator bool() const { return mInfo != nullptr; }
    FbxClassInfo* Info() const { return mInfo; }

    const char* Name() const;
    FbxClassHandle Parent() const;
    FbxClassAllocator Allocator() const;
    // The own type name; with inherit, an empty one falls back to the nearest
    // ancestor's non-empty type name.
    const char* FileTypeName(bool inherit) const;
    // Never inherited: a subtype names exactly one kind of object.
    const char* Subtype() const;
    // The own prefix, or the nearest ancestor's non-empty one.
    const char* NamePrefix() const;

    // True when this class is other or derives from it; false when either is null.
    // Inline: every class test of an object (IsA) comes here.
    bool Inherits(FbxClassHandle other) const {
        if (!other.mInfo) return false;
        for (const FbxClassInfo* info = mInfo; info; info = info->mParent) {
            if (info == other.mInfo) return true;
        }
        return false;
    }
    bool Equals(FbxClassHandle other) const { return mInfo == other.mInfo; }
    bool NotEquals(FbxClassHandle other) const { return mInfo != other.mInfo; }
    bool operator==(const FbxClassHandle& other) const { return mInfo == other.mInfo; }
    bool operator!=(const FbxClassHandle& other) const { return mInfo != other.mInfo; }

    // Null for a null handle or a class without allocator.
    FbxObject* Instantiate(FbxObjectManager* manager, const char* name, const FbxObject* source) const;

    // Inline: every object made or destroyed asks its class for these.
    FbxPropertyTable* TemplateTable() const { return mInfo ? mInfo->mTemplate : nullptr; }
    // The new count; 0 for a null handle.
    int32_t AddInstance() const { return mInfo ? ++mInfo->mInstanceCount : 0; }
    int32_t ReleaseInstance() const { return mInfo ? --mInfo->mInstanceCount : 0; }
    int32_t InstanceCount() const;

    // Nothing happens for a null handle; the setters then answer false. A class
    // keeps the (type name, subtype) pair it was entered under in a type tree.
    bool SetAllocator(FbxClassAllocator allocator) const;
    bool SetTypeName(const char* typeName) const;
    bool SetSubtype(const char* subtype) const;
    void SetNamePrefix(const char* prefix) const;

    void Reset() { mInfo = nullptr; }

private:
    // The template is the class's own: its first instance makes it and its last one
    // deletes it. A table from anywhere else would be deleted twice or read after
    // its owner freed it, so only the objects' lifecycle sets it. Answers false for
    // a null handle.
    friend class FbxObject;
    bool SetTemplateTable(FbxPropertyTable* table) const;

    FbxClassInfo* mInfo = nullptr;
};

}  // namespace vuvuvu
