#pragma once
// The process-wide registry of classes, ordered by class name, and the tree that
// maps the (type name, subtype) pair a file names to a class. The registry owns
// every class record, also one whose name was taken already and that only its
// handle reaches; the type tree belongs to the object manager that registered
// the classes and only points at records.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/objects/FbxClassHandle.h"
#include "vuvuvu/objects/FbxClassTable.h"

namespace vuvuvu {

class FbxClassTypeTree {
public:
    FbxClassTypeTree() = default;
    FbxClassTypeTree(const FbxClassTypeTree&) = delete;
    FbxClassTypeTree& operator=(const FbxClassTypeTree&) = delete;

    // Exact and case-sensitive; a null text is the empty one.
    FbxClassHandle FindClassByTypeAndSubtype(const char* typeName, const char* subtype) const;
    int32_t Count() const { return mTree.Count(); }

private:
    friend class FbxClassRegistry;

    struct Pair {
        const char* typeName;
        const char* subtype;
    };
    // The pair is copied in: renaming a class later must not reorder the tree
    // under its nodes.
    struct Key {
        explicit Key(const Pair& pair) : typeName(pair.typeName), subtype(pair.subtype) {}
        FbxCharString typeName;
        FbxCharString subtype;
    };
    struct ByPair {
        static int Compare(const Key& node, const Pair& pair);
    };

    // False when the pair is taken: the first class keeps it.
    bool Add(FbxClassHandle handle);

    FbxRedBlackMap<Key, FbxClassInfo*, ByPair> mTree;
};

class FbxClassRegistry {
public:
    FbxClassRegistry() = default;
    ~FbxClassRegistry();
    FbxClassRegistry(const FbxClassRegistry&) = delete;
    FbxClassRegistry& operator=(const FbxClassRegistry&) = delete;

    // The process-wide registry, made on first use (never before main).
    static FbxClassRegistry& Get();

    // A new record under the name, or only reachable through the returned handle
    // when the name is taken; entered into the type tree when a type name is
    // given and the pair is free.
    FbxClassHandle AddClassRecord(FbxClassTypeTree& types, const char* className, FbxClassHandle parent,
                                  FbxClassAllocator allocator, const char* typeName = nullptr,
                                  const char* subtype = nullptr);
    // As AddClassRecord, but the record the name reaches serves again when its
    // parent, allocator, type name and subtype are the given ones (entered into
    // the type tree when the pair is free there): a process whose managers each
    // register the same class at run time keeps one record of it.
    FbxClassHandle FindOrAddClassRecord(FbxClassTypeTree& types, const char* className, FbxClassHandle parent,
                                        FbxClassAllocator allocator, const char* typeName = nullptr,
                                        const char* subtype = nullptr);
    // Exact and case-sensitive; null when no class has the name.
    FbxClassHandle FindClassByName(const char* name) const;
    // In class-name order (bytes as unsigned values): the first class for a null
    // handle; null after the last or for a handle the name order does not hold.
    FbxClassHandle NextClass(FbxClassHandle handle) const;
    FbxClassHandle OverrideClassAllocator(FbxClassHandle handle, FbxClassAllocator allocator);

    // Classes reachable by name, and all records the registry owns.
    int32_t ClassCount() const { return mNames.Count(); }
    int32_t RecordCount() const { return mRecords.Count(); }
    // Every record in the order made, those under a taken name included; null
    // outside 0 ..< RecordCount().
    FbxClassHandle RecordAt(int32_t index) const;

    // Registers the table's rows and steps in place order and fills the rows'
    // static handles.
    void RegisterClasses(FbxClassTypeTree& types, const FbxClassTable& table = FbxClassTable::Get());
    // Undoes the steps (last first), nulls the static handles registration
    // filled and destroys every record. Type trees that point at the records
    // must be dropped with them.
    void UnregisterClasses();

private:
    struct ByName {
        static int Compare(const FbxClassInfo* node, const char* name);
        static int Compare(const FbxClassInfo* node, const FbxClassInfo* other);
    };
    using UndoStep = void (*)();

    void RegisterRow(FbxClassTypeTree& types, const FbxClassRow& row);

    FbxRedBlackMap<FbxClassInfo*, FbxNoValue, ByName> mNames;
    FbxOwningArray<FbxClassInfo> mRecords;
    FbxDynArray<FbxClassHandle*> mFilledHandles;
    FbxDynArray<UndoStep> mUndoSteps;
};

}  // namespace vuvuvu
