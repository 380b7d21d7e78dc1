#pragma once
// What the legacy section readers (geometry, layer elements, deformers, shapes,
// materials, textures) work with beside the object they fill: the field file standing
// in the object's block, the status record their checks report to, where new objects
// go, the strict switch and the import options that turn parts of a geometry off. The
// FBX 6 and FBX 5 readers build one per document read; tests build one on a fixture.

#include <cstdint>
#include <functional>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/fileio/records/internal/FbxReadSwitches.h"

namespace vuvuvu {

class FbxErrorState;
class FbxFieldFile;
class FbxFileTexture;
class FbxObject;
class FbxObjectManager;
class FbxParsedTemplates;

struct FbxLegacySectionContext {
    FbxLegacySectionContext(FbxFieldFile& fieldFile, FbxErrorState& statusRecord,
                            FbxObjectManager& objectManager)
        : file(fieldFile), status(statusRecord), manager(objectManager) {}

    FbxFieldFile& file;
    FbxErrorState& status;
    FbxObjectManager& manager;
    // The scene new objects are created in; the manager when null.
    FbxObject* container = nullptr;
    // Off for relaxed reads ("RelaxedFbxCheck"): layer-element and polygon checks skipped.
    bool strict = true;
    // The import options a geometry read consults; all on until set from the settings.
    FbxReadSwitches options;
    // The format's property block of the current block into the object; none when empty.
    std::function<bool(FbxObject&)> readProperties;
    // FBX 5: the textures read from the current model's geometry, in file order.
    FbxDynArray<FbxFileTexture*>* textures = nullptr;
    // The folder of the file being read, for a texture's relative file name.
    FbxCharString fileFolder;
    // The container template files the read parsed (FBX 6 containers).
    FbxParsedTemplates* containerTemplates = nullptr;

    bool ReadProperties(FbxObject& object) const { return readProperties ? readProperties(object) : false; }

    // A new object of the class T, in the container when there is one.
    template <typename T>
    T* Create(const char* name) const {
        return container ? T::CreateInContainer(container, name) : T::Create(&manager, name);
    }
};

}  // namespace vuvuvu
