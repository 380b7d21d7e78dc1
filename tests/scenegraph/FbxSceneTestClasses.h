/*
 * Supplies small objects that keep their state in public fields, so a test can prepare input, let
 * the code under test work through the abstract interfaces, and then read the result. The
 * evaluator counts calls, the geometry stores layer channels and cluster matrices, and the curve
 * node pairs properties with curves by index. The classes that can be registered each have a
 * static Allocate for the class table and report their own ClassId.
 */
#pragma once
// Classes of the subsystems above the scene graph that a scene reaches by class
// name (the evaluator, characters and their poses), stood in by small test
// classes registered under those names.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/scenegraph/FbxAnimChannelEditors.h"
#include "vuvuvu/scenegraph/FbxLayerChannelEditor.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxNodeEvaluator.h"
#include "vuvuvu/scenegraph/FbxSkinBindingEditor.h"

namespace vuvuvu::testing_support {

// The row set of the classes below, constant-initialised, so that a test whose own
// classes derive from them can hand it in first: sets register in the order they
// are handed in, and static initialisation across files has no order.
extern const FbxClassRowSet kSceneClassRowSet;

// Counts its resets; a node's local matrix is what the test placed in it.
class TestEvaluator : public FbxObject, public FbxNodeEvaluator {
public:
    // Serves as the class handle and, by its address, as the key under which a test stores a
    // node's matrix.
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestEvaluator>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void Reset() override { ++resets; }
    // Takes the matrix from the node's user data under the key &ClassId and puts it in
    // state.local; without one a default-constructed matrix is used. Only local is written, so the
    // other parts of state keep what they had. The unnamed parameters play no part in the result.
    const FbxNodeEvaluatedTransform& NodeTransformAt(FbxNode& node, FbxTimeValue time, FbxNodePivotSets::Set,
                                                     bool, bool force, FbxNodeEvaluatedParts) override {
        lastTime = time;
        lastForce = force;
        ++evaluations;
        auto* matrix = static_cast<FbxAffineMatrix*>(node.GetUserData(&ClassId));
        state.local = matrix ? *matrix : FbxAffineMatrix();
        // The same object is returned for each call, so a reference from an earlier call shows the
        // latest node's matrix. Copy the values to compare two nodes.
        return state;
    }
    void ForgetNode(const FbxNode&) override {}
    void DropNode(const FbxNode&) override {}

    int resets = 0;
    int evaluations = 0;
    FbxTimeValue lastTime;
    bool lastForce = false;
    FbxNodeEvaluatedTransform state;
};

class TestCharacter : public FbxObject {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestCharacter>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
};

class TestCharacterPose : public FbxObject {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestCharacterPose>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
};

// A geometry whose layers hold channels in plain vectors; it logs the node
// instances its channels are attached to.
class TestLayeredGeometry : public FbxNodeAttribute,
                            public FbxLayerChannelEditor,
                            public FbxSkinBindingEditor {
public:
    // The direct list holds the objects, indices holds numbers kept beside them, and attachments
    // records instance numbers in call order. The class does not check indices against direct, so
    // keeping them consistent is the caller's task.
    struct Channel {
        FbxLayerReferenceMode mode = FbxLayerReferenceMode::eDirect;
        std::vector<FbxObject*> direct;
        std::vector<int32_t> indices;
        std::vector<int32_t> attachments;
    };
    using Layer = std::map<FbxLayerChannelKind, Channel>;

    static FbxClassHandle ClassId;
    using FbxNodeAttribute::FbxNodeAttribute;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestLayeredGeometry>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    int32_t GetAttributeType() const override { return eMesh; }

    int32_t GetChannelLayerCount() const override { return static_cast<int32_t>(layers.size()); }
    // The map's count looks without inserting, so asking for an absent kind adds nothing. The
    // layer must lie in 0 to GetChannelLayerCount() - 1, since the vector is indexed without a
    // check.
    bool HasChannel(int32_t layer, FbxLayerChannelKind kind) const override {
        return layers[layer].count(kind) != 0;
    }
    FbxLayerReferenceMode GetReferenceMode(int32_t layer, FbxLayerChannelKind kind) const override {
        return At(layer, kind).mode;
    }
    void SetReferenceMode(int32_t layer, FbxLayerChannelKind kind, FbxLayerReferenceMode mode) override {
        At(layer, kind).mode = mode;
    }
    int32_t GetDirectCount(int32_t layer, FbxLayerChannelKind kind) const override {
        return static_cast<int32_t>(At(layer, kind).direct.size());
    }
    FbxObject* GetDirectAt(int32_t layer, FbxLayerChannelKind kind, int32_t index) const override {
        return At(layer, kind).direct[index];
    }
    int32_t IndexOfDirect(int32_t layer, FbxLayerChannelKind kind, const FbxObject* object) const override {
        const auto& direct = At(layer, kind).direct;
        for (size_t i = 0; i < direct.size(); ++i) {
            if (direct[i] == object) return static_cast<int32_t>(i);
        }
        return -1;
    }
    // Appends without looking for duplicates and returns the new index: with two objects present,
    // the third gets 3 - 1 = 2.
    int32_t AddDirect(int32_t layer, FbxLayerChannelKind kind, FbxObject* object) override {
        At(layer, kind).direct.push_back(object);
        return GetDirectCount(layer, kind) - 1;
    }
    void ClearDirect(int32_t layer, FbxLayerChannelKind kind) override { At(layer, kind).direct.clear(); }
    int32_t GetIndexCount(int32_t layer, FbxLayerChannelKind kind) const override {
        return static_cast<int32_t>(At(layer, kind).indices.size());
    }
    int32_t GetIndexAt(int32_t layer, FbxLayerChannelKind kind, int32_t index) const override {
        return At(layer, kind).indices[index];
    }
    void SetIndexAt(int32_t layer, FbxLayerChannelKind kind, int32_t index, int32_t value) override {
        At(layer, kind).indices[index] = value;
    }
    // Later entries move up by one; an index equal to the count appends. With {4, 7}, inserting 9
    // at 1 gives {4, 9, 7}.
    void InsertIndexAt(int32_t layer, FbxLayerChannelKind kind, int32_t index, int32_t value) override {
        auto& indices = At(layer, kind).indices;
        indices.insert(indices.begin() + index, value);
    }
    void AttachChannelToInstance(int32_t layer, FbxLayerChannelKind kind, int32_t instance) override {
        At(layer, kind).attachments.push_back(instance);
    }
    // Erasing an absent kind does nothing. The layer stays, even when empty, so layer numbers do
    // not shift.
    void DestroyChannel(int32_t layer, FbxLayerChannelKind kind) override { layers[layer].erase(kind); }

    int32_t SkinClusterCount() const override { return static_cast<int32_t>(clusters.size()); }
    // The enum value is used as an index into the matrices of a cluster, so each cluster must be
    // filled to its full size before use.
    FbxAffineMatrix GetClusterMatrix(int32_t cluster, FbxClusterMatrix which) const override {
        return clusters[cluster][static_cast<int>(which)];
    }
    void SetClusterMatrix(int32_t cluster, FbxClusterMatrix which, const FbxAffineMatrix& matrix) override {
        clusters[cluster][static_cast<int>(which)] = matrix;
    }

    // The map's at throws std::out_of_range for a kind the layer lacks instead of creating it, so
    // a channel must be placed in layers before the interface methods that use At can reach it.
    Channel& At(int32_t layer, FbxLayerChannelKind kind) { return layers[layer].at(kind); }
    const Channel& At(int32_t layer, FbxLayerChannelKind kind) const { return layers[layer].at(kind); }

    std::vector<Layer> layers;
    std::vector<std::vector<FbxAffineMatrix>> clusters;  // three matrices each
};

// A curve of plain key values and tangents.
class TestCurve : public FbxAnimCurveKeyEditor {
public:
    int32_t KeyCount() const override { return static_cast<int32_t>(values.size()); }
    // Begin and end move one counter, so it is back at 0 once each edit has been closed.
    void BeginKeyEdit() override { ++edits; }
    void EndKeyEdit() override { --edits; }
    void ScaleKeyValue(int32_t key, float factor) override { values.at(key) *= factor; }
    void ScaleKeyTangents(int32_t key, float factor) override { tangents.at(key) *= factor; }

    std::vector<float> values;
    std::vector<float> tangents;
    int edits = 0;
};

// A curve node with three number channels named by the test, each with an
// optional curve.
class TestCurveNode : public FbxObject, public FbxAnimCurveNodeChannels {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestCurveNode>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }

    // Adds one entry to names and one to curves, which must stay in step because the channel
    // number indexes both. The value itself lives in a property under the root.
    void AddChannel(const char* name, double value, std::vector<float> keys) {
        const FbxPropertyRef channel =
            FbxPropertyRef::FindOrCreate(RootProperty(), FbxNumberDataType, name, "", true, nullptr);
        channel.SetValueTyped(&value, FbxValueType::Number, false);
        names.push_back(name);
        curves.emplace_back();
        curves.back().values = keys;
        curves.back().tangents = keys;
    }
    double Value(int32_t channel) const {
        double value = 0.0;
        ChannelAt(channel).GetValueTyped(&value, FbxValueType::Number);
        return value;
    }

    int32_t CountChannels() const override { return static_cast<int32_t>(names.size()); }
    FbxPropertyRef ChannelAt(int32_t channel) const override {
        // Goes from number to name to property, so the property is looked up afresh on each call.
        // A number out of range gives an empty reference.
        if (channel < 0 || channel >= CountChannels()) return FbxPropertyRef();
        return RootProperty().FindChildByName(names[channel].c_str(), FbxNameMatch::eExact);
    }
    int32_t IndexOfChannel(const char* name) const override {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return static_cast<int32_t>(i);
        }
        return -1;
    }
    FbxAnimCurveKeyEditor* ChannelCurve(int32_t channel, int32_t curve) const override {
        // Each channel has one curve, number 0. A channel added without keys still has one, with
        // KeyCount() 0.
        if (curve != 0 || channel < 0 || channel >= CountChannels()) return nullptr;
        // The const_cast is needed because this const method hands out an editable curve. It
        // points into a vector, so a later AddChannel may leave it dangling.
        return const_cast<TestCurve*>(&curves[channel]);
    }
    // Key spans and interpolation modes belong to the animation tests.
    bool AccumulateKeySpan(FbxTimeSpan&) const override { return false; }
    bool SetQuaternionInterpolation(uint16_t) override { return false; }

    std::vector<std::string> names;
    std::vector<TestCurve> curves;
};

}  // namespace vuvuvu::testing_support
