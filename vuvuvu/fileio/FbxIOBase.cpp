/*
 * Gives importers and exporters a file name with a status that restarts alongside it, and picks a
 * format id from a file name by asking the manager's registry, with the native format as fallback.
 */
#include "vuvuvu/fileio/FbxIOBase.h"

#include "vuvuvu/fileio/FbxFormatRegistry.h"

namespace vuvuvu {

constinit FbxClassHandle FbxIOBase::ClassId;

FbxObject* FbxIOBase::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxIOBase>(manager, name, source);
}

void FbxIOBase::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    SetObjectFlags(eSavable, false);
}

bool FbxIOBase::Initialize(const char* fileName, int32_t, FbxIOSettings*) {
    SetFileName(fileName);
    return true;
}

// Clearing the status keeps errors reported for the previous file from being taken for errors of
// the new one.
void FbxIOBase::SetFileName(const char* fileName) {
    mFileName = fileName;
    mStatus.Clear();
}

int32_t FbxIOBase::DetectReaderFormat(const char* fileName) const {
    const FbxFormatRegistry* registry = FbxFormatRegistry::Of(GetManager());
    if (!registry) return -1;
    int32_t id = -1;
    // An unknown extension sets id to -1, so id is used only on success.
    return registry->FindReaderByExtension(fileName, id) ? id : registry->GetNativeReaderId();
}

int32_t FbxIOBase::DetectWriterFormat(const char* fileName) const {
    const FbxFormatRegistry* registry = FbxFormatRegistry::Of(GetManager());
    if (!registry) return -1;
    int32_t id = -1;
    return registry->FindWriterByExtension(fileName, id) ? id : registry->GetNativeWriterId();
}

}  // namespace vuvuvu
