/*
 * Reads parts of older records from a field file into clusters, meshes, geometry layers, user data
 * elements and binding tables, and carries older material properties over to their current
 * counterparts. The readers keep no state of their own and share the position of the file passed
 * in. A field that was opened is closed before the next one at its level is looked up, and a block
 * that was entered is left before its field is closed; a new early exit has to keep that pairing.
 * Values inside one field come out in stored order, so the order of the reads is part of the
 * format.
 */
#include "vuvuvu/fileio/records/internal/FbxLegacyRecordReads.h"

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxBindingTableBase.h"
#include "vuvuvu/geometry/FbxBindingTableEntry.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometryBase.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSurfaceLambert.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"

namespace vuvuvu {
namespace {

// The result may be an invalid reference; the legacy converters test for that to tell that a file
// does not carry the old property.
FbxPropertyRef PropertyNamed(const FbxObject& object, const char* name) {
    return object.RootProperty().FindChildByName(name, FbxNameMatch::eExact);
}

void SetNumber(const FbxObject& object, const char* name, double value) {
    PropertyNamed(object, name).SetValueTyped(&value, FbxValueType::Number, true);
}

// The colour of an older file's property into its current one, with a full factor.
void ConvertLegacyColour(const FbxObject& material, const char* old, const char* colour, const char* factor) {
    const FbxPropertyRef legacy = PropertyNamed(material, old);
    if (!legacy.IsValid()) return;
    PropertyNamed(material, colour).CopyValueFrom(legacy);
    SetNumber(material, factor, 1.0);
}

// With complement set the value is mirrored around one half: an old 0.25 is stored as 0.75.
// Nothing is clamped, so 1.5 would become -0.5. When the old property is absent the current one is
// left as it was.
void ConvertLegacyNumber(const FbxObject& material, const char* old, const char* current, bool complement) {
    const FbxPropertyRef legacy = PropertyNamed(material, old);
    if (!legacy.IsValid()) return;
    const double value = legacy.GetDouble();
    SetNumber(material, current, complement ? 1.0 - value : value);
}

}  // namespace

// "Mode" and "UserData", common to cluster records and "Link" records.
void ReadClusterModeAndUserData(FbxFieldFile& file, FbxCluster& cluster) {
    // Set before the lookup, so a record without "Mode", or with a word that matches neither
    // comparison, ends up normalising whatever mode the cluster had before.
    cluster.SetLinkModeCode(FbxCluster::eNormalize);
    if (file.OpenReadField("Mode")) {
        const FbxCharString mode(file.ReadStringValue());
        if (mode.CompareIgnoringCase("Additive") == 0) cluster.SetLinkModeCode(FbxCluster::eAdditive);
        if (mode.CompareIgnoringCase("Total1") == 0) cluster.SetLinkModeCode(FbxCluster::eTotalOne);
        file.CloseReadField();
    }
    if (file.OpenReadField("UserData")) {
        // The id comes first and the data second. Two separate statements fix that order; as
        // arguments of one call the reads could run in either order and swap the texts.
        const FbxCharString id(file.ReadStringValue());
        const FbxCharString data(file.ReadStringValue());
        cluster.SetUserDataText(id.Text(), data.Text());
        file.CloseReadField();
    }
}

void ReadMeshSubdivisionSettings(FbxFieldFile& file, FbxMesh& mesh) {
    // Without "Smoothness" the mesh keeps all its present settings, even if some of the fields
    // below are in the file.
    if (!file.OpenReadField("Smoothness")) return;
    mesh.SetSmoothness(ReadStoredInt32(file));
    file.CloseReadField();
    // The subdivision settings mean something only beside a smoothness.
    const auto readInt = [&file](const char* name, auto set) {
        // An absent field returns before the setter runs, so the mesh keeps its own value rather
        // than getting a zero.
        if (!file.OpenReadField(name)) return;
        set(ReadStoredInt32(file));
        file.CloseReadField();
    };
    readInt("PreviewDivisionLevels", [&mesh](int32_t v) { mesh.SetPreviewDivisions(v); });
    readInt("RenderDivisionLevels", [&mesh](int32_t v) { mesh.SetRenderDivisions(v); });
    // The on/off settings are stored as integers, and whatever is not zero counts as on: both 1
    // and 2 give true.
    readInt("DisplaySubdivisions", [&mesh](int32_t v) { mesh.SetShowSubdivisions(v != 0); });
    readInt("BoundaryRule", [&mesh](int32_t v) { mesh.SetBorderRule(v); });
    readInt("PreserveBorders", [&mesh](int32_t v) { mesh.SetKeepBorders(v != 0); });
    readInt("PreserveHardEdges", [&mesh](int32_t v) { mesh.SetKeepHardEdges(v != 0); });
    readInt("PropagateEdgeHardness", [&mesh](int32_t v) { mesh.SetSpreadEdgeHardness(v != 0); });
}

// Gathers the column names and types into two parallel arrays, checks the types, and only then
// creates the element. The caller has to expect null, which is the answer when a column type is
// not supported.
FbxLayerChannelUserData* CreateUserDataElement(FbxFieldFile& file, FbxGeometryBase& geometry) {
    const int32_t id = ReadStoredIntField(file, "UserDataId", 0);
    FbxDynArray<FbxDataTypeRef> types;
    FbxOwningArray<FbxCharString> names;
    const int32_t columns = file.CountFields("UserDataArray");
    for (int32_t c = 0; c < columns; ++c) {
        if (!file.OpenReadFieldAt("UserDataArray", c)) continue;
        if (file.EnterReadBlock()) {
            // Name and type are appended together, so that names[c] and types[c] describe the same
            // column. A record that does not open or has no block adds to neither: of three
            // records with an empty second one, the third becomes column 1.
            names.Append(FbxMakeOwned<FbxCharString>(file.ReadStringField("UserDataName", "")));
            types.Append(FbxDataTypeRegistry::FindDataTypeByName(file.ReadStringField("UserDataType", "")));
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    for (int32_t c = 0; c < types.Count(); ++c) {
        const FbxValueType type = types[c].GetValueType();
        // Columns of other types have no storage: the element is not made.
        if (type != FbxValueType::Bool && type != FbxValueType::Integer && type != FbxValueType::Float &&
            type != FbxValueType::Number)
            return nullptr;
    }
    // These pointers refer to text held by names, which therefore has to stay alive and unchanged
    // until the element has been created.
    FbxDynArray<const char*> columnNames;
    for (int32_t c = 0; c < names.Count(); ++c) columnNames.Append(names[c]->Text());
    return FbxLayerChannelUserData::CreateUserData(&geometry, "", id, types, columnNames);
}

void ConvertLegacyMaterialProperties(const FbxSurfaceMaterial& material) {
    ConvertLegacyColour(material, "Emissive", FbxSurfaceLambert::kEmissiveColor,
                        FbxSurfaceLambert::kEmissiveFactor);
    ConvertLegacyColour(material, "Ambient", FbxSurfaceLambert::kAmbientColor,
                        FbxSurfaceLambert::kAmbientFactor);
    ConvertLegacyColour(material, "Diffuse", FbxSurfaceLambert::kDiffuseColor,
                        FbxSurfaceLambert::kDiffuseFactor);
    // Opacity and transparency run in opposite directions, hence the complement: an opacity of 0.3
    // becomes a transparency factor of 0.7.
    ConvertLegacyNumber(material, "Opacity", FbxSurfaceLambert::kTransparencyFactor, true);
    // The remaining targets are Phong properties, so a material of another class is finished here.
    if (!material.IsA(FbxSurfacePhong::ClassId)) return;
    ConvertLegacyColour(material, "Specular", FbxSurfacePhong::kSpecularColor,
                        FbxSurfacePhong::kSpecularFactor);
    ConvertLegacyNumber(material, "Shininess", FbxSurfacePhong::kShininessExponent, false);
    ConvertLegacyNumber(material, "Reflectivity", FbxSurfacePhong::kReflectionFactor, false);
}

void ReadLayerPlacements(FbxFieldFile& file, FbxGeometryBase& geometry,
                         FbxFunctionRef<void(FbxGeometryLayer& layer, const char* type, int32_t t)> place) {
    const int32_t layerRecords = file.CountFields("Layer");
    for (int32_t r = 0; r < layerRecords; ++r) {
        if (!file.OpenReadFieldAt("Layer", r)) continue;
        // The layer number is the field's own value and must be read before the block is entered.
        // It need not equal r, the position of the record in the file.
        const int32_t n = ReadStoredInt32(file);
        if (file.EnterReadBlock()) {
            // The result is dropped; the version has no influence on how the layer is read.
            ReadStoredIntField(file, "Version", 0);
            const int32_t elementRecords = file.CountFields("LayerElement");
            for (int32_t e = 0; e < elementRecords; ++e) {
                if (!file.OpenReadFieldAt("LayerElement", e)) continue;
                if (file.EnterReadBlock()) {
                    // Layers are made on demand, at most one for each element record, so a "Layer"
                    // record without elements adds none. If there is still no layer n afterwards,
                    // the element is not placed.
                    if (!geometry.LayerAt(n)) geometry.AppendLayer();
                    FbxGeometryLayer* layer = geometry.LayerAt(n);
                    const FbxCharString type(file.ReadStringField("Type", ""));
                    const int32_t t = ReadStoredIntField(file, "TypedIndex", 0);
                    // A negative index is dropped here, so place sees only zero or more. The type
                    // text belongs to a local string and is gone after this pass; place must copy
                    // it if it wants to keep it.
                    if (layer && t >= 0) place(*layer, type.Text(), t);
                    file.LeaveReadBlock();
                }
                file.CloseReadField();
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
}

void ReadBindingTableEntries(FbxFieldFile& file, FbxBindingTableBase& table) {
    const int32_t count = file.CountFields("Entry");
    // Entries are opened by name and not by index, so the loop relies on each open reaching the
    // next "Entry". It ends after count entries or at the first open that fails.
    for (int32_t i = 0; i < count && file.OpenReadField("Entry"); ++i) {
        // The four texts are stored as source, source type, destination, destination type. If no
        // entry could be appended they are skipped, but the field is still closed.
        if (FbxBindingTableEntry* entry = table.AppendEntry()) {
            // Each text is copied before the next one is read.
            entry->SetSource(file.ReadStringValue());
            entry->SetEntryType(file.ReadStringValue(), FbxBindingSide::eSource);
            entry->SetDestination(file.ReadStringValue());
            entry->SetEntryType(file.ReadStringValue(), FbxBindingSide::eDestination);
        }
        file.CloseReadField();
    }
}

}  // namespace vuvuvu
