#include "vuvuvu/fileio/internal/FbxFileIORegistration.h"

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/FbxFormatRegistry.h"
#include "vuvuvu/fileio/FbxIOBase.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/FbxManagerSteps.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {
namespace {

// Each row's place in the library's class table; a parent's place comes first.
const FbxClassRow kRows[] = {
    {8, &FbxIOSettings::ClassId, "FbxIOSettings", &FbxObject::ClassId, FbxIOSettings::Allocate, nullptr,
     nullptr, nullptr},
    {11, &FbxIOBase::ClassId, "FbxIOBase", &FbxObject::ClassId, FbxIOBase::Allocate, nullptr, nullptr,
     nullptr},
    {36, &FbxImporter::ClassId, "FbxImporter", &FbxIOBase::ClassId, FbxImporter::Allocate, nullptr, nullptr,
     nullptr},
};
const FbxClassRowSet kClasses = {"fileio", kRows, {}};

// Every manager has its format registry, which also declares the formats' options
// in new settings; it goes after the manager's objects, settings included. It
// starts with the built-in formats.
void MakeFormatRegistry(FbxObjectManager& manager) {
    FbxFormatRegistry* registry = FbxNew<FbxFormatRegistry>(FbxBuiltInFormats::RegisterAll);
    manager.SetFormatRegistry(registry);
    manager.SetFormatOptionSource(registry);
}

void EndFormatRegistry(FbxObjectManager& manager) {
    FbxFormatRegistry* registry = manager.GetFormatRegistry();
    manager.SetFormatOptionSource(nullptr);
    manager.SetFormatRegistry(nullptr);
    FbxDelete(registry);
}

constexpr FbxManagerStep kStartUp[] = {
    {FbxStartUpPlace::kFormatRegistry, "format registry", FbxManagerStepScope::eEveryManager,
     MakeFormatRegistry},
};
constexpr FbxManagerStep kShutDown[] = {
    {FbxShutDownPlace::kFormatRegistry, "format registry", FbxManagerStepScope::eEveryManager,
     EndFormatRegistry},
};
constexpr FbxManagerStepSet kManagerSteps = {"fileio", kStartUp, kShutDown};

}  // namespace

void FbxRegisterFileIO() {
    FbxClassTable::Get().AddRowSet(kClasses);
    FbxManagerSteps::Get().AddStepSet(kManagerSteps);
}

}  // namespace vuvuvu
