/*
 * Implements animation stacks and layers as collections tied together by connections: a stack's
 * sources are layers, and a layer's sources are curve nodes that also connect to the properties
 * they animate. Settings live in properties declared by DeclareProperties, and the getters and
 * setters go through the references stored there, so declaration has to come first. Connection
 * events on either collection tell the scene's evaluator that its view of the layers may have
 * changed. The two collecting functions walk stack, layer, node, channel and curve to flatten
 * curves into one array.
 */
#include "vuvuvu/animation/FbxAnimStack.h"

#include "vuvuvu/animation/FbxAnimEvaluator.h"

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

// Both handles start empty. The layer lookups below test the layer handle before building a class
// filter, so they answer 0 or null while that class is unregistered.
constinit FbxClassHandle FbxAnimStack::ClassId;
constinit FbxClassHandle FbxAnimLayer::ClassId;

namespace {

constexpr double kDefaultWeight = 100.0;
constexpr double kDefaultColor = 0.8;
// Highest value type that has a bypass bit. Bits 1 to 23 of a 64-bit word are used, so no shift in
// the bypass methods reaches the word's width.
constexpr int32_t kLastBypassType = 23;

FbxPropertyRef DeclareTime(const FbxPropertyRef& root, const char* name, bool firstInstance) {
    const FbxTimeValue zero(0);
    return FbxDeclareProperty(root, name, FbxTimeDataType, firstInstance, &zero, FbxValueType::Time);
}

// The result starts at zero, so a read that writes nothing yields time zero.
FbxTimeValue ReadTime(const FbxPropertyRef& property) {
    FbxTimeValue time(0);
    property.GetValueTyped(&time, FbxValueType::Time);
    return time;
}

// Counterpart of ReadTime: both name the Time value type, which must match the type of the
// variable whose address is passed.
void WriteTime(const FbxPropertyRef& property, FbxTimeValue time) {
    property.SetValueTyped(&time, FbxValueType::Time, true);
}

// Every curve of every channel of the node, in order.
void AppendNodeCurves(const FbxAnimCurveNode& node, FbxDynArray<FbxAnimCurve*>& curves) {
    const int32_t channels = node.CountChannels();
    for (int32_t channel = 0; channel < channels; ++channel) {
        const int32_t count = node.CountChannelCurves(channel, nullptr);
        for (int32_t i = 0; i < count; ++i) {
            // Empty places are skipped, so callers can use the gathered pointers without a null
            // test.
            if (FbxAnimCurve* curve = node.ChannelCurve(channel, i, nullptr)) curves.Append(curve);
        }
    }
}

}  // namespace

// --- Stacks ---

FbxObject* FbxAnimStack::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxAnimStack>(manager, name, source);
}

FbxAnimStack* FbxAnimStack::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    // The cast relies on ClassId being registered with Allocate above, which makes an
    // FbxAnimStack; registering another allocator for this class would break it.
    return static_cast<FbxAnimStack*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxAnimStack* FbxAnimStack::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxAnimStack*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

namespace {

// A member joining or leaving a stack or a layer changes the layers the
// evaluator of its scene finds usable.
void NoteMembersChange(const FbxObject& collection, const FbxPropertyConnectionEvent& event) {
    // Only events whose destination property belongs to this collection count. When a layer joins
    // a stack, the stack is the destination, so the event matches for the stack and not for the
    // layer. Any property of the collection qualifies, not just its root: a curve node connected
    // to a layer's Weight also passes the test.
    const bool membersChanged = (event.type == FbxConnectionEventType::eConnected ||
                                 event.type == FbxConnectionEventType::eDisconnected) &&
                                event.destination && event.destination->GetOwner() == &collection;
    if (membersChanged) FbxAnimEvaluator::NoteStackChange(collection);
}

}  // namespace

bool FbxAnimStack::OnConnectionEvent(const FbxPropertyConnectionEvent& event) {
    NoteMembersChange(*this, event);
    return FbxCollection::OnConnectionEvent(event);
}

int32_t FbxAnimStack::CountLayers(const FbxObject* object) {
    if (!object || !FbxAnimLayer::ClassId) return 0;
    // The same class filter is used in GetLayer, so the indices 0 to count - 1 there match this
    // count.
    return object->RootProperty().GetSourceObjectCount(FbxObjectFilter::ForClass(FbxAnimLayer::ClassId));
}

FbxAnimLayer* FbxAnimStack::GetLayer(int32_t index) const {
    if (!FbxAnimLayer::ClassId) return nullptr;
    return dynamic_cast<FbxAnimLayer*>(
        RootProperty().GetSourceObject(FbxObjectFilter::ForClass(FbxAnimLayer::ClassId), index));
}

// The base class declares its properties first, then the references are stored in the members. The
// span and description methods work through those members and have nothing to read or write before
// this has run.
void FbxAnimStack::DeclareProperties(bool firstInstance) {
    FbxCollection::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    const FbxCharString empty;
    Description = FbxDeclareProperty(root, "Description", FbxKStringDataType, firstInstance, &empty,
                                     FbxValueType::String);
    LocalStart = DeclareTime(root, "LocalStart", firstInstance);
    LocalStop = DeclareTime(root, "LocalStop", firstInstance);
    ReferenceStart = DeclareTime(root, "ReferenceStart", firstInstance);
    ReferenceStop = DeclareTime(root, "ReferenceStop", firstInstance);
}

FbxTimeSpan FbxAnimStack::GetLocalSpan() const {
    return {ReadTime(LocalStart), ReadTime(LocalStop)};
}

FbxTimeSpan FbxAnimStack::GetReferenceSpan() const {
    return {ReadTime(ReferenceStart), ReadTime(ReferenceStop)};
}

// Start and stop are written one after the other as given; their order is not checked here, so a
// caller that needs start before stop must see to it.
void FbxAnimStack::SetLocalSpan(const FbxTimeSpan& span) {
    WriteTime(LocalStart, span.start);
    WriteTime(LocalStop, span.stop);
}

void FbxAnimStack::SetReferenceSpan(const FbxTimeSpan& span) {
    WriteTime(ReferenceStart, span.start);
    WriteTime(ReferenceStop, span.stop);
}

// Copies a take's description and both spans into the stack. A null record is a plain reset: the
// description becomes empty and both spans run from 0 to 0.
void FbxAnimStack::ResetFromTakeInfo(const FbxTakeRecord* record) {
    const FbxCharString description(record ? record->description.Text() : "");
    Description.SetValueTyped(&description, FbxValueType::String, true);
    const FbxTimeSpan none = {FbxTimeValue(0), FbxTimeValue(0)};
    SetLocalSpan(none);
    SetReferenceSpan(none);
    if (!record) return;
    SetLocalSpan(record->localTimeSpan);
    SetReferenceSpan(record->referenceTimeSpan);
}

// --- Layers ---

FbxObject* FbxAnimLayer::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxAnimLayer>(manager, name, source);
}

FbxAnimLayer* FbxAnimLayer::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxAnimLayer*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxAnimLayer* FbxAnimLayer::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxAnimLayer*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxAnimLayer::DeclareProperties(bool firstInstance) {
    FbxCollection::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    const bool no = false;
    const int32_t zero = 0;
    const uint64_t noBits = 0;
    const double color[3] = {kDefaultColor, kDefaultColor, kDefaultColor};
    // Weight is the one property declared here with the animatable flag. AddCurveNodeForProperty
    // refuses a property without it, so dropping the flag would stop layer weights from getting
    // curve nodes.
    Weight = FbxDeclareProperty(root, "Weight", FbxNumberDataType, firstInstance, &kDefaultWeight,
                                FbxValueType::Number, eFbxPropertyAnimatable);
    Mute = FbxDeclareProperty(root, "Mute", FbxBoolDataType, firstInstance, &no, FbxValueType::Bool);
    Solo = FbxDeclareProperty(root, "Solo", FbxBoolDataType, firstInstance, &no, FbxValueType::Bool);
    Lock = FbxDeclareProperty(root, "Lock", FbxBoolDataType, firstInstance, &no, FbxValueType::Bool);
    Color = FbxDeclareProperty(root, "Color", FbxColorDataType, firstInstance, color, FbxValueType::Vector);
    // The shared zero default means eBlendAdditive here, and eRotationByLayer and eScaleMultiply
    // for the two accumulation modes below. Renumbering those enums would change what a new layer
    // does.
    BlendModeProperty =
        FbxDeclareProperty(root, "BlendMode", FbxEnumDataType, firstInstance, &zero, FbxValueType::Enum);
    RotationAccumulationModeProperty = FbxDeclareProperty(root, "RotationAccumulationMode", FbxEnumDataType,
                                                          firstInstance, &zero, FbxValueType::Enum);
    ScaleAccumulationModeProperty = FbxDeclareProperty(root, "ScaleAccumulationMode", FbxEnumDataType,
                                                       firstInstance, &zero, FbxValueType::Enum);
    BlendModeBypass = FbxDeclareProperty(root, "BlendModeBypass", FbxULongLongDataType, firstInstance,
                                         &noBits, FbxValueType::ULongLong);
}

bool FbxAnimLayer::OnConnectionEvent(const FbxPropertyConnectionEvent& event) {
    NoteMembersChange(*this, event);
    return FbxCollection::OnConnectionEvent(event);
}

// Shifts the type's bit down to place 0 and tests it. With stored bits 8 (binary 1000), type 3
// gives 8 >> 3 = 1, so true; type 2 gives 2, whose lowest bit is 0, so false.
bool FbxAnimLayer::GetBlendModeBypass(int32_t valueType) const {
    if (valueType < 1 || valueType > kLastBypassType) return false;
    uint64_t bits = 0;
    BlendModeBypass.GetValueTyped(&bits, FbxValueType::ULongLong);
    return ((bits >> valueType) & 1u) != 0;
}

void FbxAnimLayer::SetBlendModeBypass(int32_t valueType, bool on) {
    if (valueType < 1 || valueType > kLastBypassType) return;
    uint64_t bits = 0;
    // The current word is read first so that the bits of the other types survive the write. With 8
    // stored, turning type 1 on writes 8 | 2 = 10; turning type 3 off after that writes 10 & ~8 =
    // 2.
    BlendModeBypass.GetValueTyped(&bits, FbxValueType::ULongLong);
    const uint64_t bit = uint64_t{1} << valueType;
    bits = on ? (bits | bit) : (bits & ~bit);
    BlendModeBypass.SetValueTyped(&bits, FbxValueType::ULongLong, true);
}

// All tests and the creation itself come before the first connection, so a null result leaves the
// layer's and the property's connections and the animated flag as they were. No existing node is
// looked for here: a caller that wants one node per property and layer has to search first.
FbxAnimCurveNode* FbxAnimLayer::AddCurveNodeForProperty(const FbxPropertyRef& property) {
    if (!property.IsValid() || !property.TestFlag(eFbxPropertyAnimatable)) return nullptr;
    FbxObject* scene = GetScene();
    if (!scene) return nullptr;
    FbxAnimCurveNode* node = FbxAnimCurveNode::CreateTypedNode(property, scene);
    if (!node) return nullptr;
    // Connecting to the root property makes the node a member of the layer, which is where
    // CollectStackCurves finds it. The connection to the property below is what ties it to the
    // animated value.
    RootProperty().ConnectSourceObject(node, 0);
    property.SetFlag(eFbxPropertyAnimated, true);
    property.ConnectSourceObject(node, 0);
    return node;
}

// --- Gathering curves ---

void CollectStackCurves(const FbxAnimStack* stack, FbxDynArray<FbxAnimCurve*>& curves) {
    // Emptied before the arguments are tested, so a null stack leaves an empty array and not the
    // results of an earlier call.
    curves.Free();
    if (!stack || !FbxAnimCurveNode::ClassId) return;
    const FbxFilterHandle nodes = FbxObjectFilter::ForClass(FbxAnimCurveNode::ClassId);
    const int32_t layers = FbxAnimStack::CountLayers(stack);
    // The nesting of the loops fixes the order of the result. Two layers with one node each, each
    // node having three channels of one curve, give six curves: the first layer's three, then the
    // second's.
    for (int32_t l = 0; l < layers; ++l) {
        const FbxAnimLayer* layer = stack->GetLayer(l);
        if (!layer) continue;
        const FbxPropertyRef root = layer->RootProperty();
        const int32_t count = root.GetSourceObjectCount(nodes);
        for (int32_t n = 0; n < count; ++n) {
            if (const auto* node = dynamic_cast<const FbxAnimCurveNode*>(root.GetSourceObject(nodes, n))) {
                AppendNodeCurves(*node, curves);
            }
        }
    }
}

// Starts from the object's properties and asks each layer for the node that animates them, where
// CollectStackCurves takes all nodes of a layer. A null object or stack gives an empty array.
void CollectPropertyCurves(const FbxObject* object, const FbxAnimStack* stack,
                           FbxDynArray<FbxAnimCurve*>& curves) {
    curves.Free();
    if (!object || !stack) return;
    const int32_t layers = FbxAnimStack::CountLayers(stack);
    const FbxPropertyRef root = object->RootProperty();
    for (int32_t l = 0; l < layers; ++l) {
        const FbxAnimLayer* layer = stack->GetLayer(l);
        if (!layer) continue;
        // The batch brackets one full walk over the properties. Nothing leaves the loop early, so
        // each BeginBatch meets its EndBatch; a return or break out of the layer loop added in
        // between would have to close the batch too.
        root.BeginBatch();
        // Visits the descendants, not the root itself, so nodes connected straight to the object's
        // root property are not gathered.
        for (FbxPropertyRef p = root.GetFirstDescendant(); p.IsValid(); p = root.GetNextDescendant(p)) {
            if (const FbxAnimCurveNode* node = FbxAnimCurveNode::FindOnLayer(p, *layer))
                AppendNodeCurves(*node, curves);
        }
        root.EndBatch();
    }
}

}  // namespace vuvuvu
