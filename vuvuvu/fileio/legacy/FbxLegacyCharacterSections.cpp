/*
 * Builds characters from FBX 5 and FBX 6 records: their switches, their node links and, for the
 * early FBX 5 layout, also filter parameters, the control set and the input. The row functions at
 * the end have the scene create the character, wrap the file reader in a context, and pass both to
 * the V5 or V6 read. The helpers share one FbxFieldFile and its read position, so an opened field
 * must be closed, and an entered block left, before the next one is sought. Early-layout sections
 * take two passes, because an input refers to another character by index.
 */
#include "vuvuvu/fileio/legacy/internal/FbxLegacyCharacterSections.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV5.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyObjects.h"
#include "vuvuvu/fileio/records/internal/FbxRiggingRecordReads.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/FbxControlSet.h"
#include "vuvuvu/rigging/FbxControlSetPlug.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

using Group = FbxCharacterNodeGroup;

// Decides how ReadCharacterLinkProperties stores a link. It is separate from earlyLayout, which
// divides the FBX 5 files further.
enum class CharacterFormat { eV6, eV5 };

// Named links of these files are looked up no further than their block's group.
constexpr FbxCharacterLinkSearch kLegacyLinkSearch = FbxCharacterLinkSearch::eUpToBlockGroup;

// The text after the first "::", or all of it.
const char* WithoutClassPrefix(const char* name) {
    // A null name becomes an empty string. Otherwise the result points into the argument and is
    // valid only as long as that text: "Model::Hips" gives "Hips", and "A::B::C" gives "B::C".
    if (!name) return "";
    const char* colons = std::strstr(name, "::");
    return colons ? colons + 2 : name;
}

// A file's double as an integer: NaN reads 0, values past the range its nearest end.
int32_t TruncatedInt(double value) {
    // NaN compares false with both limits, so without this test it would reach the cast below,
    // which is undefined for it.
    if (std::isnan(value)) return 0;
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    return int32_t(value);
}

// The offsets and name of a link block, and with the early layout its "MODEL".
void ReadCharacterLinkFields(const FbxLegacyCharacterContext& context, FbxCharacterLink& link) {
    FbxFieldFile& file = context.file;
    // The field is closed again before the shared fields are read, so that those are sought in the
    // link's block and not inside MODEL.
    if (context.earlyLayout && file.OpenReadField("MODEL")) {
        link.node = context.FindNode(WithoutClassPrefix(file.ReadStringValue()));
        file.CloseReadField();
    }
    FbxReadCharacterLinkFields(file, link);
}

// FBX 6 changes the link in place; FBX 5 fills a fresh record and assigns it, which
// connects the link's node.
void ReadCharacterLinkProperties(const FbxLegacyCharacterContext& context, CharacterFormat format,
                                 FbxCharacter& character, FbxCharacterLinkId id) {
    if (format == CharacterFormat::eV6) {
        if (FbxCharacterLink* link = character.LinkRecordAt(id)) ReadCharacterLinkFields(context, *link);
        return;
    }
    // An id without a record on this character is dropped before any of its fields are read.
    if (!character.LinkRecordAt(id)) return;
    FbxCharacterLink link;
    ReadCharacterLinkFields(context, link);
    character.AssignLink(id, link, true);
}

// A control set link takes only a node and a template name, so it does not go through the
// character link reader with its offsets.
void ReadControlSetLinkProperties(const FbxLegacyCharacterContext& context,
                                  FbxCharacterControlSet& controlSet, FbxCharacterLinkId id) {
    FbxFieldFile& file = context.file;
    FbxNamedObjectRef link;
    if (file.OpenReadField("MODEL")) {
        link.node = context.FindNode(WithoutClassPrefix(file.ReadStringValue()));
        file.CloseReadField();
    }
    link.templateName = file.ReadStringField("NAME", "");
    // Either part is enough to store the link. A block that gives neither a found node nor a name
    // leaves the control set's slot as it was.
    if (link.node || !link.templateName.IsEmpty()) controlSet.AssignFkLink(id, link);
}

void ReadCharacterLinkBlocks(const FbxLegacyCharacterContext& context, CharacterFormat format,
                             FbxCharacter& character) {
    // The shared reader finds the links and calls back with each id. The callback reads from the
    // same file, so it depends on the position the shared reader has left there.
    FbxReadCharacterLinkBlocks(context.file, kLegacyLinkSearch, [&](FbxCharacterLinkId id) {
        ReadCharacterLinkProperties(context, format, character, id);
    });
}

// A switch missing from the file reads as false and is still written. It therefore overrides a
// value that readProperties stored earlier, which is why both callers read the properties first.
void ReadCharacterSwitches(FbxFieldFile& file, FbxCharacter& character) {
    static constexpr struct {
        const char* field;
        const char* property;
    } kSwitches[] = {
        {"CHARACTERIZE", "Characterize"}, {"LOCK_XFORM", "LockXForm"}, {"LOCK_PICK", "LockPick"}};
    for (const auto& row : kSwitches) {
        const bool on = file.ReadBoolField(row.field, false);
        const FbxPropertyRef property =
            character.RootProperty().FindChildByName(row.property, FbxNameMatch::eExact);
        // A character without a property of that exact name skips the switch.
        if (property.IsValid()) property.SetValueTyped(&on, FbxValueType::Bool, false);
    }
}

// ---------------------------------------------------------------- control set

void ReadControlSetEffector(const FbxLegacyCharacterContext& context, FbxCharacterControlSet& controlSet) {
    FbxFieldFile& file = context.file;
    const int32_t id = FbxCharacterControlSet::EffectorIdOfName(file.ReadStringField("NAME", "Unknown"));
    // An unknown effector name or a node that is not found ends the read here or below, before the
    // control set is touched.
    if (id < 0) return;
    FbxNode* node = context.FindNode(WithoutClassPrefix(file.ReadStringField("MODEL", "")));
    if (!node) return;
    FbxCharacterEffector effector;
    // The current effector supplies the defaults for the reads below, so a flag missing from the
    // file keeps its value when the whole record is assigned back.
    controlSet.CopyEffector(id, &effector);
    effector.node = node;
    effector.show = file.ReadIntField("SHOW", effector.show ? 1 : 0) != 0;
    effector.translationActive = file.ReadIntField("TACTIVE", effector.translationActive ? 1 : 0) != 0;
    effector.rotationActive = file.ReadIntField("RACTIVE", effector.rotationActive ? 1 : 0) != 0;
    effector.candidateTranslationActive =
        file.ReadIntField("CANDIDATE_TACTIVE", effector.candidateTranslationActive ? 1 : 0) != 0;
    effector.candidateRotationActive =
        file.ReadIntField("CANDIDATE_RACTIVE", effector.candidateRotationActive ? 1 : 0) != 0;
    controlSet.AssignEffector(id, effector);
}

void ReadControlSetAuxEffector(const FbxLegacyCharacterContext& context, FbxCharacterControlSet& controlSet) {
    FbxFieldFile& file = context.file;
    const int32_t id = FbxCharacterControlSet::EffectorIdOfName(file.ReadStringField("NAME", "Unknown"));
    FbxNode* node = context.FindNode(WithoutClassPrefix(file.ReadStringField("MODEL", "")));
    // An auxiliary effector has only a node and no flags. The 1 matches the number in the block
    // name EFFECTOR_AUX1, and both a known name and a found node are needed.
    if (id >= 0 && node) controlSet.AssignAuxEffector(id, node, 1);
}

// The callback takes no arguments, since it reads through the shared file while that stands inside
// one LINK block. A LINK field without a block is passed over but still closed, so the next index
// is looked up at the right level.
template <typename ReadEffector>
void ReadControlSetEffectorBlock(FbxFieldFile& file, const char* name, ReadEffector readEffector) {
    FbxReadInNamedBlock(file, name, [&] {
        const int32_t count = file.CountFields("LINK");
        for (int32_t i = 0; i < count; ++i) {
            if (!file.OpenReadFieldAt("LINK", i)) break;
            if (file.EnterReadBlock()) {
                readEffector();
                file.LeaveReadBlock();
            }
            file.CloseReadField();
        }
    });
}

// Each setting uses the control set's present value as its default, so a field missing from the
// file changes nothing.
void ReadControlSet(const FbxLegacyCharacterContext& context, FbxCharacterControlSet& controlSet) {
    FbxFieldFile& file = context.file;
    const int32_t type = file.ReadIntField("TYPE", int32_t(controlSet.ControlSetType()));
    // Only the plug's three kinds are kept; another number leaves the kind as it was.
    if (type >= int32_t(FbxControlSetType::eNode) && type <= int32_t(FbxControlSetType::eIkOnly))
        controlSet.SetControlSetType(FbxControlSetType(type));
    controlSet.SetLockTransform(file.ReadIntField("LOCK_XFORM", controlSet.LockTransform() ? 1 : 0) != 0);
    controlSet.SetLockPick(file.ReadIntField("LOCK_PICK", controlSet.LockPick() ? 1 : 0) != 0);

    const auto readLink = [&](FbxCharacterLinkId id) {
        ReadControlSetLinkProperties(context, controlSet, id);
    };
    // REFERENCE holds the fields of one link directly, whereas the group blocks below are searched
    // for several links.
    FbxReadInNamedBlock(file, "REFERENCE", [&] { readLink(kFbxCharacterReferenceLink); });
    for (const FbxCharacterGroupBlock& block : kFbxCharacterGroupBlocks) {
        // Links of a props group are not read into the control set.
        if (block.group == Group::eProps) continue;
        FbxReadInNamedBlock(file, block.name, [&] {
            FbxReadCharacterGroupLinks(file, block.group, kLegacyLinkSearch, readLink);
        });
    }
    ReadControlSetEffectorBlock(file, "EFFECTOR", [&] { ReadControlSetEffector(context, controlSet); });
    ReadControlSetEffectorBlock(file, "EFFECTOR_AUX1",
                                [&] { ReadControlSetAuxEffector(context, controlSet); });
}

// ---------------------------------------------------------------- filter set

void StoreFilterValue(const FbxPropertyRef& property, double value, int32_t component) {
    // The property's own type decides how the file's double is converted. Types not listed here
    // keep their value.
    switch (property.GetValueType()) {
        case FbxValueType::Integer:
        case FbxValueType::Enum: {
            const int32_t number = TruncatedInt(value);
            property.SetValueTyped(&number, property.GetValueType(), false);
            break;
        }
        case FbxValueType::Bool: {
            // This is a test for a positive number, not a truncation: 0.5 turns the switch on,
            // while 0, negative values and NaN turn it off.
            const bool on = value > 0.0;
            property.SetValueTyped(&on, FbxValueType::Bool, false);
            break;
        }
        case FbxValueType::Number:
            property.SetValueTyped(&value, FbxValueType::Number, false);
            break;
        case FbxValueType::Vector: {
            double vector[3] = {0.0, 0.0, 0.0};
            // The old vector is fetched first so that the other two components survive. With (1,
            // 2, 3), component 1 and value 5, the result is (1, 5, 3). A component outside 0 to 2
            // writes the old vector back.
            property.GetValueTyped(vector, FbxValueType::Vector);
            if (component >= 0 && component < 3) vector[component] = value;
            property.SetValueTyped(vector, FbxValueType::Vector, false);
            break;
        }
        default:
            break;
    }
}

void StoreFilterMode(const FbxPropertyRef& property, int32_t mode) {
    if (property.GetValueType() == FbxValueType::Bool) {
        // Only mode 1 means on, so 2 gives false. An enum property takes the number as it stands,
        // and other types are left alone.
        const bool on = mode == 1;
        property.SetValueTyped(&on, FbxValueType::Bool, false);
    } else if (property.GetValueType() == FbxValueType::Enum) {
        property.SetValueTyped(&mode, FbxValueType::Enum, false);
    }
}

void ReadFilterParameter(FbxFieldFile& file, FbxCharacter& character) {
    // The name is held as a copy, so the field reads that follow cannot disturb it before the
    // lookup.
    const FbxCharString name(file.ReadStringField("NAME", "PARAM"));
    const int32_t mode = file.ReadIntField("MODE", 0);
    double value = file.ReadDoubleField("VALUE", 0.0);
    // VALUE0 wins over VALUE, and VALUE is its fallback: with VALUE 3 alone the result is 3, with
    // VALUE0 4 as well it is 4, and with neither it is 0.
    value = file.ReadDoubleField("VALUE0", value);
    const double minimum = file.ReadDoubleField("MIN", 0.0);
    const double maximum = file.ReadDoubleField("MAX", 0.0);

    const char* valueName = nullptr;
    const char* modeName = nullptr;
    int32_t unitKind = 0;
    int32_t component = 0;
    // The lookup translates the file's parameter name into property names. One parameter may set a
    // value property, a mode property or both, a null name meaning there is none. An unknown
    // parameter stores nothing.
    if (!FbxCharacter::FindLegacyParameter(valueName, modeName, unitKind, component, name.Text())) return;
    const FbxPropertyRef root = character.RootProperty();
    if (valueName) {
        const FbxPropertyRef property = root.FindChildByName(valueName, FbxNameMatch::eExact);
        if (property.IsValid()) {
            StoreFilterValue(property, value, component);
            property.SetLimits(minimum, maximum);
        }
    }
    if (modeName) {
        const FbxPropertyRef property = root.FindChildByName(modeName, FbxNameMatch::eExact);
        if (property.IsValid()) StoreFilterMode(property, mode);
    }
}

// Parameters are applied in file order, so a repeated one overwrites the earlier. Parameters aimed
// at different components of one vector add up, because StoreFilterValue rereads the vector each
// time.
void ReadFilterSet(FbxFieldFile& file, FbxCharacter& character) {
    const int32_t count = file.CountFields("PARAM");
    for (int32_t i = 0; i < count; ++i) {
        if (!file.OpenReadFieldAt("PARAM", i)) break;
        if (file.EnterReadBlock()) {
            ReadFilterParameter(file, character);
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
}

FbxLegacyCharacterContext CharacterContextV5(FbxFileReaderV5& reader) {
    // The reader must have an open field file, since the pointer is dereferenced at once. The two
    // callbacks below keep a reference to the reader, so the context must not outlive it.
    FbxLegacyCharacterContext context(*reader.GetFieldFile());
    context.earlyLayout = context.file.IsEarlyLayout();
    context.findNode = [&reader](const char* name) { return reader.FindNodeByName(name); };
    context.readProperties = [&reader](FbxObject& object) { return reader.ReadObjectProperties(object); };
    return context;
}

// The character the scene made for a name, or null.
FbxCharacter* CreateSceneCharacter(FbxScene& scene, const char* name) {
    // The scene answers with an index, negative on failure, and the character is then fetched from
    // the scene by that index.
    const int32_t index = scene.CreateCharacter(name);
    return index < 0 ? nullptr : static_cast<FbxCharacter*>(scene.GetCharacter(index));
}

}  // namespace

void ReadLegacyCharacterV6(const FbxLegacyCharacterContext& context, FbxCharacter& character) {
    // Properties come first because the switches read next must have the last word on the
    // properties they share.
    if (context.readProperties) context.readProperties(character);
    ReadCharacterSwitches(context.file, character);
    ReadCharacterLinkBlocks(context, CharacterFormat::eV6, character);
}

// The input is handed back rather than connected here, because its index may refer to a character
// that comes later in the file. An index of -1 means none was given.
void ReadLegacyCharacterV5(const FbxLegacyCharacterContext& context, FbxCharacter& character,
                           int32_t& inputType, int32_t& inputIndex) {
    FbxFieldFile& file = context.file;
    if (!context.earlyLayout && context.readProperties) context.readProperties(character);
    ReadCharacterSwitches(file, character);
    inputType = int32_t(character.InputKind());
    inputIndex = -1;
    if (context.earlyLayout) {
        // The type decides which field holds the index: ACTORINDEX for 0, CHARACTERINDEX for 1.
        // Type 2 leaves here with -1 and gets its index from the plug made in
        // ReadLegacyCharacterSectionsV5.
        inputType = file.ReadIntField("INPUTOUTPUTTYPE", inputType);
        if (inputType == 0) {
            inputIndex = file.ReadIntField("ACTORINDEX", -1);
        } else if (inputType == 1) {
            inputIndex = file.ReadIntField("CHARACTERINDEX", -1);
        }
    }
    ReadCharacterLinkBlocks(context, CharacterFormat::eV5, character);
    // The blocks below are read only for the early layout. A later-layout character is complete at
    // this point.
    if (!context.earlyLayout) return;
    const auto readLink = [&](FbxCharacterLinkId id) {
        ReadCharacterLinkProperties(context, CharacterFormat::eV5, character, id);
    };
    FbxReadInNamedBlock(file, "GAMEMODEPARENT", [&] {
        FbxReadCharacterGroupLinks(file, Group::eGameModeParent, kLegacyLinkSearch, readLink);
    });
    FbxReadInNamedBlock(file, "FILTERSET", [&] { ReadFilterSet(file, character); });
    FbxCharacterControlSet* controlSet = character.GetControlSet();
    if (!controlSet) return;
    // When a record has both names, CONTROLSET is the one read.
    const char* controlSetBlock = file.CountFields("CONTROLSET") > 0 ? "CONTROLSET" : "MB_CONTROLSET";
    FbxReadInNamedBlock(file, controlSetBlock, [&] { ReadControlSet(context, *controlSet); });
}

// The first pass creates and fills the characters and notes their inputs. The second connects
// them, once every index can be resolved. Other layouts return at once.
void ReadLegacyCharacterSectionsV5(const FbxLegacyCharacterContext& context, FbxScene& scene) {
    if (!context.earlyLayout) return;
    FbxFieldFile& file = context.file;
    struct Input {
        FbxCharacter* character;
        int32_t type;
        int32_t index;
    };
    FbxDynArray<Input> inputs;
    int32_t unnamed = 0;
    const int32_t count = file.CountFields("CHARACTER");
    for (int32_t i = 0; i < count; ++i) {
        if (!file.OpenReadFieldAt("CHARACTER", i)) break;
        if (!file.EnterReadBlock()) {
            file.CloseReadField();
            continue;
        }
        FbxCharString name;
        if (file.OpenReadField("CONSTRAINT")) {
            name = WithoutClassPrefix(file.ReadStringValue());
            file.CloseReadField();
            // Looking for CONSTRAINT moved the read position, so the block is rewound to let the
            // reads that follow find fields placed before it.
            file.RewindReadBlock();
        } else {
            name = "Character";
            // The number counts only characters without a CONSTRAINT field: the first is
            // "Character", the next "Character1", then "Character2".
            if (unnamed > 0) name.AppendInt(unnamed);
            ++unnamed;
        }
        // If the scene makes no character, the block is skipped, but it is still left and closed
        // below so that the loop can go on.
        if (FbxCharacter* character = CreateSceneCharacter(scene, name.Text())) {
            Input input{character, 0, -1};
            ReadLegacyCharacterV5(context, *character, input.type, input.index);
            inputs.Append(input);
        }
        file.LeaveReadBlock();
        file.CloseReadField();
    }

    for (int32_t i = 0; i < inputs.Count(); ++i) {
        Input& input = inputs[i];
        FbxCharacterControlSet* controlSet = input.character->GetControlSet();
        // A control set of any kind but eNode is handed over to a plug of its own. For a character
        // named "Hero" the plug is "Hero_Ctrl", and its scene index becomes the input index that a
        // type 2 input uses below.
        if (controlSet && controlSet->ControlSetType() != FbxControlSetType::eNode) {
            FbxCharString plugName(input.character->GetName());
            plugName.AppendText("_Ctrl");
            const int32_t plugIndex = scene.CreateControlSetPlug(plugName.Text());
            if (plugIndex >= 0) {
                controlSet->ToPlug(*static_cast<FbxControlSetPlug*>(scene.GetControlSetPlug(plugIndex)));
                input.index = plugIndex;
            }
        }
        // The index may come straight from the file, so it is checked against the scene: with two
        // characters only 0 and 1 connect, and -1 or 2 leaves the input unconnected.
        if (input.type == 1 && input.index >= 0 && input.index < scene.GetCharacterCount()) {
            input.character->ConnectInput(FbxCharacterInput::eCharacter, scene.GetCharacter(input.index));
        } else if (input.type == 2 && input.index >= 0 && input.index < scene.GetControlSetPlugCount()) {
            input.character->ConnectInput(FbxCharacterInput::eControlSet,
                                          scene.GetControlSetPlug(input.index));
        }
    }
}

// ---------------------------------------------------------------- rows

void FbxV6ReadCharacter(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    if (!record.scene) return;
    FbxCharacter* character = CreateSceneCharacter(*record.scene, record.name.Text());
    if (!character) return;
    FbxLegacyCharacterContext context(*reader.GetFieldFile());
    // Only the property callback is set. The FBX 6 path calls FindNode solely for early-layout
    // links, so it needs no node lookup otherwise.
    context.readProperties = [&reader](FbxObject& object) {
        return reader.ReadObjectProperties(object, FbxAttributeEntries::eAccept);
    };
    ReadLegacyCharacterV6(context, *character);
    // Recorded under the full file name, which is the form the Connections section uses to look
    // objects up.
    reader.RecordObjectName(record.fullName.Text(), character);
}

void FbxV5ReadCharacter(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    if (!record.scene) return;
    FbxCharacter* character = CreateSceneCharacter(*record.scene, record.name.Text());
    if (!character) return;
    int32_t inputType = 0;
    int32_t inputIndex = -1;
    // The input values are not used after this call. Connecting inputs by index is left to
    // ReadLegacyCharacterSectionsV5, which knows all characters of the file.
    ReadLegacyCharacterV5(CharacterContextV5(reader), *character, inputType, inputIndex);
    reader.RecordObjectName(record.fullName.Text(), character);
}

void FbxV5ReadCharacterSections(FbxFileReaderV5& reader, FbxScene& scene) {
    FbxFieldFile* file = reader.GetFieldFile();
    if (!file) return;
    // The sections are counted and opened from the start of the block, wherever earlier reads
    // stopped. The rewind after the call gives the next reader the same starting point.
    file->RewindReadBlock();
    ReadLegacyCharacterSectionsV5(CharacterContextV5(reader), scene);
    file->RewindReadBlock();
}

}  // namespace vuvuvu
