#pragma once
// The start-up and shut-down sequences of object managers. The manager's own work
// and that of every subsystem above it run as steps at fixed places, so the order
// is the same whichever subsystems a program links; a subsystem that is not built
// has no steps. A subsystem hands in its steps from its registration table (see
// vuvuvu/FbxAllSubsystems.h), so they are in place before main.

#include <cstdint>
#include <memory>
#include <span>

#include "vuvuvu/base/containers/FbxDynArray.h"

namespace vuvuvu {

class FbxObjectManager;

enum class FbxManagerStepScope : int32_t {
    eEveryManager = 0,
    // Start-up steps run for the first live manager only, shut-down steps for the last.
    eProcess = 1,
};

struct FbxManagerStep {
    int32_t place;  // unique within its sequence; steps run in increasing place
    const char* name;
    FbxManagerStepScope scope;
    void (*run)(FbxObjectManager& manager);
};

// The fixed places. Gaps are left for steps that belong between these.
namespace FbxStartUpPlace {
constexpr int32_t kTimeGlobals = 10;
constexpr int32_t kCurveKeyPools = 20;  // animation
constexpr int32_t kNamePool = 30;
constexpr int32_t kContentPeripherals = 40;
constexpr int32_t kPrivateRecord = 50;
constexpr int32_t kFormatRegistry = 60;  // import framework
constexpr int32_t kClasses = 70;
constexpr int32_t kDataTypes = 80;
constexpr int32_t kLibraries = 90;  // rigging and scene extras
}  // namespace FbxStartUpPlace

namespace FbxShutDownPlace {
constexpr int32_t kPlugins = 10;
constexpr int32_t kLibraries = 20;
constexpr int32_t kDocuments = 30;
constexpr int32_t kObjects = 40;
constexpr int32_t kDefaultEvaluator = 50;
constexpr int32_t kUserNotifications = 60;
constexpr int32_t kDataTypes = 70;
constexpr int32_t kClasses = 75;
constexpr int32_t kFormatRegistry = 80;  // import framework
constexpr int32_t kPrivateRecord = 85;
constexpr int32_t kMessageEmitter = 88;
constexpr int32_t kNamePool = 90;
constexpr int32_t kCurveKeyPools = 92;  // animation
constexpr int32_t kContentPeripherals = 94;
constexpr int32_t kFilterCache = 96;
constexpr int32_t kXmlParser = 98;
}  // namespace FbxShutDownPlace

struct FbxManagerStepSet {
    const char* subsystem;
    std::span<const FbxManagerStep> startUp;
    std::span<const FbxManagerStep> shutDown;
};

class FbxManagerSteps {
public:
    using Trace = void (*)(const char* stepName, bool startUp);

    // Holds the object model's own steps from the start.
    FbxManagerSteps();
    ~FbxManagerSteps();
    FbxManagerSteps(const FbxManagerSteps&) = delete;
    FbxManagerSteps& operator=(const FbxManagerSteps&) = delete;

    static FbxManagerSteps& Get();

    // The set must be static data. A set already held is not added twice.
    void AddStepSet(const FbxManagerStepSet& set);

    // Runs every step of the sequence in place order; first (start-up) or last
    // (shut-down) says whether the process-wide steps take part.
    void RunStartUp(FbxObjectManager& manager, bool first) const;
    void RunShutDown(FbxObjectManager& manager, bool last) const;

    // Told the name of each step as it runs; null for none.
    static void SetTrace(Trace trace);

private:
    void Run(FbxObjectManager& manager, bool includeProcess, bool startUp) const;

    // Its blocks take the default handlers' path, as the process-wide sequences live
    // to the process's end.
    struct StepSets;  // the process-wide list, kept in the source
    struct StepSetsEnd {
        void operator()(StepSets* sets) const noexcept;
    };
    std::unique_ptr<StepSets, StepSetsEnd> mSets;
};

}  // namespace vuvuvu
