#pragma once
// What a property asks of the animation subsystem: its evaluator, its curve
// nodes on layers and the curves of their channels. The object model cannot
// link animation, so animation implements this and installs it when its stack
// and layer classes are linked in; without it every lookup answers none.

#include <cstdint>

namespace vuvuvu {

class FbxObject;
class FbxPropertyRef;

class FbxPropertyAnimation {
public:
    // The installed implementation, null when animation is not linked in.
    static FbxPropertyAnimation* Installed();
    static void Install(FbxPropertyAnimation* animation);

    // The owner's scene's evaluator, or the manager's default one for an owner
    // in no scene.
    virtual FbxObject* Evaluator(const FbxPropertyRef& property) = 0;
    // The first curve node among the property's sources that is a member of the
    // layer, as the property's evaluator answers it.
    virtual FbxObject* FindCurveNode(const FbxPropertyRef& property, FbxObject* layer) = 0;
    // Null when the layer is no layer or the property cannot be animated there.
    virtual FbxObject* AddCurveNode(const FbxPropertyRef& property, FbxObject* layer) = 0;
    // The property's owner when that is a layer, else the first layer of the
    // stack; a null stack means the scene's current stack when current is set,
    // else its first one. Null when the owner is in no scene.
    virtual FbxObject* LayerOfStack(const FbxPropertyRef& property, FbxObject* stack, bool current) = 0;
    // -1 when no channel has the name; 0 for null or "".
    virtual int32_t ChannelIndex(FbxObject* curveNode, const char* channelName) = 0;
    // The channel's first curve, in the sub-node the property name finds.
    virtual FbxObject* ChannelCurve(FbxObject* curveNode, int32_t channel, const char* propertyName) = 0;
    virtual FbxObject* CreateChannelCurve(FbxObject* curveNode, const char* propertyName,
                                          const char* channelName) = 0;
    // Whether the first curve of any of the node's own channels has keys.
    virtual bool HasKeyedCurves(FbxObject* curveNode) = 0;

protected:
    ~FbxPropertyAnimation() = default;
};

}  // namespace vuvuvu
