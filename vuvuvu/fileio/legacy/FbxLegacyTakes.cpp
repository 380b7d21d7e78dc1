/*
 * Reads the animation takes of FBX 5 and FBX 6 files into animation stacks, layers and curves of a
 * scene. Both formats share one walk over the "Takes" block, which pairs a take in the file with
 * the caller's record of the same name and reads it only when that record is selected. The content
 * comes from a separate take file or from the main file, through a callback that works on either.
 * Time warps must be read before the objects, whose channels are read while the warp table is in
 * force. Last, the keys are shifted by the record's offset, and a copy of the record goes to the
 * scene.
 */
#include "vuvuvu/fileio/legacy/internal/FbxLegacyTakes.h"

#include <algorithm>
#include <cstring>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/internal/FbxLegacyCurveAdapters.h"
#include "vuvuvu/fileio/internal/TimeShiftAndScaleFilter.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyReader.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyTakeChannels.h"
#include "vuvuvu/fileio/records/internal/FbxTakeHeaders.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/geometry/FbxTexture.h"
#include "vuvuvu/objects/FbxClassRegistry.h"
#include "vuvuvu/rigging/FbxConstraint.h"
#include "vuvuvu/rigging/FbxThumbnail.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"
#include "vuvuvu/scenegraph/FbxTimeWarpSet.h"

namespace vuvuvu {
namespace {

enum class TakeFormat { eFbx6, eFbx5 };

// The object types an FBX 6 take names before those of the registered classes.
constexpr const char* kTakeObjectTypes[] = {"Model",      "Shader",     "Renderer",   "Texture",
                                            "Material",   "Constraint", "Video",      "Device",
                                            "Instrument", "Set",        "Story Take", "GenericObject"};

// Without settings the answer is no, the same as the option's fallback, so layers stay apart
// unless the caller asks for the merge.
bool TakeMergeWanted(FbxLegacyReader& reader) {
    const FbxIOSettings* settings = reader.GetIOSettings();
    return settings && settings->GetBoolOption(kFbxImportMergeLayers, false);
}

// Null when the scene has no stack of that name. The FBX 6 reader then makes one, while the FBX 5
// reader does not ask at all.
FbxAnimStack* FindTakeStack(FbxScene& scene, const char* name) {
    return dynamic_cast<FbxAnimStack*>(FbxFindSourceOfClass(scene, FbxAnimStack::ClassId, name));
}

// Both spellings count, with and without the type prefix, but the whole text must match:
// "Model::Camera Switcher 2" is an ordinary node.
bool IsTakeSwitcherName(const char* name) {
    return std::strcmp(name, "Camera Switcher") == 0 || std::strcmp(name, "Model::Camera Switcher") == 0;
}

// Null at the first gap in the chain: no camera settings, no switcher, or a switcher without a
// node. The callers then fall back on the node they found by name.
FbxNode* TakeSwitcherNode(FbxScene& scene) {
    const FbxSceneCameraSettings* cameras = scene.GetCameraSettings();
    FbxCameraSwitcher* switcher = cameras ? cameras->GetCameraSwitcher() : nullptr;
    return switcher ? switcher->GetNode() : nullptr;
}

// The failed open of a take file as the field file reports it: code 1, "Unable to
// open file '...'" naming a ".tak" file. Anything else the open left is kept.
bool IsMissingTakeFileStatus(const FbxErrorState& status) {
    // The code alone is too general to tell a missing take file, so the wording of the message has
    // to fit as well.
    if (status.Code() != eFbxUnknownError) return false;
    const char* message = status.MessageText();
    if (!message || !std::strstr(message, "Unable to open file '")) return false;
    // The closing quote is part of the search, and the length of 5 says that nothing follows it.
    // For "Unable to open file 'run.tak'" the tail found is ".tak'", exactly 5 characters; more
    // text after the quote makes it longer and the answer false.
    const char* tak = std::strstr(message, ".tak'");
    return tak && std::strlen(tak) == 5;
}

// The take's content, read by `readContent` from the take file its "FileName" names,
// or from the main file when the take names none, or names one that does not open
// and the main file is new enough to hold the content itself (a missing take file
// is then no error). False when the content is nowhere.
template <typename ReadContent>
bool ReadTakeContent(FbxLegacyReader& reader, FbxErrorState& openStatus, ReadContent readContent) {
    // The callback runs at most once, on one of the two files. When it does not run, the result is
    // false.
    FbxFieldFile& file = *reader.GetFieldFile();
    if (!file.OpenReadField("FileName")) {
        readContent(file);
        return true;
    }
    // The path is built while the field is still open, since the value is read from it. The field
    // is closed before the fallback below, so that the main file is back at the level of the
    // take's block.
    const FbxCharString path = file.ResolveRelativePath(file.ReadStringValue());
    file.CloseReadField();
    // A failed open leaves its reason in `openStatus`, which the fallback below looks at.
    if (FbxOwned<FbxFieldFile> takeFile =
            FbxOpenTakeFile(path.Text(), &reader, FbxRecordWidth::eNarrow, false, openStatus)) {
        readContent(*takeFile);
        takeFile->Close();
        return true;
    }
    if (!file.IsVersionAbove1999()) return false;
    // Only the plain missing file is forgiven. Another failure stays in the status, although the
    // content is then read from the main file and the result is true.
    if (IsMissingTakeFileStatus(openStatus)) openStatus.Clear();
    readContent(file);
    return true;
}

// The scene's thumbnail, when its information has none yet, from the take's block.
void ReadTakeThumbnail(FbxLegacyReader& reader, FbxScene& scene) {
    // An existing thumbnail wins, so with several takes the first one that brings a thumbnail
    // settles it, and the blocks of later takes are not asked for.
    FbxDocumentInfo* info = scene.GetInfo();
    if (!info || info->GetSceneThumbnail()) return;
    FbxOwnedObject<FbxThumbnail> thumbnail = reader.ReadThumbnailBlock();
    if (!thumbnail) return;
    // The scene's information takes the thumbnail first and the local owner lets go after, so that
    // leaving the function does not destroy what the scene now holds.
    info->SetSceneThumbnail(thumbnail.get());
    (void)thumbnail.release();
}

// ---- FBX 6 take content

void ReadTakeLayerNames(FbxFieldFile& file, FbxTakeRecord& take) {
    // A second read of the document finds the names again.
    take.entries.Clear();
    // -1 stands for no current layer, and it stays when the take has no "LayerNames" field.
    take.entryIndex = -1;
    if (!file.OpenReadField("LayerNames")) return;
    if (file.EnterReadBlock()) {
        (void)file.ReadIntField("Version", 0);
        // The two values of an entry have no names of their own: the id comes first, then the
        // layer's name, so the reads cannot change places.
        while (file.OpenReadField("LN")) {
            const int32_t id = file.ReadIntValue();
            const FbxCharString name(file.ReadStringValue());
            // The step through 32 unsigned bits keeps a negative id from filling the upper half:
            // -1 is stored as 4294967295, not as the largest 64-bit number.
            take.entries.Add(name.Text(), static_cast<uint64_t>(static_cast<uint32_t>(id)));
            file.CloseReadField();
        }
        take.entryIndex = file.ReadIntField("CurrentLayer", -1);
        file.LeaveReadBlock();
    }
    file.CloseReadField();
}

// The object an FBX 6 take names: the camera switcher's node, a node of the file, or
// (for constraints, generic nodes, textures and materials) any object of the file.
FbxObject* FindV6TakeObject(FbxLegacyReader& reader, FbxScene& scene, const char* name) {
    FbxObject* object = reader.FindObjectByFullName(name);
    // The file's own switcher node stands in while the scene has none yet: it becomes
    // the scene's after the takes, and its animation must come with it.
    if (IsTakeSwitcherName(name)) {
        // The scene's own switcher goes before the object the file names, even when the lookup
        // above has found one.
        FbxNode* switcher = TakeSwitcherNode(scene);
        return switcher ? switcher : dynamic_cast<FbxNode*>(object);
    }
    // The prefixes are looked for anywhere in the name, not just at its start.
    const bool anyClass = std::strstr(name, "Constraint::") || std::strstr(name, "GenericNode::") ||
                          std::strstr(name, "Texture::") || std::strstr(name, "Material::");
    if (anyClass) return object;
    // Whatever else bears the name must be a node. An object of another class gives null, and the
    // caller then closes the field without entering its block.
    return dynamic_cast<FbxNode*>(object);
}

// The fixed names, then the type name of every registered class, each once.
// The registry keeps the class names for as long as the classes stay registered.
FbxDynArray<const char*> TakeObjectTypeNames() {
    // The list is built anew at each call, so a class registered between two takes is included as
    // well.
    FbxDynArray<const char*> names;
    const auto listed = [&names](const char* name) {
        for (const char* known : names) {
            if (std::strcmp(known, name) == 0) return true;
        }
        return false;
    };
    for (const char* name : kTakeObjectTypes) names.Append(name);
    const FbxClassRegistry& registry = FbxClassRegistry::Get();
    for (FbxClassHandle handle = registry.NextClass(FbxClassHandle()); handle;
         handle = registry.NextClass(handle)) {
        const char* type = handle.FileTypeName(false);
        // Null and empty names are passed over. The comparison is by text, so a type name shared
        // by several classes, or already among the fixed ones, is kept once.
        if (type && *type && !listed(type)) names.Append(type);
    }
    return names;
}

// Fills the stack from one content file, which may be the take's own or the main one. The layer
// names go into the record, then the warps are read and made current, and only then come the
// objects.
void ReadV6TakeFileObject(FbxLegacyReader& reader, FbxFieldFile& content, FbxScene& scene,
                          FbxAnimStack& stack, FbxTakeRecord& take) {
    ReadTakeLayerNames(content, take);
    FbxV6TakeTimeWarps warps(scene.AddTimeWarpSet(take.importedName.Text()));
    warps.Read(content, scene);
    // Declared after the warps: the table is cleared before they are let go.
    const FbxTimeWarpTableScope table(&warps.Nodes());
    ReadTakeThumbnail(reader, scene);

    FbxAnimLayer* layer = stack.GetLayer(0);
    const bool merge = TakeMergeWanted(reader);
    // Every field of a name is read before the next name's: reading adds no field.
    for (const char* type : TakeObjectTypeNames()) {
        while (content.OpenReadField(type)) {
            const FbxCharString name(content.ReadStringValue());
            FbxObject* object = FindV6TakeObject(reader, scene, name.Text());
            // The block is entered only for an object that was found. Otherwise the field is
            // closed unread, so animation of an unknown object is dropped without an error and the
            // walk goes on.
            if (object && content.EnterReadBlock()) {
                FbxV6ReadTakeChannels(content, *object, stack, false, warps);
                if (merge) MergeObjectCurveLayers(object, layer);
                content.LeaveReadBlock();
            }
            content.CloseReadField();
        }
    }
}

// Reads one selected take into the stack of its name, reusing one the scene already has. False
// means that no stack could be made or that the content was nowhere; in the first case `stored` is
// left untouched.
bool ReadV6TakeFile(FbxLegacyReader& reader, FbxScene& scene, FbxTakeRecord& take, FbxTakeRecord& stored) {
    FbxAnimStack* stack = FindTakeStack(scene, take.name.Text());
    if (!stack) stack = FbxAnimStack::CreateInContainer(&scene, take.name.Text());
    if (!stack) return false;
    stack->ResetFromTakeInfo(&take);
    // A reused stack may still have layers; only one without a first layer gets the base layer
    // here, before the content is read.
    if (!stack->GetLayer(0)) {
        if (FbxAnimLayer* layer = FbxAnimLayer::CreateInContainer(&scene, "Base Layer"))
            stack->AttachMember(layer);
    }

    FbxErrorState& status = reader.GetStatus();
    // A copy is needed because opening and reading write into the same status object. The merge at
    // the end brings the earlier state back in.
    const FbxErrorState kept(status);
    const bool ok = ReadTakeContent(reader, status, [&](FbxFieldFile& content) {
        ReadV6TakeFileObject(reader, content, scene, *stack, take);
    });
    // Copied after the read and not before, since the read fills the layer names and the current
    // layer of `take`.
    stored.Assign(take);
    if (ok) {
        // The shift has to wait until all objects are read, because the earliest key of the take
        // may decide how far the keys move.
        FbxV6ShiftTakeKeys(scene, *stack, FbxTakeImportOffsetMode(take), FbxTakeImportOffset(take));
        // The stored record's span moves with the keys: storing it resets the stack's.
        stored.localTimeSpan = stack->GetLocalSpan();
    }
    status.Merge(kept);
    return ok;
}

// ---- FBX 5 take content

FbxObject* FindV5TakeSource(FbxScene& scene, FbxClassHandle objectClass, const char* name) {
    // A class handle that is not valid gives null instead of a search, and the caller then skips
    // the object's channels.
    return objectClass ? FbxFindSourceOfClass(scene, objectClass, name) : nullptr;
}

// Goes through five kinds of field in a fixed order, looks up the object by the rule of its kind
// and reads its channels into the one layer given.
void ReadV5TakeObjects(FbxLegacyReader& reader, FbxFieldFile& content, FbxScene& scene, FbxAnimLayer& layer) {
    const bool merge = TakeMergeWanted(reader);
    const char* const kinds[] = {"Model", "GenericNode", "Texture", "Material", "Constraint"};
    for (const char* kind : kinds) {
        while (content.OpenReadField(kind)) {
            const char* full = content.ReadStringValue();
            // The cut is at the first "::", so "Model::Arm::L" gives "Arm::L", and a name without
            // a prefix is used whole. The uncut text is still needed for the switcher test.
            const char* colons = std::strstr(full, "::");
            const FbxCharString name(colons ? colons + 2 : full);
            FbxObject* object = nullptr;
            bool mergeIt = merge;
            if (std::strcmp(kind, "Model") == 0) {
                // Nodes are taken from the reader's table and not by a search of the scene, unlike
                // the other kinds. The cast leaves null for an entry that is no node.
                auto* node =
                    dynamic_cast<FbxNode*>(static_cast<FbxObject*>(reader.GetNodeTable().Find(name.Text())));
                FbxNode* switcher = IsTakeSwitcherName(full) ? TakeSwitcherNode(scene) : nullptr;
                object = switcher ? switcher : node;
            } else if (std::strcmp(kind, "GenericNode") == 0) {
                object = FindV5TakeSource(scene, FbxGenericNode::ClassId, name.Text());
                // Generic nodes, like the constraints below, are kept out of the merge even when
                // the option is on.
                mergeIt = false;
            } else if (std::strcmp(kind, "Texture") == 0) {
                // Searched as a texture but used only when it is a file texture; any other texture
                // ends as null and its channels are passed over.
                object =
                    dynamic_cast<FbxFileTexture*>(FindV5TakeSource(scene, FbxTexture::ClassId, name.Text()));
            } else if (std::strcmp(kind, "Material") == 0) {
                object = FindV5TakeSource(scene, FbxSurfaceMaterial::ClassId, name.Text());
            } else {
                object = FindV5TakeSource(scene, FbxConstraint::ClassId, name.Text());
                mergeIt = false;
            }
            if (object && content.EnterReadBlock()) {
                FbxV5ReadTakeObjectChannels(content, *object, &layer);
                // In the early layout the shape curves of the node's geometry are moved as well.
                // This follows the channel read and comes before the merge.
                if (auto* node = dynamic_cast<FbxNode*>(object); node && content.IsEarlyLayout()) {
                    if (auto* geometry = dynamic_cast<FbxGeometry*>(node->GetGeometry()))
                        geometry->MoveAllLegacyShapeCurves(&layer);
                }
                if (mergeIt) MergeObjectCurveLayers(object, &layer);
                content.LeaveReadBlock();
            }
            content.CloseReadField();
        }
    }
}

void ReadV5TakeModel(FbxLegacyReader& reader, FbxFieldFile& content, FbxScene& scene, FbxAnimLayer& layer,
                     const FbxTakeRecord& take) {
    FbxTimeWarpSet* set = scene.AddTimeWarpSet(take.importedName.Text());
    if (set) FbxV5ReadTimeWarps(content, *set);
    // Without a warp set the objects are still read, only with a null table. The scope lasts to
    // the end of the function, so it covers the whole object read.
    const FbxTimeWarpTableScope table(set ? &set->Warps() : nullptr);
    ReadTakeThumbnail(reader, scene);
    ReadV5TakeObjects(reader, content, scene, layer);
}

bool ReadV5TakeFile(FbxLegacyReader& reader, FbxScene& scene, FbxTakeRecord& take, FbxTakeRecord& stored) {
    // Always a stack and a layer of the take's own, whatever the scene holds: the
    // content goes into these two, not into an older stack of the same name.
    FbxAnimStack* stack = FbxAnimStack::CreateInContainer(&scene, take.name.Text());
    if (!stack) return false;
    stack->ResetFromTakeInfo(&take);
    FbxAnimLayer* layer = FbxAnimLayer::CreateInContainer(&scene, "Layer0");
    // When only the layer fails, the new stack stays in the scene, but the caller stores no record
    // for it.
    if (!layer) return false;
    stack->AttachMember(layer);

    FbxErrorState& status = reader.GetStatus();
    const FbxErrorState kept(status);
    // A take file that does not open leaves the reader's status as it was.
    FbxErrorState takeStatus;
    const bool ok = ReadTakeContent(reader, takeStatus, [&](FbxFieldFile& content) {
        ReadV5TakeModel(reader, content, scene, *layer, take);
    });
    // The copy is made before the shift, because the FBX 5 shift moves the span of the record it
    // is given. The caller's own record keeps its span.
    stored.Assign(take);
    if (ok) FbxV5ShiftTakeKeys(scene, *stack, stored);
    // An invalid-file error from before this take replaces whatever the read has set. With any
    // other earlier code the status stays as the read left it.
    if (kept.Code() == eFbxInvalidFile) status = kept;
    return ok;
}

// ---- both

bool ReadTakesBlock(FbxLegacyReader& reader, FbxScene& scene, TakeFormat format) {
    FbxFieldFile* file = reader.GetFieldFile();
    FbxOwningArray<FbxTakeRecord>* takes = reader.GetTakeInfoArray();
    if (!file || !takes) return true;
    bool result = true;
    if (file->OpenReadField("Takes")) {
        if (file->EnterReadBlock()) {
            while (file->OpenReadField("Take")) {
                const FbxCharString name(file->ReadStringValue());
                FbxTakeRecord* take = nullptr;
                // The first record of the name wins, and a take without a name matches none.
                for (FbxTakeRecord* candidate : *takes) {
                    if (!name.IsEmpty() && candidate->name == name) {
                        take = candidate;
                        break;
                    }
                }
                if (take && take->selected && file->EnterReadBlock()) {
                    // A fresh record for each take keeps the layer names or span of one from
                    // reaching the next. The scene gets it only after success.
                    FbxTakeRecord stored;
                    const bool read = format == TakeFormat::eFbx6
                                          ? ReadV6TakeFile(reader, scene, *take, stored)
                                          : ReadV5TakeFile(reader, scene, *take, stored);
                    if (read) {
                        scene.StoreTakeRecord(stored);
                    } else {
                        result = false;
                    }
                    file->LeaveReadBlock();
                }
                file->CloseReadField();
            }
            file->LeaveReadBlock();
        }
        file->CloseReadField();
    }
    const FbxIOSettings* settings = reader.GetIOSettings();
    const FbxCharString current =
        settings ? settings->GetStringOption(kFbxImportCurrentTake, "") : FbxCharString();
    // This is reached even without a "Takes" field. The take from the settings becomes the active
    // one only when the scene has a record of it; an unknown name leaves the present choice
    // standing.
    if (scene.FindTakeRecord(current))
        scene.ActiveAnimStackName().SetValueTyped(&current, FbxValueType::String, false);
    return result;
}

// start + shift, or false when it leaves the tick range.
bool TakeShiftedTime(FbxTimeValue time, int64_t shift, FbxTimeValue& out) {
    int64_t ticks = 0;
    // The builtin gives true on overflow, and `out` is then left alone. As `time` is a copy,
    // callers may pass the same variable for input and output.
    if (__builtin_add_overflow(time.Ticks(), shift, &ticks)) return false;
    out = FbxTimeValue(ticks);
    return true;
}

// The shift that puts the earliest key at the offset; 0 without keys or when the
// difference leaves the tick range.
int64_t ShiftToOffset(bool anyKey, const FbxTimeSpan& span, FbxTimeValue offset) {
    int64_t shift = 0;
    // For an earliest key at 500 ticks and an offset of 200 the shift is -300. The key test comes
    // first, because without keys the span still holds its infinite bounds and a difference would
    // mean nothing.
    if (!anyKey || __builtin_sub_overflow(offset.Ticks(), span.start.Ticks(), &shift)) return 0;
    return shift;
}

// Every curve animating a node of the document, or its attribute, on any layer of
// the stack, each once.
FbxDynArray<FbxAnimCurve*> TakeNodeCurves(FbxDocument& document, const FbxAnimStack& stack) {
    FbxDynArray<FbxAnimCurve*> all;
    FbxDynArray<FbxAnimCurve*> some;
    const int32_t nodes = FbxCountSourcesOfClass(document, FbxNode::ClassId);
    for (int32_t i = 0; i < nodes; ++i) {
        auto* node = static_cast<FbxNode*>(FbxSourceOfClassAt(document, FbxNode::ClassId, i));
        if (!node) continue;
        CollectPropertyCurves(node, &stack, some);
        for (FbxAnimCurve* curve : some) all.Append(curve);
        if (const FbxNodeAttribute* attribute = node->GetNodeAttribute()) {
            CollectPropertyCurves(attribute, &stack, some);
            for (FbxAnimCurve* curve : some) all.Append(curve);
        }
    }
    // Sorting by address puts equal pointers side by side, so that unique can drop them; a curve
    // collected twice would otherwise be shifted twice. The order of the result therefore has no
    // meaning.
    std::sort(all.begin(), all.end());
    FbxAnimCurve** end = std::unique(all.begin(), all.end());
    all.Resize(static_cast<int32_t>(end - all.begin()));
    return all;
}

void ShiftTakeCurves(FbxDocument& document, const FbxAnimStack& stack, int64_t shift) {
    TimeShiftAndScaleFilter filter;
    // Only the shift is set on the filter. One amount for all curves keeps their keys in step with
    // each other.
    filter.SetShift(FbxTimeValue(shift));
    FbxDynArray<FbxAnimCurve*> curves = TakeNodeCurves(document, stack);
    filter.Apply(curves.Data(), curves.Count(), nullptr);
}

// The key span of the curve nodes on the layer that animate the object's properties.
bool AccumulateTakeObjectSpan(const FbxObject& object, FbxAnimLayer* layer, FbxTimeSpan& span) {
    bool any = false;
    const FbxPropertyRef root = object.RootProperty();
    for (FbxPropertyRef property = root.GetFirstDescendant(); property.IsValid();
         property = root.GetNextDescendant(property)) {
        // Properties without a curve node on this layer are passed over. The span is widened and
        // not replaced, so one span can gather the keys of many objects.
        auto* curveNode = dynamic_cast<FbxAnimCurveNode*>(property.FindCurveNode(layer, false));
        if (curveNode && curveNode->AccumulateKeySpan(span)) any = true;
    }
    return any;
}

// The start lies above the stop, so the first key taken in sets both ends. Without keys the span
// stays like this, which is why the callers keep a separate flag.
FbxTimeSpan EmptyTakeSpan() {
    return FbxTimeSpan{FbxTimeValue(FbxTimeValue::kInfinite), FbxTimeValue(FbxTimeValue::kMinusInfinite)};
}

}  // namespace

// A document that is no scene has nothing to receive takes, and that counts as success.
bool FbxV6ReadTakes(FbxLegacyReader& reader, FbxDocument* document) {
    FbxScene* scene = FbxScene::AsScene(document);
    if (!scene) return true;
    return ReadTakesBlock(reader, *scene, TakeFormat::eFbx6);
}

bool FbxV5ReadTakes(FbxLegacyReader& reader, FbxDocument* document) {
    FbxScene* scene = FbxScene::AsScene(document);
    if (!scene) return true;
    return ReadTakesBlock(reader, *scene, TakeFormat::eFbx5);
}

// Mode 1 takes the offset itself as the shift; any other mode moves the earliest key to the
// offset. With an offset of 100 and an earliest key at 30, the first gives 100 and the second 70.
// The result is the shift applied, 0 when nothing moved.
FbxTimeValue FbxV6ShiftTakeKeys(FbxDocument& document, FbxAnimStack& stack, int32_t offsetMode,
                                FbxTimeValue offset) {
    int64_t shift = offset.Ticks();
    if (offsetMode != 1) {
        FbxAnimLayer* layer = stack.GetLayer(0);
        FbxTimeSpan span = EmptyTakeSpan();
        bool any = false;
        const int32_t nodes = FbxCountSourcesOfClass(document, FbxNode::ClassId);
        // Only the first layer is searched for the earliest key, while the shift goes to the
        // curves on all layers of the stack. Without a first layer the loop does not run and the
        // shift becomes 0.
        for (int32_t i = 0; layer && i < nodes; ++i) {
            auto* node = static_cast<FbxNode*>(FbxSourceOfClassAt(document, FbxNode::ClassId, i));
            if (!node) continue;
            if (AccumulateTakeObjectSpan(*node, layer, span)) any = true;
            if (const FbxNodeAttribute* attribute = node->GetNodeAttribute()) {
                if (AccumulateTakeObjectSpan(*attribute, layer, span)) any = true;
            }
        }
        shift = ShiftToOffset(any, span, offset);
    }
    // Zero also stands for a take without keys and for a difference out of range, so both leave
    // keys and span as they were.
    if (shift == 0) return FbxTimeValue(0);
    ShiftTakeCurves(document, stack, shift);
    FbxTimeSpan local = stack.GetLocalSpan();
    // The sums go into a local copy, which is written back only when both ends fit. If one
    // overflows, the stack keeps its old span although the keys have moved.
    if (TakeShiftedTime(local.start, shift, local.start) && TakeShiftedTime(local.stop, shift, local.stop))
        stack.SetLocalSpan(local);
    return FbxTimeValue(shift);
}

// Same rule as for FBX 6, but the earliest key is sought among the curve nodes of all layers,
// whatever they animate, and the moved span goes into the record instead of the stack.
FbxTimeValue FbxV5ShiftTakeKeys(FbxDocument& document, FbxAnimStack& stack, FbxTakeRecord& take) {
    int64_t shift = FbxTakeImportOffset(take).Ticks();
    if (FbxTakeImportOffsetMode(take) != 1) {
        FbxTimeSpan span = EmptyTakeSpan();
        bool any = false;
        for (int32_t l = 0; l < FbxAnimStack::CountLayers(&stack); ++l) {
            const FbxAnimLayer* layer = stack.GetLayer(l);
            for (int32_t m = 0; layer && m < layer->GetMemberCount(); ++m) {
                auto* curveNode = dynamic_cast<FbxAnimCurveNode*>(layer->GetMember(m));
                if (curveNode && curveNode->AccumulateKeySpan(span)) any = true;
            }
        }
        shift = ShiftToOffset(any, span, FbxTakeImportOffset(take));
    }
    if (shift == 0) return FbxTimeValue(0);
    ShiftTakeCurves(document, stack, shift);
    FbxTimeSpan local = take.localTimeSpan;
    if (TakeShiftedTime(local.start, shift, local.start) && TakeShiftedTime(local.stop, shift, local.stop))
        take.localTimeSpan = local;
    return FbxTimeValue(shift);
}

}  // namespace vuvuvu
