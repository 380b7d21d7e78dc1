// FBX 5 geometries of the early layout. Every count that sizes storage is bounded by
// the geometry already read or by the values the field holds, never by a count field
// alone, and every texture index stays inside the geometry's texture list.

#include "vuvuvu/fileio/legacy/internal/FbxLegacyEarlyGeometry.h"

#include <cstring>

#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyDeformerSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyFieldArrays.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyLayerElements.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMaterialSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/records/internal/FbxBuiltForms.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"

namespace vuvuvu {
namespace {

// Reads the normals, polygon groups, colours, materials, textures and UVs that early FBX 5 files
// keep directly in the geometry, and places them in layer channels of the mesh.
// ReadLegacyEarlyGeometryV5 runs the steps in a fixed order, because later ones build on earlier
// ones: inline materials and textures are read before the assignments that refer to them, and the
// UV mapping before the UV values. The texture list is the shared state, and the ids in the file
// are positions in it. Array storage is filled between AcquireWrite and ReleaseWrite, through an
// address fetched under that lock.
FbxGeometryLayer& LayerZero(FbxGeometry& geometry) {
    if (geometry.LayerCount() == 0) geometry.AppendLayer();
    return *geometry.LayerAt(0);
}

// Returns the channel of this kind on layer 0 and creates it if absent. The cast is unchecked, so
// the caller must name the type that belongs to the kind.
template <typename T>
T* LayerZeroChannel(FbxGeometry& geometry, int32_t kind, FbxLayerSlot slot = FbxLayerSlot::eTexture) {
    FbxGeometryLayer& layer = LayerZero(geometry);
    FbxLayerChannel* channel = layer.GetChannel(kind, slot);
    if (!channel) channel = layer.CreateChannel(kind, slot);
    return static_cast<T*>(channel);
}

// Whole replacement of an int array by `count` values of the open field.
void ReadIndexValues(FbxFieldFile& file, FbxLayerChannelArray& array, int32_t count) {
    // On a count of 0 or less, a failed allocation or a refused lock the array ends empty, so
    // callers can go by GetCount afterwards. Skipping the zeroing is fine because the read below
    // writes each of the `count` entries.
    if (count <= 0 || !array.ReallocItems(count, /*noZero=*/true) || !array.AcquireWrite()) {
        array.ReallocItems(0);
        return;
    }
    void* storage = nullptr;
    array.ItemAddressLocked(0, storage);
    LegacyReadInts(file, static_cast<int32_t*>(storage), count);
    array.ReleaseWrite();
}

void AppendIndex(FbxLayerChannelArray& array, int32_t value) {
    array.Add(&value);
}

// Returns the position of the new entry, which callers store as an index. The array takes the
// address of an FbxObject pointer, hence the converted local instead of the address of `texture`.
int32_t AppendTexture(FbxLayerChannel& element, FbxFileTexture* texture) {
    FbxObject* item = texture;
    return element.GetDirectArray().Add(&item);
}

bool ReadOldNormals(const FbxLegacySectionContext& context, FbxMesh& mesh) {
    FbxFieldFile& file = context.file;
    // Normals that are switched off or absent count as success, and the mesh is left without a
    // normal channel from here.
    if (!context.options[FbxReadSwitches::eNormal] || !file.OpenReadField("Normals")) return true;
    int32_t count = LegacyNumberCount(file) / 3;
    // Three stored doubles are kept as four; values stored otherwise are converted.
    const int32_t wider = DecodesInPlace(file, 'd') ? 1 : 4;
    // The product is taken in 64 bits: 600,000,000 normals times 4 is 2,400,000,000, more than an
    // int32_t holds. A refusal still lets the channel be set up, but with no items.
    if (!SpendBuilt(file, FbxBuiltForm::eLayerDouble, int64_t(count) * wider)) count = 0;
    mesh.InitNormalChannel(count, true);
    FbxLayerChannelNormal* normals = mesh.LayerAt(0) ? mesh.LayerAt(0)->GetNormalChannel() : nullptr;
    FbxLayerChannelArray* direct = normals ? &normals->GetDirectArray() : nullptr;
    // Asked from the array and not taken from `count`, so a channel that is missing or could not
    // be sized leads to no write.
    const int32_t items = direct ? direct->GetCount() : 0;
    if (items > 0 && direct->AcquireWrite()) {
        void* storage = nullptr;
        direct->ItemAddressLocked(0, storage);
        LegacyReadVectors(file, static_cast<double*>(storage), items, 3, 4, 0.0);
        direct->ReleaseWrite();
    }
    file.CloseReadField();
    return true;
}

// Uses the stored groups only if there is exactly one per polygon. With 6 polygons and 5 values
// none is read and all polygons get group 0.
bool ReadOldPolygonGroups(const FbxLegacySectionContext& context, FbxMesh& mesh) {
    FbxFieldFile& file = context.file;
    const int32_t polygons = mesh.CountPolygons();
    const bool present = file.OpenReadField("PolygonGroup");
    if (present && LegacyNumberCount(file) == polygons) {
        auto* element = LayerZeroChannel<FbxLayerChannel>(mesh, FbxLayerKind::ePolygonGroup);
        element->SetMappingMode(FbxLayerMappingMode::eByPolygon);
        element->SetReferenceMode(FbxLayerReferenceMode::eIndex);
        FbxLayerChannelArray& indices = element->GetIndexArray();
        ReadIndexValues(file, indices, polygons);
        // Groups are kept twice, in the layer element and on the mesh's polygons. The second bound
        // matters when ReadIndexValues failed and left the array empty.
        for (int32_t p = 0; p < polygons && p < indices.GetCount(); ++p) {
            int32_t group = 0;
            indices.GetAt(p, group);
            mesh.SetPolygonGroup(p, group);
        }
    } else {
        for (int32_t p = 0; p < polygons; ++p) mesh.SetPolygonGroup(p, 0);
    }
    if (present) file.CloseReadField();
    return true;
}

// Returns false, with the element cleared, when the colours do not fit the mesh or the mapping is
// unknown. A missing field is success.
bool ReadVertexColorInfo(const FbxLegacySectionContext& context, FbxMesh& mesh) {
    FbxFieldFile& file = context.file;
    if (!file.OpenReadField("VertexColorInfo")) return true;
    auto* element = LayerZeroChannel<FbxLayerChannel>(mesh, FbxLayerKind::eVertexColor);
    bool ok = false;
    if (file.EnterReadBlock()) {
        ReadStoredIntField(file, "Version", 0);
        const FbxCharString mapping(file.ReadStringField("MappingInformationType", ""));
        // Provisional: the mode is settled below, once it is known whether any indices were read.
        element->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
        FbxLayerChannelArray& direct = element->GetDirectArray();
        FbxLayerChannelArray& indices = element->GetIndexArray();
        int32_t colours = 0;
        if (file.OpenReadField("Colors")) {
            // Four numbers make one colour, and a remainder is dropped: 10 numbers give 2 colours.
            colours = LegacyNumberCount(file) / 4;
            if (colours > 0 && direct.ReallocItems(colours, true) && direct.AcquireWrite()) {
                void* storage = nullptr;
                direct.ItemAddressLocked(0, storage);
                LegacyReadVectors(file, static_cast<double*>(storage), colours, 4, 4, 0.0);
                direct.ReleaseWrite();
            }
            file.CloseReadField();
        }
        if (file.OpenReadField("ColorIndex")) {
            ReadIndexValues(file, indices, LegacyNumberCount(file));
            file.CloseReadField();
        }
        const int32_t indexCount = indices.GetCount();
        // The number of entries that are mapped onto the mesh. With 8 colours and 24 indices it is
        // 24, which fits a cube's 24 polygon corners; without indices the 8 colours themselves
        // would have to match its 8 control points.
        const int32_t items = indexCount > 0 ? indexCount : colours;
        element->SetReferenceMode(indexCount > 0 ? FbxLayerReferenceMode::eIndexToDirect
                                                 : FbxLayerReferenceMode::eDirect);
        if (colours > 0 && mapping.EqualsText("ByVertice") && items == mesh.ControlPointCount()) {
            element->SetMappingMode(FbxLayerMappingMode::eByControlPoint);
            ok = true;
        } else if (colours > 0 && mapping.EqualsText("ByPolygonVertex") &&
                   items == mesh.PolygonVertexCount()) {
            element->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
            ok = true;
        }
        file.LeaveReadBlock();
    }
    // Reached with an unreadable block, no colours, or a count that differs from the mesh's.
    // Clearing keeps a half-filled element from being taken for valid colours.
    if (!ok) element->Clear();
    file.CloseReadField();
    return ok;
}

bool ReadMaterialAssignation(const FbxLegacySectionContext& context, FbxMesh& mesh,
                             const FbxDynArray<FbxFileTexture*>& textures) {
    FbxFieldFile& file = context.file;
    const FbxCharString assignation(file.ReadStringField("MaterialAssignation", ""));
    // An assignation that is missing or has another text sets up no material channel here.
    if (assignation.EqualsText("ByVertice")) {
        mesh.InitMaterialChannel(int32_t(FbxLayerMappingMode::eByControlPoint));
    } else if (assignation.EqualsText("ByPolygon")) {
        mesh.InitMaterialChannel(int32_t(FbxLayerMappingMode::eByPolygon));
    } else if (assignation.EqualsText("AllSame")) {
        mesh.InitMaterialChannel(int32_t(FbxLayerMappingMode::eAllSame));
    }
    // Without textures there is no channel to set up, so "TextureMode" is not looked at. With
    // textures, anything but "ByPolygon" is treated as one texture for the whole mesh.
    if (textures.Count() == 0) return true;
    const FbxCharString mode(file.ReadStringField("TextureMode", ""));
    mesh.InitTextureChannel(int32_t(mode.EqualsText("ByPolygon") ? FbxLayerMappingMode::eByPolygon
                                                                 : FbxLayerMappingMode::eAllSame),
                            FbxLayerKind::eDiffuseTexture);
    return true;
}

bool ReadOldMaterials(const FbxLegacySectionContext& context, FbxMesh& mesh) {
    FbxFieldFile& file = context.file;
    if (!file.OpenReadField("Materials")) return true;
    auto* element = LayerZeroChannel<FbxLayerChannelMaterial>(mesh, FbxLayerKind::eMaterial);
    // A direct element has no use for indices, so the values of the field are left unread.
    if (element->GetReferenceMode() != FbxLayerReferenceMode::eDirect)
        ReadIndexValues(file, element->GetIndexArray(), LegacyNumberCount(file));
    file.CloseReadField();
    // No inline material reached it: the element has nothing to index.
    if (element->GetReferenceMode() == FbxLayerReferenceMode::eIndexToDirect &&
        element->GetDirectArray().GetCount() == 0) {
        // The element is emptied and also taken off the layer, so the mesh does not keep a
        // material channel whose indices lead nowhere. This relies on the inline materials having
        // been added before this step.
        element->Clear();
        LayerZero(mesh).SetMaterialChannel(nullptr);
    }
    return true;
}

bool ReadOldTextureIds(const FbxLegacySectionContext& context, FbxMesh& mesh) {
    FbxFieldFile& file = context.file;
    FbxGeometryLayer& layer = LayerZero(mesh);
    if (file.OpenReadField("TextureId")) {
        auto* element = LayerZeroChannel<FbxLayerChannelTexture>(mesh, FbxLayerKind::eDiffuseTexture);
        ReadIndexValues(file, element->GetIndexArray(), LegacyNumberCount(file));
        file.CloseReadField();
        return true;
    }
    // Without a "TextureId" field an existing texture channel gets a single index to the last
    // texture of the layer: 3 textures give index 2. A mesh without such a channel is left alone.
    if (FbxLayerChannelTexture* element = layer.GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture)) {
        const int32_t count = mesh.LayerTextureCount(0, FbxLayerKind::eDiffuseTexture);
        if (count >= 1) AppendIndex(element->GetIndexArray(), count - 1);
    }
    return true;
}

// Chooses the mapping mode in two stages: by the text of "MappingInformationType" or, if that
// field is there but holds no value, by the numeric "UVType" and then "TextureType". A missing
// field or an unknown text leaves one UV for the whole mesh.
void ReadUVMapping(FbxFieldFile& file, FbxMesh& mesh) {
    int32_t mode = int32_t(FbxLayerMappingMode::eAllSame);
    if (file.OpenReadField("MappingInformationType")) {
        const bool valueless = file.ValueCount() == 0;
        const FbxCharString name(valueless ? "" : file.ReadStringValue());
        // The name was copied first, since the field its text came from is closed here.
        file.CloseReadField();
        if (name.EqualsText("ByVertice")) mode = int32_t(FbxLayerMappingMode::eByControlPoint);
        // "ByPolygon" here means one UV per polygon corner, not one per polygon, so it maps to
        // eByPolygonVertex.
        if (name.EqualsText("ByPolygon")) mode = int32_t(FbxLayerMappingMode::eByPolygonVertex);
        if (valueless) {
            const int32_t type = ReadStoredIntField(file, "UVType", 0);
            if (type == 1) {
                mode = int32_t(FbxLayerMappingMode::eByPolygonVertex);
            } else if (type == 2) {
                mode = int32_t(FbxLayerMappingMode::eByPolygon);
            } else {
                // Reached for a "UVType" that is neither 1 nor 2, including a missing one, which
                // reads as 0. "ByFace" gives one UV per polygon and any other text one per corner.
                mode = FbxCharString(file.ReadStringField("TextureType", "")).EqualsText("ByFace")
                           ? int32_t(FbxLayerMappingMode::eByPolygon)
                           : int32_t(FbxLayerMappingMode::eByPolygonVertex);
            }
        }
    }
    mesh.InitUVMapping(mode, FbxLayerKind::eDiffuseTexture);
}

FbxLayerChannelUV* DiffuseUVSet(FbxMesh& mesh) {
    FbxGeometryLayer* layer = mesh.LayerAt(0);
    return layer ? layer->GetUVSetOfType(FbxLayerKind::eDiffuseTexture) : nullptr;
}

void ReadTextureUV(FbxFieldFile& file, FbxMesh& mesh) {
    // The second name is tried only if the first is absent, so at most one field is open and the
    // single close at the end matches it.
    if (!file.OpenReadField("TextureUV") && !file.OpenReadField("TexturePUV")) return;
    FbxLayerChannelUV* uvs = DiffuseUVSet(mesh);
    const bool perCorner = uvs && uvs->GetMappingMode() == FbxLayerMappingMode::eByPolygonVertex;
    // By control point the count comes from the mesh; the values missing read as 0.
    const int32_t count = perCorner ? LegacyNumberCount(file) / 2 : mesh.ControlPointCount();
    // Sizes the UV array before it is filled. Per corner, two numbers make one pair, so a field of
    // 10 numbers asks for 5 items.
    mesh.InitUVValues(count, FbxLayerKind::eDiffuseTexture);
    FbxLayerChannelArray* direct = nullptr;
    // Taken from the array after sizing, so a failed setup gives 0 and nothing is written.
    const int32_t items =
        count > 0 && mesh.UVDirectArray(direct, FbxLayerKind::eDiffuseTexture) ? direct->GetCount() : 0;
    if (items > 0 && direct->AcquireWrite()) {
        void* storage = nullptr;
        direct->ItemAddressLocked(0, storage);
        LegacyReadVectors(file, static_cast<double*>(storage), items, 2, 2, 0.0);
        direct->ReleaseWrite();
    }
    file.CloseReadField();
}

void ReadTextureVertexIndex(FbxFieldFile& file, FbxMesh& mesh) {
    FbxLayerChannelUV* uvs = DiffuseUVSet(mesh);
    // Only an indexed UV set needs this. The mode comes from the channel, so the mapping has to be
    // set up before this call.
    if (!uvs || uvs->GetReferenceMode() != FbxLayerReferenceMode::eIndexToDirect) return;
    if (file.OpenReadField("TextureVertexIndex") || file.OpenReadField("TextureUVVerticeIndex")) {
        const int32_t count = LegacyNumberCount(file);
        // A field that is present but empty leaves the indices as they are; the numbering further
        // down is for a missing field only.
        if (count > 0) ReadIndexValues(file, uvs->GetIndexArray(), count);
        file.CloseReadField();
        return;
    }
    const int32_t count = mesh.UVCount(FbxLayerKind::eDiffuseTexture);
    FbxLayerChannelArray& indices = uvs->GetIndexArray();
    if (count <= 0 || !indices.ReallocItems(count, true)) return;
    // Without stored indices each UV refers to itself: 4 UVs get the indices 0, 1, 2, 3.
    for (int32_t i = 0; i < count; ++i) indices.SetAt(i, &i);
}

// If there is no "GeometryUVInfo" block, the three readers look for their fields at the current
// level instead. Without textures the UVs are not read at all.
void ReadUVInfo(const FbxLegacySectionContext& context, FbxMesh& mesh, bool anyTexture) {
    FbxFieldFile& file = context.file;
    const bool block = file.OpenReadField("GeometryUVInfo");
    // Kept apart from `block` because a field can open without having a block to enter; each flag
    // undoes exactly its own step.
    const bool entered = block && file.EnterReadBlock();
    if (anyTexture) {
        // The order is fixed: ReadTextureUV picks its count by the mapping mode set here, and
        // ReadTextureVertexIndex may number the UVs which that call has stored.
        ReadUVMapping(file, mesh);
        ReadTextureUV(file, mesh);
        ReadTextureVertexIndex(file, mesh);
    }
    if (entered) file.LeaveReadBlock();
    if (block) file.CloseReadField();
}

bool ReadGeometryMaterials(const FbxLegacySectionContext& context, FbxGeometry& geometry) {
    if (!context.options[FbxReadSwitches::eMaterial]) return true;
    FbxFieldFile& file = context.file;
    const int32_t count = file.CountFields("Material");
    for (int32_t i = 0; i < count; ++i) {
        if (!file.OpenReadFieldAt("Material", i)) continue;
        // A material that cannot be created is skipped without failing the geometry, and its field
        // is still closed.
        if (FbxSurfacePhong* material = context.Create<FbxSurfacePhong>("")) {
            ReadLegacyMaterialV5(context, *material);
            geometry.AddMaterial(material, 0, nullptr, true);
        }
        file.CloseReadField();
    }
    return true;
}

bool ReadGeometryTextures(const FbxLegacySectionContext& context, FbxDynArray<FbxFileTexture*>& textures) {
    if (!context.options[FbxReadSwitches::eTexture]) return true;
    FbxFieldFile& file = context.file;
    const int32_t count = file.CountFields("Texture");
    for (int32_t i = 0; i < count; ++i) {
        if (!file.OpenReadFieldAt("Texture", i)) continue;
        if (FbxFileTexture* texture = context.Create<FbxFileTexture>("")) {
            ReadLegacyTextureV5(context, *texture);
            // Appends in file order to a list that may already hold textures. Layers and ids refer
            // to textures by their position in it, so it must not be reordered.
            textures.Append(texture);
        }
        file.CloseReadField();
    }
    return true;
}

bool ReadGeometryTextureLayers(const FbxLegacySectionContext& context, FbxGeometry& geometry,
                               const FbxDynArray<FbxFileTexture*>& textures) {
    FbxFieldFile& file = context.file;
    const int32_t count = file.CountFields("GeometryLayer");
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
        if (!file.OpenReadFieldAt("GeometryLayer", i)) continue;
        if (file.EnterReadBlock()) {
            if (file.OpenReadField("LayerTextureInfo")) {
                if (file.EnterReadBlock()) {
                    // Each texture record gets a layer of its own at the end, so layers that
                    // already exist keep their indices.
                    const int32_t layer = geometry.AppendLayer();
                    // The call stands on the left of && so that it still runs after an earlier
                    // layer has failed; one failure is enough to make the result false.
                    ok = ReadLegacyLayerTextureInfoV5(context, geometry, layer, textures) && ok;
                    file.LeaveReadBlock();
                }
                file.CloseReadField();
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    // Without layer records the whole list goes to the diffuse channel of layer 0, for meshes
    // only. As soon as one "GeometryLayer" exists, the records decide and this is skipped.
    if (count == 0 && textures.Count() > 0 && dynamic_cast<FbxMesh*>(&geometry)) {
        for (FbxFileTexture* texture : textures)
            geometry.AddTexture(texture, 0, FbxLayerKind::eDiffuseTexture);
    }
    return ok;
}

}  // namespace

bool ReadLegacyGeometryExtrasV5(const FbxLegacySectionContext& context, FbxGeometry& geometry,
                                FbxDynArray<FbxFileTexture*>& textures) {
    // Textures must be read before the layers at the end, which look them up by position. The
    // results of the single steps are dropped, so trouble in one does not stop the rest.
    ReadGeometryMaterials(context, geometry);
    ReadGeometryTextures(context, textures);
    ReadLegacyDeformerLinks(context, geometry, true);
    ReadLegacyGeometryShapes(context, geometry, true);
    ReadGeometryTextureLayers(context, geometry, textures);
    return true;
}

// Reads one layer's textures and UVs. A false result can come with a partly filled layer: an
// unknown texture mode is noted and reading goes on, while an unknown UV mode ends it.
bool ReadLegacyLayerTextureInfoV5(const FbxLegacySectionContext& context, FbxGeometry& geometry,
                                  int32_t layerIndex, const FbxDynArray<FbxFileTexture*>& textures) {
    FbxFieldFile& file = context.file;
    FbxGeometryLayer* layer = geometry.LayerAt(layerIndex);
    if (!layer) return false;
    auto* mesh = dynamic_cast<FbxMesh*>(&geometry);
    bool ok = true;
    FbxLayerChannelTexture* element = layer->GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture);
    if (!element) {
        element = FbxLayerChannelTexture::CreateTexture(&geometry, "");
        layer->SetTextureChannel(FbxLayerKind::eDiffuseTexture, element);
    }
    // No mapping until a known "TextureMode" sets one: 2 is one texture for all, 6 is one per
    // polygon and needs a mesh. Mode 0 leaves this value without being an error.
    element->SetMappingMode(FbxLayerMappingMode::eNone);
    element->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    const int32_t textureMode = ReadStoredIntField(file, "TextureMode", 0);
    if (textureMode == 2) {
        element->SetMappingMode(FbxLayerMappingMode::eAllSame);
    } else if (textureMode == 6 && mesh) {
        element->SetMappingMode(FbxLayerMappingMode::eByPolygon);
    } else if (textureMode != 0) {
        ok = false;
    }
    element->SetBlendMode(ReadStoredIntField(file, "TextureBlendMode", 2));
    const int32_t polygons = mesh ? mesh->CountPolygons() : 0;
    FbxLayerChannelArray& indices = element->GetIndexArray();
    if (element->GetMappingMode() == FbxLayerMappingMode::eByPolygon && polygons > 0) {
        // Read and ignored: the mesh's polygon count decides how many ids are taken.
        ReadStoredIntField(file, "TextureIdCount", 0);
        if (file.OpenReadField("TextureId")) {
            FbxDynArray<int32_t> ids;
            // Sized by the polygons, with missing values read as 0, so polygons beyond the stored
            // ids get the first texture of the list.
            if (ids.Resize(polygons)) LegacyReadInts(file, ids.Data(), polygons);
            file.CloseReadField();
            // Maps an id to its position in this element, so a texture shared by several polygons
            // is appended once. The ids 2, 0, 2 store the textures 2 and 0 and the indices 0, 1,
            // 0.
            FbxRedBlackMap<int32_t, int32_t> positions;
            for (int32_t id : ids) {
                // An id outside the list names no texture: the polygon gets none.
                int32_t position = -1;
                if (id >= 0 && id < textures.Count()) {
                    if (const auto* known = positions.Find(id)) {
                        position = known->value;
                    } else {
                        position = AppendTexture(*element, textures[id]);
                        positions.Insert(id, position);
                    }
                }
                AppendIndex(indices, position);
            }
        }
    } else {
        // Covers every case but a per-polygon mapping with polygons, also a mode that set no
        // mapping. A missing field reads as id 0 and so selects the first texture, if there is
        // one.
        const int32_t id = ReadStoredIntField(file, "TextureId", 0);
        if (id >= 0 && id < textures.Count()) AppendIndex(indices, AppendTexture(*element, textures[id]));
    }

    const int32_t uvMode = ReadStoredIntField(file, "UVMode", 0);
    if (uvMode == 0) return ok;
    FbxLayerChannelUV* uvs = FbxLayerChannelUV::CreateUV(&geometry, "");
    layer->SetUVSet(uvs, FbxLayerKind::eDiffuseTexture);
    uvs->SetMappingMode(FbxLayerMappingMode::eNone);
    uvs->SetReferenceMode(FbxLayerReferenceMode::eDirect);
    // Modes 3 and 4 map by control point, 7 and 8 by polygon corner; the second of each pair adds
    // indices. Modes 7 and 8 need a mesh, and any mode not handled here returns false with the UV
    // set already on the layer.
    const bool indexed = uvMode == 4 || uvMode == 8;
    if (uvMode == 3 || uvMode == 4) {
        uvs->SetMappingMode(FbxLayerMappingMode::eByControlPoint);
    } else if ((uvMode == 7 || uvMode == 8) && mesh) {
        uvs->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
    } else {
        return false;
    }
    if (indexed) uvs->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    int32_t uvCount = ReadStoredIntField(file, "UVCount", 0);
    FbxLayerChannelArray& direct = uvs->GetDirectArray();
    if (uvCount > 0 && file.OpenReadField("UV")) {
        // The count field may lie: never more pairs than "UV" holds.
        const int32_t stored = LegacyNumberCount(file) / 2;
        // With a "UVCount" of 100 and 12 numbers in "UV", 6 pairs are read.
        if (uvCount > stored) uvCount = stored;
        if (uvCount > 0 && direct.ReallocItems(uvCount, true) && direct.AcquireWrite()) {
            void* storage = nullptr;
            direct.ItemAddressLocked(0, storage);
            LegacyReadVectors(file, static_cast<double*>(storage), uvCount, 2, 2, 0.0);
            direct.ReleaseWrite();
        }
        file.CloseReadField();
    }
    if (!indexed) return ok;
    // The indices must cover the mesh, so their number comes from its control points or polygon
    // corners; "UVIdCount" is read and ignored.
    const int32_t expected = uvs->GetMappingMode() == FbxLayerMappingMode::eByControlPoint
                                 ? geometry.ControlPointCount()
                                 : (mesh ? mesh->PolygonVertexCount() : 0);
    if (expected <= 0) return ok;
    ReadStoredIntField(file, "UVIdCount", 0);
    // Without "UVId" the set stays in indexed mode with an empty index array, and the result so
    // far is returned.
    if (!file.OpenReadField("UVId")) return ok;
    FbxLayerChannelArray& uvIndices = uvs->GetIndexArray();
    ReadIndexValues(file, uvIndices, expected);
    file.CloseReadField();
    // The number of UV pairs held, which is the upper limit for the indices checked below.
    const int32_t read = direct.GetCount();
    // Counts are taken before the write lock, which they would wait on.
    const int32_t indexCount = uvIndices.GetCount();
    if (indexCount > 0 && uvIndices.AcquireWrite()) {
        void* storage = nullptr;
        uvIndices.ItemAddressLocked(0, storage);
        auto* values = static_cast<int32_t*>(storage);
        for (int32_t i = 0; values && i < indexCount; ++i) {
            if (values[i] < read) continue;
            // An index at or past the pair count is turned to the first pair and the layer is
            // reported as faulty: with 6 pairs, index 6 becomes 0.
            values[i] = 0;
            ok = false;
        }
        uvIndices.ReleaseWrite();
    }
    return ok;
}

// Makes the texture arrays long enough for the indices that refer to them. It acts only when more
// than one layer has a diffuse texture channel and the list is not empty.
void ExtendLegacyTextureElementsV5(FbxGeometry& geometry, const FbxDynArray<FbxFileTexture*>& textures) {
    if (textures.Count() == 0 || geometry.GetLayerCountOfType(FbxLayerKind::eDiffuseTexture, false) <= 1)
        return;
    for (int32_t l = 0; l < geometry.LayerCount(); ++l) {
        FbxLayerChannelTexture* element =
            geometry.LayerAt(l)->GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture);
        if (!element || element->GetReferenceMode() != FbxLayerReferenceMode::eIndexToDirect) continue;
        FbxLayerChannelArray& indices = element->GetIndexArray();
        // Grows by list position, so it presumes that the entries present follow the order of the
        // list. With 1 entry and index 3 the textures 1, 2 and 3 are appended, after which
        // position 3 exists.
        FbxLayerChannelArray& direct = element->GetDirectArray();
        for (int32_t i = 0; i < indices.GetCount(); ++i) {
            int32_t v = 0;
            indices.GetAt(i, v);
            // A negative index stands for no texture, as for polygons with an unknown id, and is
            // kept.
            if (v < 0) continue;
            // An index past the list reads as the first texture's position: the
            // array never grows past the list, whatever the index.
            if (v >= textures.Count()) {
                v = 0;
                indices.SetAt(i, &v);
            }
            while (direct.GetCount() <= v) AppendTexture(*element, textures[direct.GetCount()]);
        }
    }
}

bool ReadLegacyEarlyGeometryV5(const FbxLegacySectionContext& context, FbxMesh& mesh,
                               int32_t geometryVersion) {
    FbxDynArray<FbxFileTexture*> ownList;
    // Uses the context's list if there is one, so the textures found here stay available to the
    // caller; otherwise a local list serves this call alone.
    FbxDynArray<FbxFileTexture*>& textures = context.textures ? *context.textures : ownList;
    // The steps' return values are dropped, and only this status ends the read early. Other codes
    // do not, such as eFbxInvalidParameter set for a bad shape index, and the remaining steps
    // still run.
    const auto corrupted = [&context]() { return context.status.Code() == eFbxInvalidFile; };
    ReadOldNormals(context, mesh);
    if (corrupted()) return false;
    ReadOldPolygonGroups(context, mesh);
    if (corrupted()) return false;
    ReadVertexColorInfo(context, mesh);
    if (corrupted()) return false;
    // Fills `textures`, so it has to come before the texture mode, the material indices and the
    // UVs, which depend on what was found here.
    ReadLegacyGeometryExtrasV5(context, mesh, textures);
    if (corrupted()) return false;
    ReadMaterialAssignation(context, mesh, textures);
    if (corrupted()) return false;
    ReadOldMaterials(context, mesh);
    if (corrupted()) return false;
    ReadOldTextureIds(context, mesh);
    if (corrupted()) return false;
    ReadUVInfo(context, mesh, textures.Count() > 0);
    // Runs last, when the index arrays are complete. The limit is inclusive: version 123 is
    // extended, 124 is not.
    if (geometryVersion <= 123) ExtendLegacyTextureElementsV5(mesh, textures);
    return true;
}

}  // namespace vuvuvu
