/*
 * Keeps an ordered list of camera names beside an animatable index property. The names live
 * outside the property system, so copying, teardown and destruction handle them explicitly next to
 * the base class work. The index is stored and read without being checked against the list.
 */
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxCameraSwitcher::ClassId;

FbxObject* FbxCameraSwitcher::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxCameraSwitcher>(manager, name, source);
}

FbxCameraSwitcher* FbxCameraSwitcher::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxCameraSwitcher*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxCameraSwitcher::~FbxCameraSwitcher() {
    ClearCameraNames();
}

void FbxCameraSwitcher::DeclareProperties(bool firstInstance) {
    FbxNodeAttribute::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer d(RootProperty(), firstInstance);
    CameraIndex = d.Integer("Camera Index", 1, FbxAnimatable::eYes);
}

void FbxCameraSwitcher::TearDown(bool recursive) {
    ClearCameraNames();
    FbxNodeAttribute::TearDown(recursive);
}

FbxObject& FbxCameraSwitcher::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    const FbxCameraSwitcher& source = static_cast<const FbxCameraSwitcher&>(other);
    // Copying onto itself has to leave before the clear below, which would empty the very list the
    // loop reads.
    if (&source == this) return FbxNodeAttribute::CopyFrom(other);
    ClearCameraNames();
    FbxNodeAttribute::CopyFrom(other);
    // Each name is added as a new string, so the two switchers share none and either can be
    // cleared alone.
    for (const FbxCharString* name : source.mCameraNames) AddCameraName(name->Text());
    return *this;
}

void FbxCameraSwitcher::AddCameraName(const char* name) {
    // A null name becomes an empty entry, so it still takes a position in the list.
    mCameraNames.Append(FbxMakeOwned<FbxCharString>(name ? name : ""));
}

void FbxCameraSwitcher::ClearCameraNames() {
    mCameraNames.Clear();
}

const char* FbxCameraSwitcher::GetCameraName(int32_t index) const {
    // Positions count from 0: with three names, 0 to 2 are valid and 3 gives null.
    if (index < 0 || index >= mCameraNames.Count()) return nullptr;
    return mCameraNames[index]->Text();
}

int32_t FbxCameraSwitcher::GetCameraIndex() const {
    return FbxAttributeInt(CameraIndex, FbxValueType::Integer);
}

void FbxCameraSwitcher::SetCameraIndex(int32_t index) {
    FbxStoreInt(CameraIndex, index, FbxValueType::Integer);
}

}  // namespace vuvuvu
