/*
 * Gives a node one named member for each declared property and turns a use of that member into
 * work on the node's property table. A call on a member builds a temporary FbxPropertyRef and
 * passes the call on to it; two reads, GetValueTyped and GetDouble, skip that step. The template
 * number links name and property by picking a row of the declaration table in
 * FbxNodeProperties.cpp, so names, numbers and rows have to change together. A member is of use
 * only inside its node, and only after the node's DeclareProperties has run.
 */
#pragma once
// The handle members of a node's declared properties ("Lcl Translation" ...).
// Every node's handles name the same ids of its own table, the ids its class's
// declaration gave, so a node stores none of them: each member is an empty place
// that makes its FbxPropertyRef on use, from the node's table and the ids the
// node holds. A member answers every operation of FbxPropertyRef and converts to
// one wherever a handle is asked for.
//
// The members share one byte: they are the members of a union that is the only
// member of FbxNodePropertyHandles, the node's base, so each finds the node from
// its own address.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {

// A declaration is enough, as the class is only named as a reference here. The full class has to
// come later, because it derives from FbxNodePropertyHandles below.
class FbxNode;

// Index is the row number in kNodePropertyRows and so the slot in the ids the node holds. Being
// part of the type, it takes no room in the object.
template <int32_t Index>
class FbxNodePropertyHandle {
public:
    // Defaulted and therefore trivial, which lets the union below hold members of this class
    // without choosing one to construct.
    FbxNodePropertyHandle() = default;
    // A copy outside a node would work out a node from its own address and reach unrelated memory.
    // Code that wants to keep a handle takes an FbxPropertyRef, as in FbxPropertyRef order =
    // node.RotationOrder; with auto it would ask for the forbidden copy.
    FbxNodePropertyHandle(const FbxNodePropertyHandle&) = delete;
    FbxNodePropertyHandle& operator=(const FbxNodePropertyHandle&) = delete;

    // The handle itself: invalid before the node has declared its properties.
    FbxPropertyRef Ref() const;
    // Being implicit, it lets ReadEnum(InheritType) and the braces of LimitPropertiesOf take a
    // member as it is. Each conversion makes a fresh ref, so repeated work on one property can
    // convert once and reuse it.
    operator FbxPropertyRef() const { return Ref(); }

    // Reads reach the node's table directly: the handle need not find it by its key.
    bool GetValueTyped(void* buffer, FbxValueType type) const;
    double GetDouble() const;

// Forwarding the arguments keeps a name's overloads and default arguments usable, and
// decltype(auto) hands a returned reference on as a reference. The ref is a temporary that ends
// with the return statement, so a name added here must not return a reference into the ref itself.
// The wrappers are const even for setters, as the member itself holds nothing that could change. A
// braced list can't be passed through them, because its type can't be deduced.
#define VUVUVU_NODE_HANDLE_FORWARD(name)                \
    template <typename... Args>                         \
    decltype(auto) name(Args&&... args) const {         \
        return Ref().name(std::forward<Args>(args)...); \
    }
    // An FbxPropertyRef method without a line in this list can still be reached through Ref(), but
    // not with a plain dot on the member. GetValueTyped and GetDouble have no line because they
    // are declared above.
    VUVUVU_NODE_HANDLE_FORWARD(IsValid)
    VUVUVU_NODE_HANDLE_FORWARD(HasEntry)
    VUVUVU_NODE_HANDLE_FORWARD(IsSameAs)
    VUVUVU_NODE_HANDLE_FORWARD(IsDifferentFrom)
    VUVUVU_NODE_HANDLE_FORWARD(GetTable)
    VUVUVU_NODE_HANDLE_FORWARD(GetId)
    VUVUVU_NODE_HANDLE_FORWARD(GetOwner)
    VUVUVU_NODE_HANDLE_FORWARD(SetOwner)
    VUVUVU_NODE_HANDLE_FORWARD(HasTemplateOwner)
    VUVUVU_NODE_HANDLE_FORWARD(GetTemplateOwner)
    VUVUVU_NODE_HANDLE_FORWARD(SetValueTyped)
    VUVUVU_NODE_HANDLE_FORWARD(GetFloat)
    VUVUVU_NODE_HANDLE_FORWARD(GetMatrix)
    VUVUVU_NODE_HANDLE_FORWARD(GetBlob)
    VUVUVU_NODE_HANDLE_FORWARD(GetDistance)
    VUVUVU_NODE_HANDLE_FORWARD(GetStringValue)
    VUVUVU_NODE_HANDLE_FORWARD(CopyValueFrom)
    VUVUVU_NODE_HANDLE_FORWARD(HasSameValue)
    VUVUVU_NODE_HANDLE_FORWARD(GetValueSource)
    VUVUVU_NODE_HANDLE_FORWARD(IsNotDirectlyInherited)
    VUVUVU_NODE_HANDLE_FORWARD(SetValueSource)
    VUVUVU_NODE_HANDLE_FORWARD(HasDefaultValue)
    VUVUVU_NODE_HANDLE_FORWARD(GetName)
    VUVUVU_NODE_HANDLE_FORWARD(GetNameText)
    VUVUVU_NODE_HANDLE_FORWARD(GetLabel)
    VUVUVU_NODE_HANDLE_FORWARD(SetLabel)
    VUVUVU_NODE_HANDLE_FORWARD(GetHierarchicalName)
    VUVUVU_NODE_HANDLE_FORWARD(GetDataType)
    VUVUVU_NODE_HANDLE_FORWARD(GetValueType)
    VUVUVU_NODE_HANDLE_FORWARD(GetAttachedData)
    VUVUVU_NODE_HANDLE_FORWARD(SetAttachedData)
    VUVUVU_NODE_HANDLE_FORWARD(GetUserTag)
    VUVUVU_NODE_HANDLE_FORWARD(SetUserTag)
    VUVUVU_NODE_HANDLE_FORWARD(GetFlags)
    VUVUVU_NODE_HANDLE_FORWARD(TestFlag)
    VUVUVU_NODE_HANDLE_FORWARD(SetFlag)
    VUVUVU_NODE_HANDLE_FORWARD(IsFlagModified)
    VUVUVU_NODE_HANDLE_FORWARD(LimitsAllowed)
    VUVUVU_NODE_HANDLE_FORWARD(HasLimitLow)
    VUVUVU_NODE_HANDLE_FORWARD(HasLimitHigh)
    VUVUVU_NODE_HANDLE_FORWARD(GetLimitLow)
    VUVUVU_NODE_HANDLE_FORWARD(GetLimitHigh)
    VUVUVU_NODE_HANDLE_FORWARD(SetLimitLow)
    VUVUVU_NODE_HANDLE_FORWARD(SetLimitHigh)
    VUVUVU_NODE_HANDLE_FORWARD(SetLimits)
    VUVUVU_NODE_HANDLE_FORWARD(AddEnumItem)
    VUVUVU_NODE_HANDLE_FORWARD(GetEnumCount)
    VUVUVU_NODE_HANDLE_FORWARD(GetEnumItem)
    VUVUVU_NODE_HANDLE_FORWARD(GetParent)
    VUVUVU_NODE_HANDLE_FORWARD(GetFirstChild)
    VUVUVU_NODE_HANDLE_FORWARD(GetNextSibling)
    VUVUVU_NODE_HANDLE_FORWARD(GetFirstDescendant)
    VUVUVU_NODE_HANDLE_FORWARD(GetNextDescendant)
    VUVUVU_NODE_HANDLE_FORWARD(FindChildByName)
    VUVUVU_NODE_HANDLE_FORWARD(FindChildOfType)
    VUVUVU_NODE_HANDLE_FORWARD(FindByPath)
    VUVUVU_NODE_HANDLE_FORWARD(BeginBatch)
    VUVUVU_NODE_HANDLE_FORWARD(EndBatch)
    VUVUVU_NODE_HANDLE_FORWARD(DestroyEntry)
    VUVUVU_NODE_HANDLE_FORWARD(DisconnectAllAndDestroy)
    VUVUVU_NODE_HANDLE_FORWARD(DestroyRecursive)
    VUVUVU_NODE_HANDLE_FORWARD(DestroyChildren)
    VUVUVU_NODE_HANDLE_FORWARD(ConnectSource)
    VUVUVU_NODE_HANDLE_FORWARD(ConnectSourceObject)
    VUVUVU_NODE_HANDLE_FORWARD(ConnectSourceProperty)
    VUVUVU_NODE_HANDLE_FORWARD(ConnectDestination)
    VUVUVU_NODE_HANDLE_FORWARD(ConnectDestinationObject)
    VUVUVU_NODE_HANDLE_FORWARD(ConnectDestinationProperty)
    VUVUVU_NODE_HANDLE_FORWARD(DisconnectSource)
    VUVUVU_NODE_HANDLE_FORWARD(DisconnectSourceObject)
    VUVUVU_NODE_HANDLE_FORWARD(DisconnectDestination)
    VUVUVU_NODE_HANDLE_FORWARD(DisconnectDestinationObject)
    VUVUVU_NODE_HANDLE_FORWARD(DisconnectAllSources)
    VUVUVU_NODE_HANDLE_FORWARD(DisconnectSourcesMatching)
    VUVUVU_NODE_HANDLE_FORWARD(DisconnectAllSourceObjects)
    VUVUVU_NODE_HANDLE_FORWARD(DisconnectSourceObjectsMatching)
    VUVUVU_NODE_HANDLE_FORWARD(DisconnectAllDestinations)
    VUVUVU_NODE_HANDLE_FORWARD(DisconnectDestinationsMatching)
    VUVUVU_NODE_HANDLE_FORWARD(DisconnectAllDestinationObjects)
    VUVUVU_NODE_HANDLE_FORWARD(DisconnectDestinationObjectsMatching)
    VUVUVU_NODE_HANDLE_FORWARD(HasSource)
    VUVUVU_NODE_HANDLE_FORWARD(HasSourceProperty)
    VUVUVU_NODE_HANDLE_FORWARD(HasSourceObject)
    VUVUVU_NODE_HANDLE_FORWARD(HasDestinationProperty)
    VUVUVU_NODE_HANDLE_FORWARD(HasDestinationObject)
    VUVUVU_NODE_HANDLE_FORWARD(CountSources)
    VUVUVU_NODE_HANDLE_FORWARD(GetSource)
    VUVUVU_NODE_HANDLE_FORWARD(CountSourcesByFilter)
    VUVUVU_NODE_HANDLE_FORWARD(GetSourceByFilter)
    VUVUVU_NODE_HANDLE_FORWARD(GetSourceCount)
    VUVUVU_NODE_HANDLE_FORWARD(GetSourceAt)
    VUVUVU_NODE_HANDLE_FORWARD(GetSourceObjectCount)
    VUVUVU_NODE_HANDLE_FORWARD(GetSourceObject)
    VUVUVU_NODE_HANDLE_FORWARD(GetSourcePropertyCount)
    VUVUVU_NODE_HANDLE_FORWARD(GetSourcePropertyAt)
    VUVUVU_NODE_HANDLE_FORWARD(CountDestinations)
    VUVUVU_NODE_HANDLE_FORWARD(GetDestination)
    VUVUVU_NODE_HANDLE_FORWARD(CountDestinationsByFilter)
    VUVUVU_NODE_HANDLE_FORWARD(GetDestinationByFilter)
    VUVUVU_NODE_HANDLE_FORWARD(GetDestinationCount)
    VUVUVU_NODE_HANDLE_FORWARD(GetDestinationAt)
    VUVUVU_NODE_HANDLE_FORWARD(CountDestinationsMatching)
    VUVUVU_NODE_HANDLE_FORWARD(GetDestinationMatching)
    VUVUVU_NODE_HANDLE_FORWARD(GetDestinationPropertyCount)
    VUVUVU_NODE_HANDLE_FORWARD(GetDestinationPropertyAt)
    VUVUVU_NODE_HANDLE_FORWARD(FindSourceByName)
    VUVUVU_NODE_HANDLE_FORWARD(FindDestinationByName)
    VUVUVU_NODE_HANDLE_FORWARD(FindSourceObjectByName)
    VUVUVU_NODE_HANDLE_FORWARD(FindAnySourceObjectByName)
    VUVUVU_NODE_HANDLE_FORWARD(FindDestinationPropertyByName)
    VUVUVU_NODE_HANDLE_FORWARD(GetAnimationEvaluator)
    VUVUVU_NODE_HANDLE_FORWARD(FindCurveNode)
    VUVUVU_NODE_HANDLE_FORWARD(CreateCurveNode)
    VUVUVU_NODE_HANDLE_FORWARD(FindCurveNodeOnStack)
    VUVUVU_NODE_HANDLE_FORWARD(FindCurveNodeOnCurrentStack)
    VUVUVU_NODE_HANDLE_FORWARD(FindAnimCurve)
    VUVUVU_NODE_HANDLE_FORWARD(FindChannelCurve)
    VUVUVU_NODE_HANDLE_FORWARD(IsAnimated)
    VUVUVU_NODE_HANDLE_FORWARD(NotifyOwnerBeforeSet)
    VUVUVU_NODE_HANDLE_FORWARD(NotifyOwnerValueSet)
    VUVUVU_NODE_HANDLE_FORWARD(NotifyOwnerBeforeGet)
#undef VUVUVU_NODE_HANDLE_FORWARD

private:
    // Meaningful only for a handle that sits in a node's base: the node is worked out from the
    // handle's own address, so a handle elsewhere would give a wrong one.
    const FbxNode& Node() const;
};

// The node's base holding the handle members, numbered by their place in the
// order of declaration (FbxNodeProperties.cpp); listed in the node's member order.
struct FbxNodePropertyHandles {
    FbxNodePropertyHandles() {}
    FbxNodePropertyHandles(const FbxNodePropertyHandles&) = delete;
    FbxNodePropertyHandles& operator=(const FbxNodePropertyHandles&) = delete;

    // Unnamed, so the handles read as direct members of the node, as in node.LclTranslation. They
    // share one address, and as none has data, none can overwrite another.
    union {
        // The position in this list doesn't matter, the number does: LclTranslation comes first
        // here yet belongs to row 66.
        FbxNodePropertyHandle<66> LclTranslation;
        FbxNodePropertyHandle<67> LclRotation;
        FbxNodePropertyHandle<68> LclScaling;
        FbxNodePropertyHandle<69> Visibility;
        FbxNodePropertyHandle<70> VisibilityInheritance;
        FbxNodePropertyHandle<0> QuaternionInterpolate;
        FbxNodePropertyHandle<1> RotationOffset;
        FbxNodePropertyHandle<2> RotationPivot;
        FbxNodePropertyHandle<3> ScalingOffset;
        FbxNodePropertyHandle<4> ScalingPivot;
        FbxNodePropertyHandle<5> TranslationActive;
        FbxNodePropertyHandle<6> TranslationMin;
        FbxNodePropertyHandle<7> TranslationMax;
        FbxNodePropertyHandle<8> TranslationMinX;
        FbxNodePropertyHandle<9> TranslationMinY;
        FbxNodePropertyHandle<10> TranslationMinZ;
        FbxNodePropertyHandle<11> TranslationMaxX;
        FbxNodePropertyHandle<12> TranslationMaxY;
        FbxNodePropertyHandle<13> TranslationMaxZ;
        FbxNodePropertyHandle<14> RotationOrder;
        FbxNodePropertyHandle<15> RotationSpaceForLimitOnly;
        FbxNodePropertyHandle<16> RotationStiffnessX;
        FbxNodePropertyHandle<17> RotationStiffnessY;
        FbxNodePropertyHandle<18> RotationStiffnessZ;
        FbxNodePropertyHandle<19> AxisLen;
        FbxNodePropertyHandle<20> PreRotation;
        FbxNodePropertyHandle<21> PostRotation;
        FbxNodePropertyHandle<22> RotationActive;
        FbxNodePropertyHandle<23> RotationMin;
        FbxNodePropertyHandle<24> RotationMax;
        FbxNodePropertyHandle<25> RotationMinX;
        FbxNodePropertyHandle<26> RotationMinY;
        FbxNodePropertyHandle<27> RotationMinZ;
        FbxNodePropertyHandle<28> RotationMaxX;
        FbxNodePropertyHandle<29> RotationMaxY;
        FbxNodePropertyHandle<30> RotationMaxZ;
        FbxNodePropertyHandle<31> InheritType;
        FbxNodePropertyHandle<32> ScalingActive;
        FbxNodePropertyHandle<33> ScalingMin;
        FbxNodePropertyHandle<34> ScalingMax;
        FbxNodePropertyHandle<35> ScalingMinX;
        FbxNodePropertyHandle<36> ScalingMinY;
        FbxNodePropertyHandle<37> ScalingMinZ;
        FbxNodePropertyHandle<38> ScalingMaxX;
        FbxNodePropertyHandle<39> ScalingMaxY;
        FbxNodePropertyHandle<40> ScalingMaxZ;
        FbxNodePropertyHandle<41> GeometricTranslation;
        FbxNodePropertyHandle<42> GeometricRotation;
        FbxNodePropertyHandle<43> GeometricScaling;
        // Twelve numbers in a row, 44 to 55: range before strength, min before max, then X, Y, Z.
        // MaxDampStrengthY is 44 + 6 + 3 + 1 = 54.
        FbxNodePropertyHandle<44> MinDampRangeX;
        FbxNodePropertyHandle<45> MinDampRangeY;
        FbxNodePropertyHandle<46> MinDampRangeZ;
        FbxNodePropertyHandle<47> MaxDampRangeX;
        FbxNodePropertyHandle<48> MaxDampRangeY;
        FbxNodePropertyHandle<49> MaxDampRangeZ;
        FbxNodePropertyHandle<50> MinDampStrengthX;
        FbxNodePropertyHandle<51> MinDampStrengthY;
        FbxNodePropertyHandle<52> MinDampStrengthZ;
        FbxNodePropertyHandle<53> MaxDampStrengthX;
        FbxNodePropertyHandle<54> MaxDampStrengthY;
        FbxNodePropertyHandle<55> MaxDampStrengthZ;
        FbxNodePropertyHandle<56> PreferedAngleX;
        FbxNodePropertyHandle<57> PreferedAngleY;
        FbxNodePropertyHandle<58> PreferedAngleZ;
        // This one and the next stand for connected objects, not values; FbxNode reads and sets
        // them through TargetOf and SetTarget.
        FbxNodePropertyHandle<59> LookAtProperty;
        FbxNodePropertyHandle<60> UpVectorProperty;
        FbxNodePropertyHandle<61> Show;
        FbxNodePropertyHandle<62> NegativePercentShapeSupport;
        FbxNodePropertyHandle<63> DefaultAttributeIndex;
        FbxNodePropertyHandle<64> Freeze;
        FbxNodePropertyHandle<65> LODBox;
    };

    // One more than the highest number above, 70. A row added at the end gets number 71 and raises
    // this to 72; one put in the middle would shift the number of each row after it.
    static constexpr int32_t kCount = 71;
};
// A handle finds its node from its own address (FbxNode.h): the union must stay
// the one member, at the start of a standard-layout base, for that to hold.
static_assert(std::is_standard_layout_v<FbxNodePropertyHandles>, "the handles' union starts the base");
// An empty class still takes one byte, and so does a union of empty classes. A handle given a
// field, say an int32_t, would raise the size to 4 and stop the build here.
static_assert(sizeof(FbxNodePropertyHandles) == 1, "the handles' union is the base's only member");

}  // namespace vuvuvu
