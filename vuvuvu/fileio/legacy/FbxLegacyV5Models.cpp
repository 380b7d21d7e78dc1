// FBX 5 models: the node's own fields, its attribute, the early layout's limits and
// pivots or the later layout's properties, and the channel defaults.

#include <cstring>

#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV5.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyTakeChannels.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyV5Sections.h"
#include "vuvuvu/fileio/records/internal/FbxModelFields.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {
namespace {

constexpr int32_t kV5DefaultModelVersion = 100;
// "RType" 0 asked for the spheric XYZ order.
constexpr int32_t kV5SphericRotationOrder = 6;

// The three doubles of a named field; false, out untouched, when absent.
bool ReadV5Vector(FbxFieldFile& file, const char* name, double out[3]) {
    if (!file.OpenReadField(name)) return false;
    for (int32_t i = 0; i < 3; ++i) out[i] = ReadStoredNumber(file);
    file.CloseReadField();
    return true;
}

FbxVec4 ReadV5Triple(FbxFieldFile& file, const char* x, const char* y, const char* z, double fallback) {
    return FbxVec4(ReadStoredNumberField(file, x, fallback), ReadStoredNumberField(file, y, fallback),
                   ReadStoredNumberField(file, z, fallback), 0.0);
}

// FBX 5 hides where FBX 6 does not: "Hidden" "True" in any case.
void ReadV5NodeShading(FbxFieldFile& file, FbxNode& node) {
    bool hidden = false;
    if (file.OpenReadField("Hidden")) {
        hidden = FbxCharString(file.ReadStringValue()).CompareIgnoringCase("True") == 0;
        file.CloseReadField();
    }
    node.SetVisible(!hidden);
    FbxStoreBool(node.Show, !hidden);
    // The shared reader's own "Hidden" finds the record already taken.
    FbxReadNodeShading(file, node);
}

// The target's name without its prefix; empty when the field is absent.
FbxCharString ReadV5TargetName(FbxFieldFile& file, const char* field) {
    if (!file.OpenReadField(field)) return FbxCharString();
    FbxCharString name(RemoveNameSpacePrefix(file.ReadStringValue()));
    file.CloseReadField();
    return name;
}

void ReadV5NodeTargets(FbxFileReaderV5& reader, FbxNode& node) {
    FbxFieldFile& file = *reader.GetFieldFile();
    const FbxCharString lookAt = ReadV5TargetName(file, "LookAtModel");
    if (!lookAt.IsEmpty()) reader.AddLookAtTarget(lookAt.Text(), &node);
    FbxReadNodeTargetRotations(file, node);
    const FbxCharString upVector = ReadV5TargetName(file, "UpVectorModel");
    if (!upVector.IsEmpty()) reader.AddUpVectorTarget(upVector.Text(), &node);
}

// The names up to the first empty one.
void ReadV5NodeChildren(FbxFieldFile& file, FbxNode& node) {
    if (!file.OpenReadField("Children")) return;
    const int32_t count = file.ValueCount();
    for (int32_t i = 0; i < count; ++i) {
        const char* name = RemoveNameSpacePrefix(file.ReadStringValue());
        if (!*name) break;
        node.AddChildName(name);
    }
    file.CloseReadField();
}

// A switch on only when none of the limit's six axis flags is on yet.
void EnableAllAxes(FbxTransformLimits& limits) {
    if (limits.HasAxisLimits()) return;
    limits.SetMinActive(true, true, true);
    limits.SetMaxActive(true, true, true);
}

void ReadV5NodeLimits(FbxFieldFile& file, FbxNode& node) {
    if (!file.OpenReadField("Limits")) return;
    if (!file.EnterReadBlock()) {
        file.CloseReadField();
        return;
    }
    constexpr auto kSource = FbxNodePivotSets::SourceSet;
    FbxTransformLimits& translation = node.TranslationLimits();
    FbxTransformLimits& rotation = node.RotationLimits();
    FbxTransformLimits& scaling = node.ScalingLimits();
    // "Auto" limits are none: a limit is on when its "Auto" is 0.
    translation.Activate(ReadStoredIntField(file, "TAuto", 1) == 0);
    if (ReadStoredIntField(file, "RAuto", 1) == 0) {
        node.ActivateRotationSettings(true);
    } else {
        rotation.Activate(false);
    }
    scaling.Activate(ReadStoredIntField(file, "SAuto", 1) == 0);
    if (ReadStoredIntField(file, "TEnable", 0) != 0) EnableAllAxes(translation);
    if (ReadStoredIntField(file, "REnable", 0) != 0) EnableAllAxes(rotation);
    if (ReadStoredIntField(file, "SEnable", 0) != 0) EnableAllAxes(scaling);
    const FbxVec4 t = ReadV5Triple(file, "TXDefault", "TYDefault", "TZDefault", 0.0);
    translation.SetMin(t);
    translation.SetMax(t);
    node.SetPivotPreRotation(kSource, ReadV5Triple(file, "RXDefault", "RYDefault", "RZDefault", 0.0));
    const FbxVec4 s = ReadV5Triple(file, "SXDefault", "SYDefault", "SZDefault", 1.0);
    scaling.SetMin(s);
    scaling.SetMax(s);
    node.SetPivotRotationOrder(kSource,
                               ReadStoredIntField(file, "RType", 1) == 0 ? kV5SphericRotationOrder : 0);
    node.SetPivotPostRotation(kSource, ReadV5Triple(file, "RXAxis", "RYAxis", "RZAxis", 0.0));
    file.LeaveReadBlock();
    file.CloseReadField();
}

void ReadV5PivotSet(FbxFieldFile& file, FbxNode& node, const char* block, FbxNodePivotSets::Set set) {
    if (!file.OpenReadField(block)) return;
    if (file.EnterReadBlock()) {
        // A disabled pivot asks for a state the node does not take: it stays as it is.
        if (file.CountFields("PivotEnabled") > 0 && ReadStoredIntField(file, "PivotEnabled", 0) != 0)
            node.StorePivotState(set, FbxNodePivotSets::SetActive);
        double v[3];
        if (ReadV5Vector(file, "TranslationOffset", v))
            node.SetPivotRotationOffset(set, FbxVec4(v[0], v[1], v[2], 0.0));
        if (ReadV5Vector(file, "RotationPivot", v))
            node.SetPivotRotationPivot(set, FbxVec4(v[0], v[1], v[2], 0.0));
        if (ReadV5Vector(file, "PreRotation", v))
            node.SetPivotPreRotation(set, FbxVec4(v[0], v[1], v[2], 0.0));
        if (ReadV5Vector(file, "PostRotation", v))
            node.SetPivotPostRotation(set, FbxVec4(v[0], v[1], v[2], 0.0));
        if (ReadV5Vector(file, "ScalingPivot", v))
            node.SetPivotScalingPivot(set, FbxVec4(v[0], v[1], v[2], 0.0));
        file.LeaveReadBlock();
    }
    file.CloseReadField();
}

void ReadV5NodePivots(FbxFieldFile& file, FbxNode& node) {
    if (!file.OpenReadField("Pivots")) return;
    if (file.EnterReadBlock()) {
        ReadStoredIntField(file, "Version", 0);
        ReadV5PivotSet(file, node, "Package", FbxNodePivotSets::SourceSet);
        ReadV5PivotSet(file, node, "File", FbxNodePivotSets::DestinationSet);
        file.LeaveReadBlock();
    }
    file.CloseReadField();
}

// The model's "Channel" records give its properties their values; no curves.
void ReadV5ModelChannelDefaults(FbxFieldFile& file, FbxNode& node) {
    KFCurveChannelNodeOwned temp = KFCurveChannelNode::Create("temp", "temp", nullptr, 0, 0);
    if (!temp) return;
    while (KFCurveChannelNode::ReadChannel(file, *temp, true, true, false)) {
    }
    if (temp->ChildCount() == 0) return;
    const FbxPropertyRef root = node.RootProperty();
    root.BeginBatch();
    for (FbxPropertyRef property = root.GetFirstDescendant(); property.IsValid();
         property = root.GetNextDescendant(property))
        FbxV5ApplyChannelToProperty(*temp, property, nullptr, true);
    root.EndBatch();
}

}  // namespace

bool FbxV5ReadModelBody(FbxFileReaderV5& reader, FbxScene* scene, FbxNode& node) {
    FbxFieldFile& file = *reader.GetFieldFile();
    node.SetLegacyModelVersion(ReadStoredIntField(file, "Version", kV5DefaultModelVersion) <
                               kFbxFirstModernModelVersion);
    ReadV5NodeShading(file, node);
    FbxReadNodeCulling(file, node);
    ReadV5NodeTargets(reader, node);
    ReadV5NodeChildren(file, node);
    FbxV5ReadNodeAttribute(reader, scene, node);
    if (file.IsEarlyLayout()) {
        ReadV5NodeLimits(file, node);
        const FbxIOSettings* settings = reader.GetIOSettings();
        if (!settings || settings->GetBoolOption(kFbxImportPivot, true)) ReadV5NodePivots(file, node);
    } else {
        // A skeleton's, null's or marker's attribute has read its size and colour from the
        // same "Properties" record: the node's values are read from the block's start.
        file.RewindReadBlock();
        reader.ReadObjectProperties(node);
        node.SyncTransformDataFromProperties();
    }
    // The marker's colour channel may have moved the cursor past the channels.
    file.RewindReadBlock();
    ReadV5ModelChannelDefaults(file, node);
    return true;
}

bool FbxV5ReadModels(FbxFileReaderV5& reader, FbxScene* scene) {
    FbxFieldFile& file = *reader.GetFieldFile();
    const int32_t count = file.CountFields("Model");
    for (int32_t i = 0; i < count && file.OpenReadField("Model"); ++i) {
        const FbxCharString name(RemoveNameSpacePrefix(file.ReadStringValue()));
        FbxNode* node = FbxNode::Create(&reader.GetManager(), name.Text());
        if (node) {
            reader.AddNode(name.Text(), node);
            if (scene) scene->AttachSourceObject(node);
            if (file.EnterReadBlock()) {
                FbxV5ReadModelBody(reader, scene, *node);
                file.LeaveReadBlock();
            }
        }
        file.CloseReadField();
    }
    return reader.GetStatus().Code() != eFbxInvalidFile;
}

}  // namespace vuvuvu
