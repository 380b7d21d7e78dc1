#pragma once
// Test programs link the whole library, so every built-in class is registered as
// in a user's program. Tests add classes of their own through these:
// FbxTestClassRegistrar hands a row set to the class table before main (rows at
// FbxClassTable::kProgramPlace, under names no built-in class has), and
// FbxClassStandIns lets a lower layer's test put its stand-ins where the layer
// expects a higher class (a scene, an evaluator, a geometry ...) for its lifetime.

#include <initializer_list>
#include <utility>
#include <vector>

#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"

namespace vuvuvu {

// The class-table place of every test's own classes.
constexpr int32_t kOwn = FbxClassTable::kProgramPlace;

struct FbxTestClassRegistrar {
    explicit FbxTestClassRegistrar(const FbxClassRowSet& set) { FbxClassTable::Get().AddRowSet(set); }
};

class FbxClassStandIns {
public:
    using Slot = FbxClassSlot FbxUpperClasses::*;

    // Each pair: the slot, and the stand-in's static handle (filled at registration).
    FbxClassStandIns(std::initializer_list<std::pair<Slot, const FbxClassHandle*>> standIns) {
        for (const auto& [slot, handle] : standIns) {
            FbxClassSlot& bound = FbxUpper().*slot;
            mSaved.emplace_back(&bound, bound);
            bound.Bind(*handle);
        }
    }
    ~FbxClassStandIns() {
        for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) *it->first = it->second;
    }
    FbxClassStandIns(const FbxClassStandIns&) = delete;
    FbxClassStandIns& operator=(const FbxClassStandIns&) = delete;

private:
    std::vector<std::pair<FbxClassSlot*, FbxClassSlot>> mSaved;
};

}  // namespace vuvuvu
