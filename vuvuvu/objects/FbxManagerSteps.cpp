#include "vuvuvu/objects/FbxManagerSteps.h"

#include "vuvuvu/base/memory/internal/FbxProcessTable.h"

namespace vuvuvu {
namespace {

FbxManagerSteps::Trace gTrace = nullptr;

}  // namespace

// The object model's own steps live with the manager (FbxObjectManager.cpp).
extern const FbxManagerStepSet kObjectModelManagerSteps;

struct FbxManagerSteps::StepSets : FbxProcessTable<FbxManagerStepSet> {};

void FbxManagerSteps::StepSetsEnd::operator()(StepSets* sets) const noexcept {
    EndProcessTable(sets);
}

FbxManagerSteps::FbxManagerSteps() : mSets(MakeProcessTable<StepSets>()) {
    AddStepSet(kObjectModelManagerSteps);
}

FbxManagerSteps::~FbxManagerSteps() = default;

FbxManagerSteps& FbxManagerSteps::Get() {
    static FbxManagerSteps steps;
    return steps;
}

void FbxManagerSteps::AddStepSet(const FbxManagerStepSet& set) {
    mSets->AddOnce(set);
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
        for (int32_t s = 0; s < mSets->Count(); ++s) {
            const FbxManagerStepSet& set = mSets->At(s);
            for (const FbxManagerStep& step : startUp ? set.startUp : set.shutDown) {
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
