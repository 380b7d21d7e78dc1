#pragma once
// The attribute of a switcher node: an animatable "Camera Index" that picks one
// of a list of camera names. The switcher owns its names.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"

namespace vuvuvu {

class FbxCameraSwitcher : public FbxNodeAttribute {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxCameraSwitcher* Create(FbxObjectManager* manager, const char* name);

    using FbxNodeAttribute::FbxNodeAttribute;
    ~FbxCameraSwitcher() override;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: property values, and copies of the source's names in
    // place of this switcher's.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void DeclareProperties(bool firstInstance) override;
    void TearDown(bool recursive) override;
    int32_t GetAttributeType() const override { return eCameraSwitcher; }

    // Appended in order; equal names are kept apart.
    void AddCameraName(const char* name);
    void ClearCameraNames();
    int32_t GetCameraNameCount() const { return mCameraNames.Count(); }
    // Null outside the names.
    const char* GetCameraName(int32_t index) const;

    int32_t GetCameraIndex() const;
    void SetCameraIndex(int32_t index);

    FbxPropertyRef CameraIndex;

private:
    FbxOwningArray<FbxCharString> mCameraNames;
};

}  // namespace vuvuvu
