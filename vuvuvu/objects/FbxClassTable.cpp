/*
 * Holds the list of row sets that registration walks, and supplies the object model's own set. The
 * constructor adds that set, so it comes first; other sets are appended through AddRowSet, and the
 * registry reads them back by index. Only references to the sets are handed in, and sorting by
 * place is left to the registry.
 */
#include "vuvuvu/objects/FbxClassTable.h"

#include "vuvuvu/base/logs/FbxLogMessage.h"
#include "vuvuvu/base/memory/internal/FbxProcessTable.h"
#include "vuvuvu/objects/FbxCollection.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"

namespace vuvuvu {
namespace {

// The ten log-message classes are entered right after the classic evaluator's
// place, whether or not the animation classes are built.
constexpr int32_t kLogMessageClassesPlace = 35;

// Fits the step's signature; the log-message function needs neither the registry nor the type
// tree.
void RegisterLogMessageClasses(FbxClassRegistry&, FbxClassTypeTree&) {
    RegisterLogMessageClassNames();
}

constexpr FbxClassTableStep kObjectModelSteps[] = {
    {kLogMessageClassesPlace, RegisterLogMessageClasses, UnregisterLogMessageClassNames},
};

// The parent is given as the address of its static handle because that handle is still null here;
// registering row 1 fills it before row 14 reads it.
const FbxClassRow kObjectModelRows[] = {
    {1, &FbxObject::ClassId, "FbxObject", nullptr, FbxObject::Allocate, "Object", nullptr, nullptr},
    {14, &FbxCollection::ClassId, "FbxCollection", &FbxObject::ClassId, FbxCollection::Allocate, "Collection",
     nullptr, "Collection::"},
};

const FbxClassRowSet kObjectModelSet = {"objects", kObjectModelRows, kObjectModelSteps};

}  // namespace

struct FbxClassTable::RowSets : FbxProcessTable<FbxClassRowSet> {};

void FbxClassTable::RowSetsEnd::operator()(RowSets* sets) const noexcept {
    EndProcessTable(sets);
}

FbxClassTable::FbxClassTable() : mSets(MakeProcessTable<RowSets>()) {
    AddRowSet(kObjectModelSet);
}

FbxClassTable::~FbxClassTable() = default;

// Made on the first call, so start-up code in any source file can hand in rows without depending
// on initialisation order.
FbxClassTable& FbxClassTable::Get() {
    static FbxClassTable table;
    return table;
}

// Because of constinit the object needs no start-up code of its own and can be used before main.
FbxUpperClasses& FbxUpper() {
    static constinit FbxUpperClasses classes;
    return classes;
}

void FbxClassTable::AddRowSet(const FbxClassRowSet& set) {
    mSets->AddOnce(set);
}

int32_t FbxClassTable::RowSetCount() const {
    return mSets->Count();
}

const FbxClassRowSet& FbxClassTable::RowSetAt(int32_t index) const {
    return mSets->At(index);
}

}  // namespace vuvuvu
