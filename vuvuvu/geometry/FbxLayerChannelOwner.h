#pragma once
// What a layer element asks of the container that registers it: the layer
// container keeps a registry of the elements it made and frees them with its
// layers. The container implements this; elements reach it only through it.

#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxLayerChannel;

class FbxLayerChannelOwner {
public:
    // The container as an object: a material element binds to its nodes.
    virtual FbxObject* ChannelOwnerObject() = 0;
    virtual void RegisterChannel(FbxLayerChannel* channel) = 0;
    // An element not registered changes nothing.
    virtual void UnregisterChannel(FbxLayerChannel* channel) = 0;

protected:
    ~FbxLayerChannelOwner() = default;
};

}  // namespace vuvuvu
