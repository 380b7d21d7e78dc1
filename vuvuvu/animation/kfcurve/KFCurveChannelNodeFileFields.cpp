// The "Channel" records of FBX 5 and 6 takes: one record per layered curve node,
// nested as the tree is, holding the node's curve, its layer settings, its next
// layer as a nested "LayerChannel" and a time warp by number.

#include <cstring>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/animation/kfcurve/KFCurveTimeWarpTable.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/objects/FbxTypedValueHandler.h"

namespace vuvuvu {
namespace {

// Records nested deeper than this are skipped: no take nests its channels so
// deep, and a file that does must not take the reader's stack with it.
constexpr int32_t kMaxChannelDepth = 64;
// The oldest files name some channels differently; their layer types follow.
constexpr int32_t kOldestChannelVersion = 4000;

// Only marks the status; the callers decide whether to go on reading, and most of the take can
// still be loaded.
void ReportIncomplete(FbxFieldFile& file) {
    file.Status().SetCodeAndMessage(1, "%s", "Incomplete Animation data.");
}

// These three handlers are compared by address with a node's type, so a type counts as
// translation, rotation or scaling only if it is the built-in object itself.
const TypedValueHandler* TranslationType() {
    return TypedValueHandler::BuiltInAt(TypedValueHandler::kLclTranslationPlace);
}

const TypedValueHandler* RotationType() {
    return TypedValueHandler::BuiltInAt(TypedValueHandler::kLclRotationPlace);
}

const TypedValueHandler* ScalingType() {
    return TypedValueHandler::BuiltInAt(TypedValueHandler::kLclScalingPlace);
}

bool Is(const char* name, const char* text) {
    return std::strcmp(name, text) == 0;
}

bool Contains(const char* name, const char* text) {
    return std::strstr(name, text) != nullptr;
}

KFCurveChannelNode* ChildNamed(KFCurveChannelNode& parent, const char* name) {
    return parent.ChildAt(parent.IndexOfChildName(name));
}

// The rest of a block's "Channel" records, passed over unread.
void SkipChannels(FbxFieldFile& file, const char* record) {
    while (file.OpenReadField(record)) file.CloseReadField();
}

// Declared ahead because the readers call each other: a channel reads its fields, and the fields
// hold further channels and layers.
KFCurveChannelNode* ReadChannelAt(FbxFieldFile& file, KFCurveChannelNode* parent, bool defaultOnly,
                                  bool createMissing, bool readColor, int32_t depth,
                                  KFCurveChannelNodeOwned* root);
bool ReadFieldsAt(KFCurveChannelNode* node, FbxFieldFile& file, bool defaultOnly, bool createMissing,
                  bool readColor, int32_t depth);

// Reads the next layer of a node and links it behind that node. Further layers are nested inside
// this record, so the chain is built by recursion and its innermost links are checked first.
KFCurveChannelNode* ReadLayerChannelAt(FbxFieldFile& file, KFCurveChannelNode* node, bool defaultOnly,
                                       int32_t depth) {
    if (!node || !file.OpenReadField("LayerChannel")) return nullptr;
    if (depth > kMaxChannelDepth) {
        file.CloseReadField();
        SkipChannels(file, "LayerChannel");
        ReportIncomplete(file);
        return nullptr;
    }
    KFCurveChannelNodeOwned owned = node->CopyNodeOnly();
    KFCurveChannelNode* layer = owned.get();
    // Set before the fields are read, because ReadChannelAt looks up base channels through the
    // owner of the layer.
    layer->SetOwner(node->Owner());
    // A chain already behind the node goes: the file's chain replaces it.
    node->SetNextLayer(std::move(owned), true);
    ReadFieldsAt(layer, file, defaultOnly, true, false, depth);
    file.CloseReadField();
    // Every walk along a chain relies on ascending ids.
    if (layer->LayerId() <= node->LayerId()) {
        node->SetNextLayer(nullptr, true);
        ReportIncomplete(file);
        return nullptr;
    }
    return layer;
}

// Reads one record and returns its node; null means no further record or too great a depth, and
// ends the caller's loop. The loop here goes round again only when a record was skipped. The flags
// it changes are its own copies, so they hold for the rest of this call only.
KFCurveChannelNode* ReadChannelAt(FbxFieldFile& file, KFCurveChannelNode* parent, bool defaultOnly,
                                  bool createMissing, bool readColor, int32_t depth,
                                  KFCurveChannelNodeOwned* root) {
    for (;;) {
        if (!file.OpenReadField("Channel")) return nullptr;
        if (depth > kMaxChannelDepth) {
            // The remaining records of the block are passed over too, so the file is not left
            // standing at a sibling that nobody will read.
            file.CloseReadField();
            SkipChannels(file, "Channel");
            ReportIncomplete(file);
            return nullptr;
        }
        const FbxCharString name = FbxCharString::FromText(file.ReadStringValue());
        // A nameless record is reported but still read.
        if (name.Length() == 0) ReportIncomplete(file);
        KFCurveChannelNode* node = nullptr;
        if (parent) {
            // WriteFieldsAt can store these short names in place of the full ones, so the type is
            // tried first and the literal name after it.
            if (Is(name.Text(), "T")) node = parent->FindChildByType(TranslationType());
            if (Is(name.Text(), "R")) node = parent->FindChildByType(RotationType());
            if (Is(name.Text(), "S")) node = parent->FindChildByType(ScalingType());
            if (!node) node = ChildNamed(*parent, name.Text());
            if (!node) {
                // "Name (suffix)" and "Name  (suffix)" stand for "Name".
                if (const char* open = std::strchr(name.Text(), '(')) {
                    // For "X  (a)" the bracket is at index 3; two spaces are cut and "X" is looked
                    // up. No more than two are removed, so a third would stay in the name.
                    int32_t cut = static_cast<int32_t>(open - name.Text());
                    for (int32_t spaces = 0; spaces < 2 && cut > 0 && name.Text()[cut - 1] == ' '; ++spaces)
                        --cut;
                    node = ChildNamed(*parent, name.HeadChars(cut).Text());
                }
            }
            // A node with a curve is given no channels, so an unmatched record below it is
            // skipped.
            if (!node && parent->Curve()) {
                file.CloseReadField();
                readColor = false;
                continue;
            }
        }
        if (!node) {
            // Only the first unmatched record is skipped when creation is off; a second one met in
            // the same call is created.
            if (!createMissing) {
                file.CloseReadField();
                createMissing = true;
                readColor = false;
                continue;
            }
            // Either parent or root has to be given, since one of them must take the node over
            // before created goes out of scope.
            KFCurveChannelNodeOwned created =
                KFCurveChannelNode::Create(name.Text(), name.Text(), nullptr, 0, 0);
            node = created.get();
            if (parent) {
                parent->AppendChild(std::move(created));
            } else if (root) {
                *root = std::move(created);
            }
        }
        // The node is attached first, because reading its fields asks for its parent when an axis
        // carries a time warp.
        ReadFieldsAt(node, file, defaultOnly, createMissing, readColor, depth);
        file.CloseReadField();
        // While reading layer 1, its "X" gets the base layer's "X" as owner and shares that node's
        // name record. The test against node keeps a channel from owning itself.
        if (node->LayerId() >= 1 && parent && parent->Owner()) {
            // A layer's channel belongs to the base layer's channel of its name.
            KFCurveChannelNode* base = ChildNamed(*parent->Owner(), node->Name());
            if (base && base != node) {
                node->SetOwner(base);
                node->ShareNameRecordOf(*base);
            }
        }
        return node;
    }
}

// Fills a node from the block of its open record and returns false if there is no node or block.
// The order matters: the layer id must be known before the next layer is compared with it, and the
// channels must exist before the layer type is settled at the end.
bool ReadFieldsAt(KFCurveChannelNode* node, FbxFieldFile& file, bool defaultOnly, bool createMissing,
                  bool readColor, int32_t depth) {
    if (!node || !file.EnterReadBlock()) return false;
    KFCurveChannelNode::ReadUserName(node, file);
    if (KFCurve* curve = node->Curve()) {
        KFCurve::RetrieveInto(file, curve, defaultOnly, readColor);
    } else {
        FbxOwned<KFCurve> read = KFCurve::RetrieveNew(file, defaultOnly, readColor);
        // A node that already has children takes no curve; the curve read is then dropped.
        if (read && node->ChildCount() == 0) node->SetCurve(std::move(read));
    }
    node->SetLayerId(file.ReadIntField("LayerID", 0));
    node->SetLayerType(file.ReadIntField("LayerType", 0));
    // Each call consumes one record, so the body is empty. Every call starts again with the flags
    // given to this node.
    while (ReadChannelAt(file, node, defaultOnly, createMissing, readColor, depth + 1, nullptr)) {
    }
    ReadLayerChannelAt(file, node, defaultOnly, depth + 1);
    // Id 0 stands for no warp, and an id that is not found leaves the node as it was.
    const int32_t warpId = file.ReadIntField("TimeWarpID", 0);
    if (KFCurveChannelNode* warp = warpId != 0 ? KFCurveChannelNode::FindTimeWarpById(warpId) : nullptr) {
        KFCurveChannelNode* target = node;
        // A warp on one axis of the base layer applies to the whole transform.
        const char* name = node->Name();
        if (node->ParentNode() && node->LayerId() == 0 && (Is(name, "X") || Is(name, "Y") || Is(name, "Z"))) {
            // A warp id on "X" below "T" is thus set on "T". The parent looks up its own
            // TimeWarpID after its channels, so that one is set last.
            target = node->ParentNode();
        }
        target->SetTimeWarpNode(warp);
    }
    file.LeaveReadBlock();

    const char* name = node->Name();
    const TypedValueHandler* type = node->NodeType();
    // From here on, the kind of transform overrides the layer type read from the file. Euler
    // blending works on three angles, so it is forced for exactly three channels and taken back to
    // plain for any other number.
    if (type == RotationType() || Is(name, "R")) {
        if (node->ChildCount() == 3) {
            node->SetLayerType(KFCurveChannelNode::eLayerEulerRotation);
        } else if (node->LayerType() == KFCurveChannelNode::eLayerEulerRotation) {
            node->SetLayerType(KFCurveChannelNode::eLayerPlain);
        }
    }
    if (type == TranslationType() || Is(name, "T") || Contains(name, "Translation")) {
        node->SetLayerType(KFCurveChannelNode::eLayerAdditive);
    }
    if (type == ScalingType() || Is(name, "S") || Contains(name, "Scaling")) {
        node->SetLayerType(KFCurveChannelNode::eLayerMultiplicative);
    }
    // A translation node named "Lcl Translation" was made additive above and turns plain here,
    // while one named just "T" stays additive.
    if (file.CurrentSectionVersion() == kOldestChannelVersion && node->LayerType() != 0) {
        const bool rotation = Contains(name, "R") && !Is(name, "R") && type == RotationType();
        const bool translation = Contains(name, "T") && !Is(name, "T") && type == TranslationType();
        const bool scaling = Contains(name, "S") && !Is(name, "S") && type == ScalingType();
        if (rotation || translation || scaling) node->SetLayerType(KFCurveChannelNode::eLayerPlain);
    }
    return true;
}

// Writes a node, its channels and its layers in the form ReadFieldsAt reads. The depth is tested
// before the record is opened, so a node that is too deep leaves no half-written record.
void WriteFieldsAt(const KFCurveChannelNode* node, FbxFieldFile& file, bool defaultOnly, bool shortNames,
                   bool skipUserName, const char* recordName, bool writeColor, int32_t keyVersion,
                   int32_t depth) {
    // The field file refuses blocks this deep; nothing below them is written.
    if (depth > FbxFieldFile::kMaxWriteDepth) return;
    file.BeginWriteField(recordName);
    const char* name = node->Name();
    if (shortNames) {
        const TypedValueHandler* type = node->NodeType();
        if (type && type == TranslationType()) name = "T";
        if (type && type == RotationType()) name = "R";
        if (type && type == ScalingType()) name = "S";
    }
    file.WriteStringValue(name);
    file.BeginWriteBlock();
    // Left out when it equals the name, as it would add nothing.
    if (!skipUserName && std::strcmp(node->UserName(), node->Name()) != 0) {
        file.WriteStringField("UserName", node->UserName());
    }
    int32_t warpId = 0;
    // Only a warp with a known id can be written, because the file refers to warps by number
    // alone.
    if (node->TimeWarpNode() && KFCurveChannelNode::FindTimeWarpId(node->TimeWarpNode(), warpId)) {
        file.WriteIntField("TimeWarpID", warpId);
    }
    if (node->Curve()) node->Curve()->Store(file, defaultOnly, writeColor, keyVersion);
    for (int32_t i = 0; i < node->ChildCount(); ++i) {
        WriteFieldsAt(node->ChildAt(i), file, defaultOnly, shortNames, skipUserName, "Channel", writeColor,
                      keyVersion, depth + 1);
    }
    // Zero is left out for both fields, as the reader assumes 0 when they are absent.
    if (node->LayerId() != 0) file.WriteIntField("LayerID", node->LayerId());
    if (node->LayerType() != 0) file.WriteIntField("LayerType", node->LayerType());
    // Each layer writes its own next layer inside its record, so every link of a chain costs one
    // level of depth. Colors are switched off for layers, just as ReadLayerChannelAt does not read
    // them.
    if (!defaultOnly && node->NextLayer()) {
        WriteFieldsAt(node->NextLayer(), file, defaultOnly, shortNames, skipUserName, "LayerChannel", false,
                      keyVersion, depth + 1);
    }
    file.EndWriteBlock();
    file.EndWriteField();
}

}  // namespace

bool KFCurveChannelNode::ReadFields(KFCurveChannelNode* node, FbxFieldFile& file, bool defaultOnly,
                                    bool createMissing, bool readColor) {
    return ReadFieldsAt(node, file, defaultOnly, createMissing, readColor, 1);
}

KFCurveChannelNode* KFCurveChannelNode::ReadChannel(FbxFieldFile& file, KFCurveChannelNode& parent,
                                                    bool defaultOnly, bool createMissing, bool readColor) {
    return ReadChannelAt(file, &parent, defaultOnly, createMissing, readColor, 1, nullptr);
}

KFCurveChannelNodeOwned KFCurveChannelNode::ReadRootChannel(FbxFieldFile& file, bool defaultOnly,
                                                            bool readColor) {
    KFCurveChannelNodeOwned root;
    // Without a parent there is nothing to search, so creation has to be on. The result is empty
    // if no "Channel" record follows.
    ReadChannelAt(file, nullptr, defaultOnly, true, readColor, 1, &root);
    return root;
}

KFCurveChannelNode* KFCurveChannelNode::ReadLayerChannel(FbxFieldFile& file, KFCurveChannelNode* node,
                                                         bool defaultOnly) {
    return ReadLayerChannelAt(file, node, defaultOnly, 1);
}

void KFCurveChannelNode::ReadUserName(KFCurveChannelNode* node, FbxFieldFile& file) {
    const char* userName = file.ReadStringField("UserName", "");
    // An absent or empty field keeps the user name the node already has.
    if (node && userName && *userName) node->SetUserName(userName);
}

bool KFCurveChannelNode::WriteFields(const KFCurveChannelNode* node, FbxFieldFile& file, bool defaultOnly,
                                     bool shortChannelNames, bool skipUserName, const char* recordName,
                                     bool writeColor, int32_t keyVersion) {
    if (node) {
        WriteFieldsAt(node, file, defaultOnly, shortChannelNames, skipUserName, recordName, writeColor,
                      keyVersion, 1);
    }
    // The result is true even for a null node, so it says nothing about whether a record was
    // written.
    return true;
}

// Reading and writing use the same table, which is what lets a stored number lead back to its warp
// node.
KFCurveChannelNode* KFCurveChannelNode::FindTimeWarpById(int32_t id) {
    return KFCurveTimeWarpTable::FindById(id);
}

bool KFCurveChannelNode::FindTimeWarpId(const KFCurveChannelNode* node, int32_t& id) {
    return KFCurveTimeWarpTable::FindId(node, id);
}

}  // namespace vuvuvu
