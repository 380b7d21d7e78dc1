#pragma once
// The base of the scene's materials: it names a shading model. Textures attach to a
// material as sources of its properties; a material attaches to a node as a source
// of the node.

#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {

class FbxSurfaceMaterial : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxSurfaceMaterial* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager; otherwise made in the
    // container's manager and connected to it as a source.
    static FbxSurfaceMaterial* CreateInContainer(FbxObject* container, const char* name);

    // The property names, which the readers use too.
    static constexpr const char* kShadingModel = "ShadingModel";
    static constexpr const char* kMultiLayer = "MultiLayer";

    using FbxObject::FbxObject;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void DeclareProperties(bool firstInstance) override;

    const FbxPropertyRef& ShadingModel() const { return mShadingModel; }
    const FbxPropertyRef& MultiLayer() const { return mMultiLayer; }

protected:
    // For the derived classes' creators.
    static FbxObject* CreateOfClass(FbxClassHandle classId, FbxObjectManager* manager, const char* name);
    static FbxObject* CreateOfClassIn(FbxClassHandle classId, FbxObject* container, const char* name);

private:
    FbxPropertyRef mShadingModel;
    FbxPropertyRef mMultiLayer;
};

}  // namespace vuvuvu
