#include "vuvuvu/objects/FbxManagerSteps.h"

#include "vuvuvu/objects/internal/FbxProcessTable.h"

namespace vuvuvu {
namespace {

FbxManagerSteps::Trace gTrace = nullptr;

}  // namespace

// The object model's own steps live with the manager (FbxObjectManager.cpp).
extern const FbxManagerStepSet kObjectModelManagerSteps;

FbxManagerSteps::FbxManagerSteps() {
    AddStepSet(kObjectModelManagerSteps);
}

FbxManagerSteps::~FbxManagerSteps() {
    runtime_blocks::Free(static_cast<void*>(mSets));
}

FbxManagerSteps& FbxManagerSteps::Get() {
    static FbxManagerSteps steps;
    return steps;
}

void FbxManagerSteps::AddStepSet(const FbxManagerStepSet& set) {
    for (const FbxManagerStepSet* held : Sets()) {
        if (held == &set) return;
    }
    FbxProcessTableAppend(mSets, mCount, mCapacity, &set);
}

void FbxManagerSteps::RunStartUp(FbxObjectManager& manager, bool first) const {
    Run(manager, first, true);
}

void FbxManagerSteps::RunShutDown(FbxObjectManager& manager, bool last) const {
    Run(manager, last, false);
}

void FbxManagerSteps::SetTrace(Trace trace) {
    gTrace = trace;
}

void FbxManagerSteps::Run(FbxObjectManager& manager, bool includeProcess, bool startUp) const {
    // A handful of sets with a few steps each: picking the next place by a scan
    // keeps the sets as plain static data.
    int32_t done = INT32_MIN;
    for (;;) {
        const FbxManagerStep* next = nullptr;
        for (const FbxManagerStepSet* set : Sets()) {
            for (const FbxManagerStep& step : startUp ? set->startUp : set->shutDown) {
                if (step.place > done && (!next || step.place < next->place)) next = &step;
            }
        }
        if (!next) return;
        done = next->place;
        if (next->scope == FbxManagerStepScope::eProcess && !includeProcess) continue;
        if (gTrace) gTrace(next->name, startUp);
        next->run(manager);
    }
}

}  // namespace vuvuvu
