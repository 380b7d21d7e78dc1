#pragma once
// One morph channel of a blend shape: its weight ("DeformPercent") and its
// target shapes, connected as its sources in order, each with the weight at
// which it applies fully.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geometry/FbxSubDeformer.h"

namespace vuvuvu {

class FbxBlendShape;
class FbxShape;

class FbxBlendShapeChannel : public FbxSubDeformer {
public:
    // The full weight of a target the weight array does not reach: a target
    // joined by SetOwnerChannel or by a shape copy brings none.
    static constexpr double kDefaultFullWeight = 100.0;

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxBlendShapeChannel* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxBlendShapeChannel* CreateInContainer(FbxObject* container, const char* name);

    using FbxSubDeformer::FbxSubDeformer;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // "DeformPercent", new copies of the other's targets and its full weights.
    FbxObject& CopyFrom(const FbxObject& other) override;
    // A same-class clone clones its targets, records every pair in the map when
    // one is given and ends with the source's full weights.
    FbxObject* Duplicate(CloneType type, FbxObject* container, FbxCloneMap* cloneMap) const override;
    // The same clone with each target cloned by FbxShape::DuplicateLayout, for a
    // caller that gives every target its values anew. Null without a manager.
    FbxBlendShapeChannel* DuplicateWithTargetLayouts() const;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void ListTypeFlags(FbxTextList& flags) const override;
    int32_t SubDeformerTypeCode() const override { return eBlendShapeChannel; }

    // --- Targets ---
    // Appends the full weight, then connects the shape; a refused connection
    // takes the weight back out.
    bool AppendTargetShape(FbxShape* shape, double fullWeight);
    int32_t TargetShapeCount() const;
    FbxShape* TargetShapeAt(int32_t index) const;
    // -1 when the shape is no target.
    int32_t TargetShapeIndex(const FbxShape* shape) const;
    // The shape when it was disconnected; its full weight goes with it.
    FbxShape* RemoveTargetShape(FbxShape* shape);

    // --- Full weights, in target order ---
    // Exactly n weights, new ones 0; false, changing nothing, for a negative n.
    bool ResizeFullWeights(int32_t n);
    int32_t FullWeightCount() const { return mFullWeights.Count(); }
    // Null while there are none; readers fill the weights through it after sizing them.
    double* FullWeightData() { return mFullWeights.Data(); }
    const double* FullWeightData() const { return mFullWeights.Data(); }
    // kDefaultFullWeight for an index the weight array does not reach.
    double TargetFullWeight(int32_t index) const;

    FbxBlendShape* GetBlendShape() const;
    // "DeformPercent" 0, no targets and no full weights.
    void ResetChannel();

    FbxPropertyRef DeformPercent;

private:
    FbxBlendShapeChannel* DuplicateChannel(FbxObject* container, FbxCloneMap* cloneMap,
                                           bool layoutsOnly) const;

    FbxDynArray<double> mFullWeights;
};

}  // namespace vuvuvu
