#pragma once
// Animation stacks and layers. A stack is one clip of a scene: its members are
// its layers. A layer's members are curve nodes; its properties say how the
// evaluator blends it over the layers before it. Connections never own their ends.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/objects/FbxCollection.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/scenegraph/FbxTakeInfoTarget.h"

namespace vuvuvu {

class FbxAnimCurve;
class FbxAnimCurveNode;

class FbxAnimStack : public FbxCollection, public FbxTakeInfoTarget {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxAnimStack* Create(FbxObjectManager* manager, const char* name);
    // Null when the container or its manager is missing.
    static FbxAnimStack* CreateInContainer(FbxObject* container, const char* name);
    // The number of FbxAnimLayer sources of the object (for a stack: its layers).
    static int32_t CountLayers(const FbxObject* object);

    FbxAnimStack(FbxObjectManager* manager, const char* name) : FbxCollection(manager, name) {}
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void DeclareProperties(bool firstInstance) override;
    // A layer joining or leaving the stack (destroyed ones included) makes
    // everything the evaluator of the stack's scene computed stale.
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override;

    FbxTimeSpan GetLocalSpan() const;
    FbxTimeSpan GetReferenceSpan() const;
    void SetLocalSpan(const FbxTimeSpan& span);
    void SetReferenceSpan(const FbxTimeSpan& span);
    void ResetFromTakeInfo(const FbxTakeRecord* record) override;
    // Layer i in connection order, or null.
    class FbxAnimLayer* GetLayer(int32_t index) const;

    FbxPropertyRef Description;
    FbxPropertyRef LocalStart;
    FbxPropertyRef LocalStop;
    FbxPropertyRef ReferenceStart;
    FbxPropertyRef ReferenceStop;
};

class FbxAnimLayer : public FbxCollection {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxAnimLayer* Create(FbxObjectManager* manager, const char* name);
    static FbxAnimLayer* CreateInContainer(FbxObject* container, const char* name);

    enum BlendMode : int32_t { eBlendAdditive = 0, eBlendOverride = 1, eBlendOverridePassthrough = 2 };
    enum RotationAccumulationMode : int32_t { eRotationByLayer = 0, eRotationByChannel = 1 };
    enum ScaleAccumulationMode : int32_t { eScaleMultiply = 0, eScaleAdditive = 1 };

    FbxAnimLayer(FbxObjectManager* manager, const char* name) : FbxCollection(manager, name) {}
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void DeclareProperties(bool firstInstance) override;
    // A curve node joining or leaving the layer may make it usable or not: the
    // evaluator looks at the layers again.
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override;
    virtual FbxAnimLayer* GetLayer() { return this; }

    // A curve node typed after an animatable property, in the layer's scene,
    // connected to the layer and to the property (which becomes animated). Null
    // for an invalid or non-animatable property or a layer outside any scene.
    FbxAnimCurveNode* AddCurveNodeForProperty(const FbxPropertyRef& property);
    // Bit t of "BlendModeBypass" for value types 1 to 23; false outside.
    bool GetBlendModeBypass(int32_t valueType) const;
    void SetBlendModeBypass(int32_t valueType, bool on);

    FbxPropertyRef Weight;
    FbxPropertyRef Mute;
    FbxPropertyRef Solo;
    FbxPropertyRef Lock;
    FbxPropertyRef Color;
    FbxPropertyRef BlendModeProperty;
    FbxPropertyRef RotationAccumulationModeProperty;
    FbxPropertyRef ScaleAccumulationModeProperty;
    FbxPropertyRef BlendModeBypass;
};

// Every curve of every channel of every curve node of every layer of the stack,
// in that order. The array is emptied first.
void CollectStackCurves(const FbxAnimStack* stack, FbxDynArray<FbxAnimCurve*>& curves);
// The curves of the curve nodes that animate the object's properties (depth
// first below its root) on the stack's layers, layer by layer.
void CollectPropertyCurves(const FbxObject* object, const FbxAnimStack* stack,
                           FbxDynArray<FbxAnimCurve*>& curves);

}  // namespace vuvuvu
