#pragma once
// What the scene's fix-up passes ask of a geometry's layers: the material and
// texture channels of each layer (at most one per kind), with their reference
// mode, their direct array of object references and their index array. The
// geometry's layer container (geometry subsystem) implements it; a geometry
// without it has no channels for the passes.

#include <cstdint>

#include "vuvuvu/objects/FbxCloneParticipants.h"

namespace vuvuvu {

class FbxObject;

class FbxLayerChannelEditor {
public:
    // The channel's node instance when it is not attached to one.
    static constexpr int32_t kNoInstance = -1;

    virtual int32_t GetChannelLayerCount() const = 0;
    virtual bool HasChannel(int32_t layer, FbxLayerChannelKind kind) const = 0;
    // The calls below are made only for a channel that is present.
    virtual FbxLayerReferenceMode GetReferenceMode(int32_t layer, FbxLayerChannelKind kind) const = 0;
    virtual void SetReferenceMode(int32_t layer, FbxLayerChannelKind kind, FbxLayerReferenceMode mode) = 0;

    virtual int32_t GetDirectCount(int32_t layer, FbxLayerChannelKind kind) const = 0;
    virtual FbxObject* GetDirectAt(int32_t layer, FbxLayerChannelKind kind, int32_t index) const = 0;
    // -1 when the array does not hold the object.
    virtual int32_t IndexOfDirect(int32_t layer, FbxLayerChannelKind kind, const FbxObject* object) const = 0;
    // The position of the appended reference, -1 when it could not be added.
    virtual int32_t AddDirect(int32_t layer, FbxLayerChannelKind kind, FbxObject* object) = 0;
    virtual void ClearDirect(int32_t layer, FbxLayerChannelKind kind) = 0;

    virtual int32_t GetIndexCount(int32_t layer, FbxLayerChannelKind kind) const = 0;
    virtual int32_t GetIndexAt(int32_t layer, FbxLayerChannelKind kind, int32_t index) const = 0;
    virtual void SetIndexAt(int32_t layer, FbxLayerChannelKind kind, int32_t index, int32_t value) = 0;
    // Moves the entries from the index on up by one.
    virtual void InsertIndexAt(int32_t layer, FbxLayerChannelKind kind, int32_t index, int32_t value) = 0;

    // Attaches the channel to the geometry for the node instance (a material
    // channel's direct array then belongs to that instance), or to none.
    virtual void AttachChannelToInstance(int32_t layer, FbxLayerChannelKind kind, int32_t instance) = 0;
    // Destroys the channel and takes it out of its layer.
    virtual void DestroyChannel(int32_t layer, FbxLayerChannelKind kind) = 0;

protected:
    ~FbxLayerChannelEditor() = default;
};

}  // namespace vuvuvu
