#include "vuvuvu/fileio/legacy/internal/FbxLegacyTakeChannels.h"

#include <cstring>
#include <memory>
#include <utility>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/internal/FbxLegacyCurveAdapters.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxTimeWarpSet.h"

namespace vuvuvu {
namespace {

// "Transform" groups may nest in a damaged file; no take nests them deeper than this.
constexpr int32_t kMaxTakeTransformDepth = 64;

void* TakeWarpKey(int32_t id) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

int32_t TakeWarpId(const void* key) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(key));
}

void ReleaseTakeWarpNode(void* node) {
    KFCurveChannelNode::Release(static_cast<KFCurveChannelNode*>(node));
}

// The stores of a keyed store's extrapolation, read before any curve pushes its own
// over them.
struct TakeExtrapolation {
    int32_t preMode, preCount, postMode, postCount;

    static TakeExtrapolation Of(const KFCurve& store) {
        return {store.PreExtrapolation(), store.PreExtrapolationCount(), store.PostExtrapolation(),
                store.PostExtrapolationCount()};
    }
    void ApplyTo(FbxAnimCurve& curve) const {
        curve.SetPreExtrapolation(preMode);
        curve.SetPreExtrapolationCount(preCount);
        curve.SetPostExtrapolation(postMode);
        curve.SetPostExtrapolationCount(postCount);
    }
};

// One channel layer's keyed stores, channel by channel, taken out of its layered
// node. A store the node owned is owned here until a curve adopts it; a store the node
// only borrowed stays its curve's.
class TakeChannelStores {
public:
    explicit TakeChannelStores(int32_t channels) : mOwned(static_cast<size_t>(channels)) {
        for (int32_t i = 0; i < channels; ++i) mStores.Append(nullptr);
    }

    // Entries 0 to used - 1 from the node: its own store when one entry is used,
    // else its children's.
    void TakeFrom(KFCurveChannelNode& node, int32_t used) {
        for (int32_t i = 0; i < used && i < mStores.Count(); ++i) {
            KFCurveChannelNode* holder = used == 1 ? &node : node.ChildAt(i);
            if (!holder || !holder->Curve()) continue;
            if (holder->OwnsCurve()) {
                mOwned[static_cast<size_t>(i)].reset(holder->TakeCurve());
                mStores[i] = mOwned[static_cast<size_t>(i)].get();
            } else {
                mStores[i] = holder->Curve();
            }
        }
    }
    KFCurve* At(int32_t i) const { return mStores[i]; }
    // The store leaves the table for a new owner; null when the table never owned it.
    FbxOwned<KFCurve> Release(int32_t i) { return std::move(mOwned[static_cast<size_t>(i)]); }

private:
    FbxDynArray<KFCurve*> mStores;
    FbxHandlerVector<FbxOwned<KFCurve>> mOwned;
};

// How many channels a layered node with `children` children gives a curve node of
// `channels` channels.
int32_t TakeChannelsUsed(int32_t channels, int32_t children) {
    return channels == 1 || channels < children ? channels : children;
}

struct TakeLayeredViewRelease {
    void operator()(FbxAnimCurveNode* node) const { node->ReleaseLayeredNode(); }
};

FbxAnimCurveNode* TakeCurveNodeOn(const FbxPropertyRef& property, FbxAnimLayer* layer) {
    if (!property.IsValid() || !layer) return nullptr;
    return dynamic_cast<FbxAnimCurveNode*>(property.FindCurveNode(layer, true));
}

// Layer f of the stack, made as "Layer" + f in the scene of the property's owner when
// the stack has fewer.
FbxAnimLayer* TakeLayerAt(FbxAnimStack& stack, int32_t f, const FbxPropertyRef& property) {
    if (FbxAnimLayer* layer = stack.GetLayer(f)) return layer;
    FbxObject* owner = property.GetOwner();
    FbxObject* scene = owner ? owner->GetScene() : nullptr;
    FbxCharString name("Layer");
    name += FbxCharString::FromInt(f);
    FbxAnimLayer* layer = scene ? FbxAnimLayer::CreateInContainer(scene, name.Text()) : nullptr;
    if (layer) stack.AttachMember(layer);
    return layer;
}

// A curve that took a new store: every other curve node it animates stops counting
// the store as one its layered node made.
void ForgetMadeStoreFlags(FbxAnimCurve& curve, const FbxAnimCurveNode& except) {
    const FbxPropertyRef root = curve.RootProperty();
    for (int32_t d = 0; d < root.GetDestinationPropertyCount(); ++d) {
        auto* node = dynamic_cast<FbxAnimCurveNode*>(root.GetDestinationPropertyAt(d).GetOwner());
        if (!node || node == &except) continue;
        for (int32_t c = 0; c < node->CountChannels(); ++c) {
            if (FbxAnimCurveNode::ChannelCurveOf(c, 0, node) == &curve) node->ClearBorrowedStoreFlag(c);
        }
    }
}

// The stores of one channel layer into the curve node: each channel takes its store's
// value, and a store with keys becomes its channel's curve's; the layer's time warp
// joins the node.
void DistributeChannelCurves(TakeChannelStores& table, int32_t used, const KFCurveChannelNode* warpNode,
                             FbxAnimCurveNode& curveNode, const FbxV6TakeTimeWarps& warps) {
    int32_t warpId = 0;
    if (warpNode && warps.FindId(warpNode, warpId)) {
        if (FbxObject* warp = warps.SetEntry(warpId)) curveNode.RootProperty().ConnectSourceObject(warp, 0);
    }
    for (int32_t i = 0; i < used; ++i) {
        KFCurve* store = table.At(i);
        const float value = store ? store->StaticValue() : 0.0f;
        const FbxPropertyRef channel = curveNode.ChannelAt(i);
        if (channel.IsValid()) channel.SetValueTyped(&value, FbxValueType::Float, false);
        if (!store) continue;

        FbxAnimCurve* curve = FbxAnimCurveNode::ChannelCurveOf(i, 0, &curveNode);
        const bool existed = curve != nullptr;
        if (!curve && store->CountKeys() > 0) curve = curveNode.CreateChannelCurve(curveNode.GetName(), i);
        if (!curve) continue;
        const TakeExtrapolation extrapolation = TakeExtrapolation::Of(*store);
        if (auto* keyed = dynamic_cast<FbxAnimCurveKFCurve*>(curve); keyed && keyed->Store() != store) {
            if (FbxOwned<KFCurve> owned = table.Release(i)) {
                keyed->ReplaceKFCurve(std::move(owned));
                if (existed) ForgetMadeStoreFlags(*keyed, curveNode);
            } else {
                // A store some other curve holds: its keys are copied, it stays there.
                CopyKFCurveToAnimCurve(keyed, FbxKFCurveRef::FromKFCurve(store));
            }
        }
        extrapolation.ApplyTo(*curve);
    }
}

// The "Lcl" name of a transform group's letter.
const char* TakeTransformPropertyName(const char* name) {
    if (std::strcmp(name, "T") == 0) return "Lcl Translation";
    if (std::strcmp(name, "R") == 0) return "Lcl Rotation";
    if (std::strcmp(name, "S") == 0) return "Lcl Scaling";
    return name;
}

void ReadTakeChannelsAt(FbxFieldFile& file, FbxObject& object, FbxAnimStack& stack, bool insideTransform,
                        const FbxV6TakeTimeWarps& warps, int32_t depth) {
    while (file.OpenReadField("Channel")) {
        const FbxCharString name(file.ReadStringValue());
        if (name == "Transform") {
            if (depth < kMaxTakeTransformDepth && file.EnterReadBlock()) {
                ReadTakeChannelsAt(file, object, stack, true, warps, depth + 1);
                file.LeaveReadBlock();
            }
        } else {
            const char* propertyName = insideTransform ? TakeTransformPropertyName(name.Text()) : name.Text();
            FbxPropertyRef property =
                object.RootProperty().FindChildByName(propertyName, FbxNameMatch::eExact);
            if (!property.IsValid()) {
                auto* node = dynamic_cast<FbxNode*>(&object);
                FbxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
                if (attribute)
                    property = attribute->RootProperty().FindChildByName(propertyName, FbxNameMatch::eExact);
            }
            FbxV6ReadTakeLayer(file, property, stack, warps);
        }
        file.CloseReadField();
    }
}

// Sets the property from the values by their count; other counts set nothing.
void SetTakeValues(const FbxPropertyRef& property, const FbxDynArray<double>& values) {
    const double* v = values.Data();
    switch (values.Count()) {
        case 1:
            property.SetValueTyped(v, FbxValueType::Number, false);
            break;
        case 2: {
            const FbxVec2d pair(v[0], v[1]);
            property.SetValueTyped(&pair, FbxValueType::Vector2, false);
            break;
        }
        case 3:
            property.SetValueTyped(v, FbxValueType::Vector, false);
            break;
        case 4: {
            const FbxVec4 four(v[0], v[1], v[2], v[3]);
            property.SetValueTyped(&four, FbxValueType::Vector4, false);
            break;
        }
        case 16: {
            FbxAffineMatrix matrix;
            matrix.Assign(v);
            property.SetValueTyped(&matrix, FbxValueType::Matrix, false);
            break;
        }
        default:
            break;
    }
}

// The store's keys and extrapolation into channel i's first curve, made when missing.
void CopyTakeKeys(const KFCurve& store, FbxAnimCurveNode& curveNode, int32_t channel) {
    FbxAnimCurve* curve = FbxAnimCurveNode::ChannelCurveOf(channel, 0, &curveNode);
    if (!curve) curve = curveNode.CreateChannelCurve(curveNode.GetName(), channel);
    if (!curve) return;
    CopyKFCurveToAnimCurve(curve, FbxKFCurveRef::FromKFCurve(const_cast<KFCurve*>(&store)));
    // The curve pushes its own extrapolation into its store whenever it hands the
    // store out: the file's must become the curve's.
    TakeExtrapolation::Of(store).ApplyTo(*curve);
}

// Each "TW" entry of a "TimeWarps" block, its id and the root channel read from it,
// handed to `take`; entries whose channel does not read are passed over.
template <typename Take>
void ReadTakeWarpEntries(FbxFieldFile& file, Take take) {
    if (!file.OpenReadField("TimeWarps")) return;
    if (file.EnterReadBlock()) {
        (void)file.ReadIntField("Version", 0);
        while (file.OpenReadField("TW")) {
            const int32_t id = file.ReadIntValue();
            if (file.EnterReadBlock()) {
                KFCurveChannelNodeOwned node = KFCurveChannelNode::ReadRootChannel(file, false, false);
                if (node) take(id, std::move(node));
                file.LeaveReadBlock();
            }
            file.CloseReadField();
        }
        file.LeaveReadBlock();
    }
    file.CloseReadField();
}

}  // namespace

// ---- FBX 6 time warps

FbxV6TakeTimeWarps::~FbxV6TakeTimeWarps() {
    for (int32_t i = 0; i < mNodes.Count(); ++i) ReleaseTakeWarpNode(mNodes.ItemAt(i));
    mNodes.Clear();
}

void FbxV6TakeTimeWarps::Read(FbxFieldFile& file, FbxDocument& document) {
    ReadTakeWarpEntries(
        file, [&](int32_t id, KFCurveChannelNodeOwned node) { Register(id, std::move(node), document); });
}

void FbxV6TakeTimeWarps::Register(int32_t id, KFCurveChannelNodeOwned owned, FbxDocument& document) {
    if (!owned) return;
    // The map's count keeps the node alive while channels that name it come and go;
    // the maker's hold, uncounted, ends once the map holds it.
    mNodes.Insert(TakeWarpKey(id), owned.get());
    owned->AddReference();
    KFCurveChannelNode* node = owned.release();
    FbxAnimCurve* curve = FbxAnimCurve::CreateConnectedTo(&document, node->Name());
    if (!curve) return;
    if (mSet) mSet->Warps().Insert(TakeWarpKey(id), curve);
    auto* keyed = dynamic_cast<FbxAnimCurveKFCurve*>(curve);
    if (!keyed || !node->OwnsCurve()) return;
    const TakeExtrapolation extrapolation = TakeExtrapolation::Of(*node->Curve());
    keyed->ReplaceKFCurve(FbxOwned<KFCurve>(node->TakeCurve()));
    extrapolation.ApplyTo(*keyed);
}

bool FbxV6TakeTimeWarps::FindId(const KFCurveChannelNode* node, int32_t& id) const {
    for (int32_t i = 0; i < mNodes.Count(); ++i) {
        const void* key = nullptr;
        if (mNodes.ItemAt(i, &key) == node) {
            id = TakeWarpId(key);
            return true;
        }
    }
    return false;
}

FbxObject* FbxV6TakeTimeWarps::SetEntry(int32_t id) const {
    return mSet ? static_cast<FbxObject*>(mSet->Warps().Find(TakeWarpKey(id))) : nullptr;
}

FbxTimeWarpTableScope::FbxTimeWarpTableScope(const FbxSortedPointerMap* warps) {
    SetTimeWarpSet(warps);
}

FbxTimeWarpTableScope::~FbxTimeWarpTableScope() {
    SetTimeWarpSet(nullptr);
}

// ---- FBX 6 channels

void FbxV6ReadTakeChannels(FbxFieldFile& file, FbxObject& object, FbxAnimStack& stack, bool insideTransform,
                           const FbxV6TakeTimeWarps& warps) {
    ReadTakeChannelsAt(file, object, stack, insideTransform, warps, 0);
}

void FbxV6ReadTakeLayer(FbxFieldFile& file, const FbxPropertyRef& property, FbxAnimStack& stack,
                        const FbxV6TakeTimeWarps& warps) {
    FbxAnimCurveNode* baseNode = TakeCurveNodeOn(property, stack.GetLayer(0));
    const int32_t channels = baseNode ? baseNode->CountChannels() : 0;
    if (channels <= 0) return;
    // The view holds the take's time warps, which go with the take: it is released
    // on every way out.
    std::unique_ptr<FbxAnimCurveNode, TakeLayeredViewRelease> viewHold(baseNode);
    KFCurveChannelNode* view = baseNode->BuildLayeredNode(false);
    if (!view) return;
    KFCurveChannelNode::ReadFields(view, file, false, false, false);

    // Connecting a curve to the node empties its view, the layers behind it and the
    // stores it made included: everything is taken out of the view first.
    const int32_t baseUsed = TakeChannelsUsed(channels, view->ChildCount());
    TakeChannelStores baseStores(channels);
    baseStores.TakeFrom(*view, baseUsed);
    const KFCurveChannelNode* baseWarp = view->TimeWarpNode();
    KFCurveChannelNodeOwned layers = view->SetNextLayer(nullptr, false);
    viewHold.reset();
    // The layers pointed at the view's nodes as the channels they belong to.
    for (KFCurveChannelNode* layer = layers.get(); layer; layer = layer->NextLayer()) {
        layer->SetOwner(nullptr);
        for (int32_t c = 0; c < layer->ChildCount(); ++c) layer->ChildAt(c)->SetOwner(nullptr);
    }

    // The warp stays alive through the take's own hold on it.
    DistributeChannelCurves(baseStores, baseUsed, baseWarp, *baseNode, warps);
    for (int32_t f = 1; layers; ++f) {
        KFCurveChannelNode* layerNode = layers->FindLayer(f);
        if (!layerNode) break;
        FbxAnimCurveNode* curveNode = TakeCurveNodeOn(property, TakeLayerAt(stack, f, property));
        if (!curveNode) continue;
        const int32_t used = TakeChannelsUsed(channels, layerNode->ChildCount());
        TakeChannelStores stores(channels);
        stores.TakeFrom(*layerNode, used);
        DistributeChannelCurves(stores, used, layerNode->TimeWarpNode(), *curveNode, warps);
    }
}

// ---- FBX 5

void FbxV5ReadTimeWarps(FbxFieldFile& file, FbxTimeWarpSet& set) {
    set.SetValueRelease(&ReleaseTakeWarpNode);
    ReadTakeWarpEntries(file, [&set](int32_t id, KFCurveChannelNodeOwned node) {
        // The set's count keeps the node as long as the set; the maker's hold,
        // uncounted, ends once the set holds it.
        set.Warps().Insert(TakeWarpKey(id), node.get());
        node->AddReference();
        (void)node.release();
    });
}

void FbxV5ReadTakeObjectChannels(FbxFieldFile& file, FbxObject& object, FbxAnimLayer* layer) {
    KFCurveChannelNodeOwned tree = KFCurveChannelNode::Create("temp", "temp", nullptr, 0, 0);
    if (!tree) return;
    while (KFCurveChannelNode::ReadChannel(file, *tree, false, true, false)) {
    }
    const FbxPropertyRef root = object.RootProperty();
    root.BeginBatch();
    for (FbxPropertyRef property = root.GetFirstDescendant(); property.IsValid();
         property = root.GetNextDescendant(property)) {
        FbxV5ApplyChannelToProperty(*tree, property, layer, false);
    }
    root.EndBatch();
}

void FbxV5ApplyChannelToProperty(const KFCurveChannelNode& tree, const FbxPropertyRef& property,
                                 FbxAnimLayer* layer, bool noAnimation) {
    const KFCurveChannelNode* channel =
        tree.FindByNameDeep(FbxAnimCurveNode::ShortTransformChannelName(property.GetNameText()));
    if (!channel) return;
    const int32_t children = channel->ChildCount();
    FbxAnimCurveNode* curveNode = noAnimation ? nullptr : TakeCurveNodeOn(property, layer);
    if (children == 0) {
        const KFCurve* store = channel->Curve();
        if (!store) return;
        const double value = store->StaticValue();
        property.SetValueTyped(&value, FbxValueType::Number, false);
        if (store->CountKeys() > 0 && curveNode) CopyTakeKeys(*store, *curveNode, 0);
        return;
    }
    const int32_t count = curveNode ? curveNode->CountChannels() : children;
    FbxDynArray<double> values;
    for (int32_t i = 0; i < count; ++i) {
        const KFCurveChannelNode* child = i < children ? channel->ChildAt(i) : nullptr;
        const KFCurve* store = child ? child->Curve() : nullptr;
        values.Append(store ? store->StaticValue() : 0.0);
        if (store && store->CountKeys() > 0 && curveNode) CopyTakeKeys(*store, *curveNode, i);
    }
    SetTakeValues(property, values);
}

}  // namespace vuvuvu
