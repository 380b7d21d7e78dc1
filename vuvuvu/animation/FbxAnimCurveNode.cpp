/*
 * Connects the channels of an animated property to their curves and evaluates them together.
 * Channels are the child properties of the compound "d", curves are objects connected as sources
 * of a channel, and sub-nodes are curve nodes connected as sources of the root property.
 * Evaluation runs over a cached list pairing each channel's id with its first curve; connection
 * events drop that list, and the next evaluation rebuilds it. With a quaternion mode set, a
 * layered node built over the channels evaluates them together if its value count matches.
 * Searches through sub-nodes share one walk that copes with cycles.
 */
#include "vuvuvu/animation/FbxAnimCurveNode.h"

#include <cassert>
#include <cstring>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimEvaluator.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/objects/FbxCollection.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/internal/FbxPointerSet.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxAnimCurveNode::ClassId;

namespace {

const char* const kXyzw[] = {"X", "Y", "Z", "W"};
const char* const kMatrixChannels[] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                       "8", "9", "A", "B", "C", "D", "E", "F"};

FbxFilterHandle CurveFilter() {
    return FbxObjectFilter::ForClass(FbxAnimCurve::ClassId);
}

FbxFilterHandle NodeFilter() {
    return FbxObjectFilter::ForClass(FbxAnimCurveNode::ClassId);
}

// The channel's first curve. Evaluation asks this for every channel at every
// sample, so it walks the channel's few sources itself rather than going
// through the shared filter cache.
FbxAnimCurve* FirstCurveOf(const FbxPropertyRef& channel) {
    if (!channel.IsValid()) return nullptr;
    const int32_t count = channel.CountSources();
    for (int32_t i = 0; i < count; ++i) {
        const FbxPropertyRef source = channel.GetSource(i);
        if (source.GetId() != 0) continue;  // a property, not an object
        if (auto* curve = dynamic_cast<FbxAnimCurve*>(source.GetOwner())) return curve;
    }
    return nullptr;
}

// Finds the channel or creates it, handing it back through the first parameter; the answer only
// says whether that worked.
bool IsNumberChannel(FbxPropertyRef& channel, const FbxPropertyRef& compound, const char* name) {
    channel = FbxPropertyRef::FindOrCreate(compound, FbxNumberDataType, name, "", false, nullptr);
    return channel.IsValid();
}

}  // namespace

// --- Object part ---

FbxObject* FbxAnimCurveNode::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxAnimCurveNode>(manager, name, source);
}

FbxAnimCurveNode* FbxAnimCurveNode::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxAnimCurveNode*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxAnimCurveNode* FbxAnimCurveNode::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxAnimCurveNode*>(
        container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxAnimCurveNode::Reset() {
    mTypedChannels = 0;
    mTransformKind = eNotTransform;
    mQuaternionMode = 0;
    // A new property table: new channel ids, and hints made afresh with them.
    mHints.Free();
    DropChannelCache();
}

void FbxAnimCurveNode::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    // Comes after the base has built the table, so that nothing cached against earlier channel ids
    // is carried over.
    Reset();
}

void FbxAnimCurveNode::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    // Each channel is a child of this compound, and a channel's index is simply its position among
    // the siblings. Adding or removing a child therefore renumbers the ones after it.
    mCompound =
        FbxDeclareProperty(RootProperty(), "d", FbxCompoundDataType, firstInstance, nullptr, FbxValueType{});
}

void FbxAnimCurveNode::TearDown(bool recursive) {
    // The layered node and the cached list refer to curves and channels, so they are let go before
    // the base tears the object down.
    ReleaseLayeredNode();
    mHints.Free();
    mChannelCache.Free();
    DropChannelCache();
    FbxObject::TearDown(recursive);
}

FbxObject& FbxAnimCurveNode::CopyFrom(const FbxObject& other) {
    // A source of another class is ignored without any report. The static_cast below depends on
    // this check.
    if (&other == this || !SameClassAs(other)) return *this;
    FbxObject::CopyFrom(other);
    const auto& node = static_cast<const FbxAnimCurveNode&>(other);
    mTypedChannels = node.mTypedChannels;
    mCompound.CopyValueFrom(node.mCompound);
    mQuaternionMode = node.mQuaternionMode;
    return *this;
}

bool FbxAnimCurveNode::OnConnectionEvent(const FbxPropertyConnectionEvent& event) {
    DropChannelCache();
    // A channel may have gained or lost the curve whose store the layered node holds.
    UnbindLayeredNode();
    // Other event types still drop the channel list above but leave the evaluator's kept
    // properties alone.
    if (event.type == FbxConnectionEventType::eConnected ||
        event.type == FbxConnectionEventType::eDisconnected) {
        FbxAnimEvaluator::ForgetCurveNodeProperties(*this, event);
    }
    return FbxObject::OnConnectionEvent(event);
}

// Numbers the cache refreshes of all nodes together, so that no two refreshes share a serial.
std::atomic<uint64_t> FbxAnimCurveNode::sChannelCacheSerials{0};
std::atomic<uint64_t> FbxAnimCurveNode::sChannelListDrops{0};

// Reads the channel's current value through its cached id. The caller must have a current cache
// and an index within it, as neither is checked here.
double FbxAnimCurveNode::EvaluatedChannelValue(int32_t c) const {
    return FbxPropertyRef(mCompound.GetTable(), mChannelCache[c].id).GetDouble();
}

// Rebuilds the list of channels in sibling order. A channel without a curve still gets an entry,
// with a null curve, so that positions in the list stay equal to channel indexes.
void FbxAnimCurveNode::RefreshChannelCache() {
    const FbxPropertyTable* table = mCompound.GetTable();
    mChannelCache.Resize(0);
    for (FbxPropertyRef c = mCompound.GetFirstChild(); c.IsValid(); c = c.GetNextSibling()) {
        mChannelCache.Append({c.GetId(), FirstCurveOf(c)});
    }
    const int32_t hinted = mHints.Count();
    // The hints only grow, and only the new slots are zeroed, so the channels already there keep
    // their hints. With 3 hints and 4 channels, slot 3 is added and set to 0.
    if (hinted < mChannelCache.Count()) {
        mHints.Resize(mChannelCache.Count());
        for (int32_t c = hinted; c < mHints.Count(); ++c) mHints[c] = 0;
    }
    mChannelCacheValid = true;
    // fetch_add returns the value before the addition, hence the extra 1: a counter at 41 gives
    // serial 42, and 0 is left for a cache that was never filled. Relaxed order is enough because
    // only the number's uniqueness matters.
    mChannelCacheSerial = sChannelCacheSerials.fetch_add(1, std::memory_order_relaxed) + 1;
    // Records which table the list was read from and how far that table had grown; a missing table
    // counts as 0 entries and 0 ids.
    mCachedTable = table;
    mCachedEntryCount = table ? table->GetEntryCount() : 0;
    mCachedIdsHandedOut = table ? table->IdsHandedOut() : 0;
}

// --- Creation ---

const char* FbxAnimCurveNode::ShortTransformChannelName(const char* name) {
    // Null becomes an empty string, so callers can compare the result without a test. Otherwise
    // the result is a literal or the argument itself, and in the latter case it lives no longer
    // than the argument.
    if (!name) return "";
    if (std::strcmp(name, "Lcl Translation") == 0) return "T";
    if (std::strcmp(name, "Lcl Rotation") == 0) return "R";
    if (std::strcmp(name, "Lcl Scaling") == 0) return "S";
    return name;
}

FbxAnimCurveNode* FbxAnimCurveNode::CreateTypedNode(const FbxPropertyRef& property, FbxObject* container) {
    if (!container || !property.IsValid()) return nullptr;
    // Kept in a local for the whole function because nodeName may point into its text and is
    // compared again further down.
    const FbxCharString propertyName = property.GetName();
    const char* nodeName = ShortTransformChannelName(propertyName.Text());
    FbxAnimCurveNode* node = CreateInContainer(container, nodeName);
    if (!node) return nullptr;

    const FbxDataTypeRef dataType = property.GetDataType();
    // The tests run in order and the name counts as much as the type, so a property called "T"
    // becomes a translation even if its type is the rotation one. The quaternion kind is
    // recognised by type alone.
    if (dataType == FbxLclTranslationDataType || std::strcmp(nodeName, "T") == 0) {
        node->mTransformKind = eTranslation;
    } else if (dataType == FbxLclRotationDataType || std::strcmp(nodeName, "R") == 0) {
        node->mTransformKind = eRotation;
    } else if (dataType == FbxLclQuaternionDataType) {
        node->mTransformKind = eQuaternion;
    } else if (dataType == FbxLclScalingDataType || std::strcmp(nodeName, "S") == 0) {
        node->mTransformKind = eScaling;
    }

    // Sized for the largest case, a matrix, and zeroed so that a component that is not filled in
    // starts at 0.
    double values[16] = {};
    int32_t count = 0;
    const char* const* names = kXyzw;
    switch (property.GetValueType()) {
        case FbxValueType::Vector2:
            count = 2;
            property.GetValueTyped(values, FbxValueType::Vector2);
            break;
        case FbxValueType::Vector:
            count = 3;
            property.GetValueTyped(values, FbxValueType::Vector);
            break;
        case FbxValueType::Vector4: {
            count = 4;
            FbxVec4 v;
            property.GetValueTyped(&v, FbxValueType::Vector4);
            for (int32_t i = 0; i < 4; ++i) values[i] = v[i];
            break;
        }
        case FbxValueType::Matrix: {
            count = 16;
            names = kMatrixChannels;
            const FbxAffineMatrix m = property.GetMatrix();
            // Takes four elements for each first index: i = 11 reads ElementAt(2, 3) and goes to
            // the channel named "B".
            for (int32_t i = 0; i < 16; ++i) values[i] = m.ElementAt(i / 4, i % 4);
            break;
        }
        default:
            break;
    }
    const FbxPropertyRef compound = node->mCompound;
    if (count > 0) {
        node->mTypedChannels = static_cast<uint8_t>(count);
        for (int32_t i = 0; i < count; ++i) {
            FbxPropertyRef channel;
            if (!IsNumberChannel(channel, compound, names[i])) continue;
            channel.SetFlag(eFbxPropertyAnimatable, true);
            // The property's present value is stored in the channel, where evaluation finds it as
            // long as the channel has no curve.
            channel.SetValueTyped(&values[i], FbxValueType::Number, false);
        }
        return node;
    }
    // Value types outside the cases above get a single channel of the property's own type, named
    // by its full hierarchical name. If the property has no valid data type, one is derived from
    // its value type.
    node->mTypedChannels = 1;
    const FbxDataTypeRef channelType =
        dataType.IsValid() ? dataType : TypedValueDataType(property.GetValueType());
    const FbxCharString fullName = property.GetHierarchicalName();
    const FbxPropertyRef channel =
        FbxPropertyRef::FindOrCreate(compound, channelType, fullName.Text(), "", false, nullptr);
    if (channel.IsValid()) {
        channel.SetFlag(eFbxPropertyAnimatable, true);
        channel.CopyValueFrom(property);
    }
    return node;
}

// --- Channels ---

int32_t FbxAnimCurveNode::CountChannels() const {
    int32_t count = 0;
    for (FbxPropertyRef c = mCompound.GetFirstChild(); c.IsValid(); c = c.GetNextSibling()) ++count;
    return count;
}

// A negative index or one past the end gives an invalid reference, not an error, so callers test
// IsValid.
FbxPropertyRef FbxAnimCurveNode::ChannelAt(int32_t index) const {
    if (index < 0) return FbxPropertyRef();
    FbxPropertyRef c = mCompound.GetFirstChild();
    for (int32_t i = 0; i < index && c.IsValid(); ++i) c = c.GetNextSibling();
    return c;
}

FbxPropertyRef FbxAnimCurveNode::FindChannel(const char* name) const {
    // Null stands for the first channel, while an empty name finds nothing. IndexOfChannel
    // differs: it answers 0 for both.
    if (!name) return mCompound.GetFirstChild();
    if (!*name) return FbxPropertyRef();
    mCompound.BeginBatch();
    const FbxPropertyRef found = mCompound.FindChildByName(name, FbxNameMatch::eExact);
    mCompound.EndBatch();
    return found;
}

int32_t FbxAnimCurveNode::IndexOfChannel(const char* name) const {
    // Answers 0 here without looking, even if the node has no channels; -1 is kept for a name that
    // was given but not found.
    if (!name || !*name) return 0;
    int32_t index = 0;
    for (FbxPropertyRef c = mCompound.GetFirstChild(); c.IsValid(); c = c.GetNextSibling(), ++index) {
        const char* channelName = c.GetNameText();
        if (channelName && std::strcmp(channelName, name) == 0) return index;
    }
    return -1;
}

// --- Curves of channels ---

bool FbxAnimCurveNode::AttachCurveToChannelProperty(const FbxPropertyRef& channel, FbxAnimCurve* curve,
                                                    bool inFront) {
    if (!channel.IsValid() || !curve) return false;
    if (!inFront) return channel.ConnectSourceObject(curve, 0);
    // The order of connection decides which curve is first, and evaluation uses just the first. To
    // get in front, the present sources are taken off, the curve is connected, and they are put
    // back in their old order: A, B becomes curve, A, B.
    FbxDynArray<FbxObject*> held;
    const int32_t count = channel.GetSourceCount();
    for (int32_t i = 0; i < count; ++i) {
        if (FbxObject* source = channel.GetSourceAt(i)) held.Append(source);
    }
    // Runs after the list is complete, since disconnecting while reading sources by index would
    // shift the ones not yet read.
    for (FbxObject* source : held) channel.DisconnectSourceObject(source);
    const bool connected = channel.ConnectSourceObject(curve, 0);
    for (FbxObject* source : held) channel.ConnectSourceObject(source, 0);
    // Reports on the new curve only; the results of reconnecting the earlier sources are not
    // looked at.
    return connected;
}

bool FbxAnimCurveNode::AttachCurve(FbxAnimCurve* curve, int32_t channel, bool inFront) {
    return AttachCurveToChannelProperty(ChannelAt(channel), curve, inFront);
}

bool FbxAnimCurveNode::DetachCurve(FbxAnimCurve* curve, int32_t channel) {
    if (!curve || channel < 0 || channel >= CountChannels()) return false;
    return ChannelAt(channel).DisconnectSourceObject(curve);
}

// The index counts curves alone, skipping sources of other classes. The filter also makes the
// static_cast at the end valid, and it needs the curve class to be registered, hence the ClassId
// test.
FbxAnimCurve* FbxAnimCurveNode::ChannelCurveOf(int32_t channel, int32_t index, const FbxAnimCurveNode* node) {
    if (!node || index < 0 || !FbxAnimCurve::ClassId) return nullptr;
    const FbxPropertyRef property = node->ChannelAt(channel);
    if (!property.IsValid()) return nullptr;
    const FbxFilterHandle curves = CurveFilter();
    if (index >= property.GetSourceObjectCount(curves)) return nullptr;
    return static_cast<FbxAnimCurve*>(property.GetSourceObject(curves, index));
}

FbxAnimCurve* FbxAnimCurveNode::ChannelCurve(int32_t channel, int32_t index, const char* name) const {
    auto* self = const_cast<FbxAnimCurveNode*>(this);
    // If the name is null or matches no sub-node, this node answers instead of returning nothing.
    // CountChannelCurves falls back in the same way, so its count and these indexes refer to the
    // same node.
    const FbxAnimCurveNode* target = name ? self->FindSubNode(name) : nullptr;
    return ChannelCurveOf(channel, index, target ? target : this);
}

FbxAnimCurveKeyEditor* FbxAnimCurveNode::ChannelCurve(int32_t channel, int32_t index) const {
    return ChannelCurveOf(channel, index, this);
}

int32_t FbxAnimCurveNode::CountChannelCurves(int32_t channel, const char* name) const {
    auto* self = const_cast<FbxAnimCurveNode*>(this);
    const FbxAnimCurveNode* target = name ? self->FindSubNode(name) : nullptr;
    const FbxPropertyRef property = (target ? target : this)->ChannelAt(channel);
    if (!property.IsValid() || !FbxAnimCurve::ClassId) return 0;
    return property.GetSourceObjectCount(CurveFilter());
}

void FbxAnimCurveNode::SetCurveStaticValue(FbxAnimCurve* curve, double value) {
    if (!curve) return;
    // The value is narrowed to float for the store. A curve without a store is left as it is.
    if (KFCurve* store = curve->GetKFCurve()) store->SetStaticValue(static_cast<float>(value));
}

FbxAnimCurve* FbxAnimCurveNode::NewCurveOnChannel(FbxAnimCurveNode* target, const FbxPropertyRef& channel,
                                                  const FbxPropertyRef& ownChannel) {
    (void)target;
    if (!channel.IsValid()) return nullptr;
    // The scene is needed to create the curve, so a node outside a scene gets null and nothing is
    // made.
    FbxObject* scene = GetScene();
    if (!scene) return nullptr;
    FbxAnimCurve* curve = FbxAnimCurve::CreateConnectedTo(scene, "");
    if (!curve) return nullptr;
    // Connected behind any existing sources, so a curve the channel already has stays first and
    // goes on being the one evaluated.
    AttachCurveToChannelProperty(channel, curve, false);
    float value = 0.0f;
    // The starting value comes from the channel of the node the call was made on, not from the
    // sub-node that receives the curve. It is 0 if there is no such channel.
    if (ownChannel.IsValid()) ownChannel.GetValueTyped(&value, FbxValueType::Float);
    SetCurveStaticValue(curve, value);
    return curve;
}

FbxAnimCurve* FbxAnimCurveNode::CreateChannelCurve(const char* subNodeName, int32_t channel) {
    if (!subNodeName || !*subNodeName) return nullptr;
    FbxAnimCurveNode* target = FindSubNode(subNodeName);
    if (!target) return nullptr;
    // One index serves twice: it picks the sub-node's channel to receive the curve and this node's
    // channel to supply the starting value.
    return NewCurveOnChannel(target, target->ChannelAt(channel), ChannelAt(channel));
}

FbxAnimCurve* FbxAnimCurveNode::CreateNamedChannelCurve(const char* subNodeName, const char* channelName) {
    if (!subNodeName || !*subNodeName) return nullptr;
    FbxAnimCurveNode* target = FindSubNode(subNodeName);
    if (!target) return nullptr;
    // A null channel name means the first channel on both nodes, because FindChannel reads it that
    // way.
    return NewCurveOnChannel(target, target->FindChannel(channelName), FindChannel(channelName));
}

// --- Sub-nodes ---

template <typename Visit>
FbxAnimCurveNode* FbxAnimCurveNode::WalkSubNodes(FbxAnimCurveNode* root, Visit visit) {
    // A file can connect curve nodes in a cycle or nest them deeply: the walk keeps
    // its own stack and visits each node once.
    FbxPointerSet seen;
    FbxDynArray<FbxAnimCurveNode*> pending;
    if (root) pending.Append(root);
    while (pending.Count() > 0) {
        FbxAnimCurveNode* node = pending[pending.Count() - 1];
        pending.Resize(pending.Count() - 1, true);
        if (!seen.Insert(node)) continue;
        // A visit that answers true ends the walk and makes that node the result. Visits that
        // always answer false see all the reachable nodes.
        if (visit(node)) return node;
        // Pushed from last to first because the stack hands back the newest entry: children 0, 1,
        // 2 are pushed as 2, 1, 0 and visited as 0, 1, 2.
        for (int32_t i = node->CountNodeSources() - 1; i >= 0; --i) {
            if (FbxAnimCurveNode* child = node->NodeSourceAt(i)) pending.Append(child);
        }
    }
    return nullptr;
}

int32_t FbxAnimCurveNode::CountNodeSources() const {
    return RootProperty().GetSourceObjectCount(NodeFilter());
}

FbxAnimCurveNode* FbxAnimCurveNode::NodeSourceAt(int32_t index) const {
    return static_cast<FbxAnimCurveNode*>(RootProperty().GetSourceObject(NodeFilter(), index));
}

FbxAnimCurveNode* FbxAnimCurveNode::FindSubNode(const char* name) {
    const char* shortName = ShortTransformChannelName(name);
    // A null name arrives here as an empty string, so null and empty both find nothing.
    if (!*shortName) return nullptr;
    const char* own = GetName();
    const size_t ownLength = own ? std::strlen(own) : 0;
    if (std::strncmp(shortName, own ? own : "", ownLength) == 0) return this;
    return FindSubNodeRecursive(this, shortName);
}

FbxAnimCurveNode* FbxAnimCurveNode::FindSubNodeRecursive(FbxAnimCurveNode* node, const char* shortName) {
    // Both sides are shortened before comparing, so "Lcl Rotation" finds a node named "R" and the
    // reverse. The walk begins with the given node, which can itself be the result.
    const char* wanted = ShortTransformChannelName(shortName);
    return WalkSubNodes(node, [wanted](const FbxAnimCurveNode* candidate) {
        return std::strcmp(ShortTransformChannelName(candidate->GetName()), wanted) == 0;
    });
}

// A group has sub-nodes but neither channels nor curves connected directly to its root property.
// While the curve class is unregistered, the last condition counts as met.
bool FbxAnimCurveNode::IsGroupNode() const {
    if (CountNodeSources() == 0 || CountChannels() != 0) return false;
    return !FbxAnimCurve::ClassId || RootProperty().GetSourceObjectCount(CurveFilter()) == 0;
}

// --- Keys ---

bool FbxAnimCurveNode::HasKeyedCurves(int32_t mode) const {
    // Mode 1 searches this node and its sub-nodes; other modes look at this node's own channels
    // only, and mode 0 turns groups away first.
    if (mode == 0 && IsGroupNode()) return false;
    if (mode != 1) return HasOwnKeyedCurve();
    return WalkSubNodes(const_cast<FbxAnimCurveNode*>(this),
                        [](const FbxAnimCurveNode* node) { return node->HasOwnKeyedCurve(); }) != nullptr;
}

bool FbxAnimCurveNode::HasOwnKeyedCurve() const {
    const int32_t channels = CountChannels();
    for (int32_t c = 0; c < channels; ++c) {
        // Only the first curve of a channel is asked, so keys on a second curve do not make the
        // node keyed.
        const FbxAnimCurve* curve = FirstCurveOf(ChannelAt(c));
        if (curve && curve->KeyCount() > 0) return true;
    }
    return false;
}

bool FbxAnimCurveNode::AccumulateKeySpan(FbxTimeSpan& span) const {
    bool any = false;
    WalkSubNodes(const_cast<FbxAnimCurveNode*>(this), [&span, &any](const FbxAnimCurveNode* node) {
        const int32_t channels = node->CountChannels();
        for (int32_t c = 0; c < channels; ++c) {
            const FbxAnimCurve* curve = FirstCurveOf(node->ChannelAt(c));
            FbxTimeSpan keys;
            if (!curve || !curve->GetKeySpan(keys)) continue;
            // Each span is folded into the one the caller passed in, so several nodes can be
            // gathered into one span. If no curve has keys, that span is left untouched and the
            // result is false.
            FbxTimeValue::CombineSpans(span, keys, 1);
            any = true;
        }
        // False keeps the walk going, so the sub-nodes are covered as well as this node.
        return false;
    });
    return any;
}

// --- Evaluation and modes ---

bool FbxAnimCurveNode::EvaluateChannels(double* out, uint32_t capacity, FbxTimeValue time) {
    if (!out) return false;
    if (!ChannelCacheCurrent()) RefreshChannelCache();
    const int32_t channels = mChannelCache.Count();
    // Checked before anything is written, so a buffer that is too small is left unchanged.
    if (capacity < static_cast<uint32_t>(channels)) return false;
    if (mQuaternionMode != 0) {
        // Built on first use, and again when a connection change has unbound it from the curves.
        if (!mLayered || !mLayeredBound) BuildLayeredNode(false);
        // A layered node whose values do not line up with the channels (a
        // quaternion node gives three angles) leaves them to the curves.
        if (mLayered && mLayered->ValueCount() == channels) {
            SyncMadeStores();
            mLayered->Evaluate(out, static_cast<int32_t>(channels), time, nullptr, true);
            return true;
        }
    }
    // Evaluating a curve changes neither list, so their storage is read once.
    const ChannelEntry* entries = mChannelCache.Data();
    int32_t* hints = mHints.Data();
    // Holds because RefreshChannelCache grows the hints to at least the number of channels, and
    // the loop indexes both lists together.
    assert(mHints.Count() >= channels);
    for (int32_t c = 0; c < channels; ++c) {
        if (FbxAnimCurve* curve = entries[c].curve) {
            // Each channel passes its own hint slot, which is kept from one sample to the next and
            // is not shared between curves.
            out[c] = curve->Evaluate(time, hints + c);
        } else {
            // The value is read through the id at each call and not cached, so a changed channel
            // value shows up without a refresh.
            out[c] = FbxPropertyRef(mCompound.GetTable(), entries[c].id).GetDouble();
        }
    }
    return true;
}

bool FbxAnimCurveNode::SetQuaternionInterpolation(uint16_t mode) {
    if (mode > kMaxQuaternionMode) return false;
    // Another mode evaluates the same curves another way: results kept by
    // evaluators no longer hold.
    if (mode != mQuaternionMode) KFCurve::CountEdit();
    mQuaternionMode = mode;
    // A layered node that already exists takes the new mode directly and need not be rebuilt.
    if (mLayered) mLayered->SetQuaternionMode(mode);
    return true;
}

// Goes by the data type alone, unlike CreateTypedNode, which also accepts the short names. An
// unrelated type resets the kind, so an earlier setting does not linger.
void FbxAnimCurveNode::SetTransformKindFromProperty(const FbxPropertyRef& property) {
    const FbxDataTypeRef dataType = property.GetDataType();
    if (dataType == FbxLclTranslationDataType) {
        mTransformKind = eTranslation;
    } else if (dataType == FbxLclRotationDataType) {
        mTransformKind = eRotation;
    } else if (dataType == FbxLclQuaternionDataType) {
        mTransformKind = eQuaternion;
    } else if (dataType == FbxLclScalingDataType) {
        mTransformKind = eScaling;
    } else {
        mTransformKind = eNotTransform;
    }
}

FbxAnimCurveNode* FbxAnimCurveNode::FindOnLayer(const FbxPropertyRef& property, const FbxCollection& layer) {
    if (!property.IsValid() || !ClassId) return nullptr;
    const FbxFilterHandle nodes = NodeFilter();
    const int32_t count = property.GetSourceObjectCount(nodes);
    for (int32_t i = 0; i < count; ++i) {
        FbxObject* node = property.GetSourceObject(nodes, i);
        // A property can have several curve nodes as sources, so membership in the layer selects
        // one; the first match in source order wins.
        if (node && layer.HasMember(node)) return static_cast<FbxAnimCurveNode*>(node);
    }
    return nullptr;
}

}  // namespace vuvuvu
