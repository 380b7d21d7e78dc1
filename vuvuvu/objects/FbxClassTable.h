#pragma once
// The table of built-in classes that registration walks. Each subsystem hands in
// its rows from its one registration table (see vuvuvu/FbxAllSubsystems.h), each
// row carrying its fixed place in the table, together with the steps that must run
// between rows; registration interleaves them all by place, so the order never
// depends on which subsystem handed in its rows first. A program linking
// vuvuvu::vuvuvu has every subsystem's rows here before main.

#include <cstdint>
#include <memory>
#include <span>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/objects/FbxClassHandle.h"

namespace vuvuvu {

class FbxClassRegistry;
class FbxClassTypeTree;

struct FbxClassRow {
    int32_t place;           // 1 to FbxClassTable::kPlaceCount, unique across the table, or kProgramPlace
    FbxClassHandle* handle;  // the class's static handle, filled at registration
    const char* className;
    // The parent's static handle, whose row has an earlier place; null for a root class.
    const FbxClassHandle* parent;
    FbxClassAllocator allocator;  // null: the class is not instanced
    const char* typeName;         // null: none, and the class stays out of the type tree
    const char* subtype;          // null: none
    const char* namePrefix;       // null: no prefix of its own
};

// Work that belongs between rows: it runs right after the row at afterPlace
// (or where that row would be while its class is not built yet). The undo runs
// when the classes are unregistered, steps in reverse order.
struct FbxClassTableStep {
    int32_t afterPlace;
    void (*run)(FbxClassRegistry& registry, FbxClassTypeTree& types);
    void (*undo)();  // may be null
};

struct FbxClassRowSet {
    const char* subsystem;
    std::span<const FbxClassRow> rows;
    std::span<const FbxClassTableStep> steps;
};

class FbxClassTable {
public:
    static constexpr int32_t kPlaceCount = 99;
    // The place of a program's own classes: they follow every built-in row, in the
    // order they were handed in.
    static constexpr int32_t kProgramPlace = 0;

    // Holds the object model's own rows and steps from the start.
    FbxClassTable();
    ~FbxClassTable();
    FbxClassTable(const FbxClassTable&) = delete;
    FbxClassTable& operator=(const FbxClassTable&) = delete;

    // The process-wide table, made on first use; the registry registers from it.
    static FbxClassTable& Get();

    // The set must outlive the table (static data). A set already held is not
    // added twice. Rows handed in after registration count from the next one.
    void AddRowSet(const FbxClassRowSet& set);

    int32_t RowSetCount() const;
    const FbxClassRowSet& RowSetAt(int32_t index) const;

private:
    // Its blocks take the default handlers' path, as the process-wide table lives to
    // the process's end.
    struct RowSets;  // the process-wide list, kept in the source
    struct RowSetsEnd {
        void operator()(RowSets* sets) const noexcept;
    };
    std::unique_ptr<RowSets, RowSetsEnd> mSets;
};

}  // namespace vuvuvu
