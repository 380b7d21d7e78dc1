#include "vuvuvu/fileio/legacy/FbxLegacyCharacterSections.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "vuvuvu/base/FbxCharString.h"
#include "vuvuvu/base/FbxDynArray.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/FbxFileReaderV5.h"
#include "vuvuvu/fileio/legacy/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/FbxLegacyObjects.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/FbxControlSet.h"
#include "vuvuvu/rigging/FbxControlSetPlug.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

using Group = FbxCharacterNodeGroup;

// Blocks that hold one link each, and blocks that hold a group's links, in the order
// the readers look them up.
struct CharacterSingleBlock {
    const char* name;
    FbxCharacterLinkId id;
};
constexpr CharacterSingleBlock kCharacterSingleBlocks[] = {
    {"REFERENCE", kFbxCharacterReferenceLink},
    {"LEFT_FLOOR", 68},
    {"RIGHT_FLOOR", 69},
    {"LEFT_HANDFLOOR", 96},
    {"RIGHT_HANDFLOOR", 97},
};
struct CharacterGroupBlock {
    const char* name;
    Group group;
};
constexpr CharacterGroupBlock kCharacterGroupBlocks[] = {
    {"BASE", Group::eBase},           {"AUXILIARY", Group::eAuxiliary}, {"SPINE", Group::eSpine},
    {"NECK", Group::eNeck},           {"ROLL", Group::eRoll},           {"SPECIAL", Group::eSpecial},
    {"LEFTHAND", Group::eLeftHand},   {"RIGHTHAND", Group::eRightHand}, {"LEFTFOOT", Group::eLeftFoot},
    {"RIGHTFOOT", Group::eRightFoot}, {"PROPS", Group::eProps},
};

enum class CharacterFormat { eV6, eV5 };

// The text after the first "::", or all of it.
const char* WithoutClassPrefix(const char* name) {
    if (!name) return "";
    const char* colons = std::strstr(name, "::");
    return colons ? colons + 2 : name;
}

// A file's double as an integer: NaN reads 0, values past the range its nearest end.
int32_t TruncatedInt(double value) {
    if (std::isnan(value)) return 0;
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

FbxVec4 ReadCharacterVector(FbxFieldFile& file, const char* prefix, double fallback) {
    static constexpr const char* kAxes[] = {"X", "Y", "Z"};
    double values[3];
    for (int32_t axis = 0; axis < 3; ++axis) {
        FbxCharString name(prefix);
        name.AppendText(kAxes[axis]);
        values[axis] = file.ReadDoubleField(name.Text(), fallback);
    }
    return FbxVec4(values[0], values[1], values[2], 1.0);
}

// The "ROTATIONSPACE" block of a link into its record.
void ReadCharacterLinkLimits(FbxFieldFile& file, FbxCharacterLink& link) {
    if (!file.OpenReadField("ROTATIONSPACE")) {
        link.hasRotationSpace = false;
        return;
    }
    link.hasRotationSpace = true;
    if (file.EnterReadBlock()) {
        double vector[3];
        if (file.OpenReadField("PRE")) {
            file.ReadDoubles(vector, 3);
            link.preRotation = FbxVec4(vector[0], vector[1], vector[2], 1.0);
            file.CloseReadField();
        }
        if (file.OpenReadField("POST")) {
            file.ReadDoubles(vector, 3);
            link.postRotation = FbxVec4(vector[0], vector[1], vector[2], 1.0);
            file.CloseReadField();
        }
        link.axisLength = file.ReadDoubleField("AXISLEN", 0.0);
        link.rotationOrder = file.ReadIntField("ORDER", 0);
        FbxTransformLimits& limits = link.rotationLimits;
        limits.SetMinActive(file.ReadIntField("XMINENABLE", 0) != 0, file.ReadIntField("YMINENABLE", 0) != 0,
                            file.ReadIntField("ZMINENABLE", 0) != 0);
        limits.SetMaxActive(file.ReadIntField("XMAXENABLE", 0) != 0, file.ReadIntField("YMAXENABLE", 0) != 0,
                            file.ReadIntField("ZMAXENABLE", 0) != 0);
        // One work vector for both, so a missing "MAX" repeats the "MIN" just read.
        double work[3] = {0.0, 0.0, 0.0};
        if (file.OpenReadField("MIN")) {
            file.ReadDoubles(work, 3);
            file.CloseReadField();
            limits.SetMin(FbxVec4(work[0], work[1], work[2], 0.0));
        }
        if (file.OpenReadField("MAX")) {
            file.ReadDoubles(work, 3);
            file.CloseReadField();
        }
        limits.SetMax(FbxVec4(work[0], work[1], work[2], 0.0));
        file.LeaveReadBlock();
    }
    file.CloseReadField();
}

void StoreCharacterOffset(const FbxPropertyRef& property, const FbxVec4& value) {
    if (property.IsValid()) property.SetValueTyped(&value, FbxValueType::Vector4, false);
}

// The offsets and name of a link block, and with the early layout its "MODEL".
void ReadCharacterLinkFields(const FbxLegacyCharacterContext& context, FbxCharacterLink& link) {
    FbxFieldFile& file = context.file;
    if (context.earlyLayout && file.OpenReadField("MODEL")) {
        link.node = context.FindNode(WithoutClassPrefix(file.ReadStringValue()));
        file.CloseReadField();
    }
    const FbxCharString name(file.ReadStringField("NAME", ""));
    if (!name.IsEmpty()) {
        link.templateName = name;
        if (link.nameProperty.IsValid()) link.nameProperty.SetValueTyped(&name, FbxValueType::String, false);
    }
    link.translationOffset = ReadCharacterVector(file, "TOFFSET", 0.0);
    link.rotationOffset = ReadCharacterVector(file, "ROFFSET", 0.0);
    link.scaleOffset = ReadCharacterVector(file, "SOFFSET", 1.0);
    link.parentRotationOffset = ReadCharacterVector(file, "PARENTROFFSET", 0.0);
    StoreCharacterOffset(link.translationOffsetProperty, link.translationOffset);
    StoreCharacterOffset(link.rotationOffsetProperty, link.rotationOffset);
    StoreCharacterOffset(link.scaleOffsetProperty, link.scaleOffset);
    StoreCharacterOffset(link.parentRotationOffsetProperty, link.parentRotationOffset);
    ReadCharacterLinkLimits(file, link);
}

// FBX 6 changes the link in place; FBX 5 fills a fresh record and assigns it, which
// connects the link's node.
void ReadCharacterLinkProperties(const FbxLegacyCharacterContext& context, CharacterFormat format,
                                 FbxCharacter& character, FbxCharacterLinkId id) {
    if (format == CharacterFormat::eV6) {
        if (FbxCharacterLink* link = character.LinkRecordAt(id)) ReadCharacterLinkFields(context, *link);
        return;
    }
    if (!character.LinkRecordAt(id)) return;
    FbxCharacterLink link;
    ReadCharacterLinkFields(context, link);
    character.AssignLink(id, link, true);
}

void ReadControlSetLinkProperties(const FbxLegacyCharacterContext& context,
                                  FbxCharacterControlSet& controlSet, FbxCharacterLinkId id) {
    FbxFieldFile& file = context.file;
    FbxNamedObjectRef link;
    if (file.OpenReadField("MODEL")) {
        link.node = context.FindNode(WithoutClassPrefix(file.ReadStringValue()));
        file.CloseReadField();
    }
    link.templateName = file.ReadStringField("NAME", "");
    if (link.node || !link.templateName.IsEmpty()) controlSet.AssignFkLink(id, link);
}

// The "LINK" fields of a group block: by node name when the first one names a part,
// else by position in the group.
template <typename ReadLink>
void ReadCharacterGroupLinks(FbxFieldFile& file, Group group, ReadLink readLink) {
    FbxCharString first;
    if (file.OpenReadField("LINK")) {
        first = WithoutClassPrefix(file.ReadStringValue());
        file.CloseReadField();
        file.RewindReadBlock();
    }
    const int32_t count = file.CountFields("LINK");
    for (int32_t i = 0; i < count; ++i) {
        if (!file.OpenReadFieldAt("LINK", i)) break;
        FbxCharacterLinkId id = -1;
        if (!first.IsEmpty()) {
            const FbxCharString name(WithoutClassPrefix(file.ReadStringValue()));
            Group found = group;
            int32_t index = -1;
            if (FbxCharacter::FindNodeByName(name.Text(), true, found, index))
                id = FbxCharacter::GroupNodeId(found, index);
        } else if (i < FbxCharacter::GroupNodeCount(group)) {
            id = FbxCharacter::GroupNodeId(group, i);
        }
        if (id >= 0 && file.EnterReadBlock()) {
            readLink(id);
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
}

// Runs `read` inside the named block when it is there and can be entered.
template <typename Read>
void InCharacterBlock(FbxFieldFile& file, const char* name, Read read) {
    if (!file.OpenReadField(name)) return;
    if (file.EnterReadBlock()) {
        read();
        file.LeaveReadBlock();
    }
    file.CloseReadField();
}

void ReadCharacterLinkBlocks(const FbxLegacyCharacterContext& context, CharacterFormat format,
                             FbxCharacter& character) {
    FbxFieldFile& file = context.file;
    const auto readLink = [&](FbxCharacterLinkId id) {
        ReadCharacterLinkProperties(context, format, character, id);
    };
    for (const CharacterSingleBlock& block : kCharacterSingleBlocks)
        InCharacterBlock(file, block.name, [&] { readLink(block.id); });
    for (const CharacterGroupBlock& block : kCharacterGroupBlocks)
        InCharacterBlock(file, block.name, [&] { ReadCharacterGroupLinks(file, block.group, readLink); });
}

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
        if (property.IsValid()) property.SetValueTyped(&on, FbxValueType::Bool, false);
    }
}

// ---------------------------------------------------------------- control set

void ReadControlSetEffector(const FbxLegacyCharacterContext& context, FbxCharacterControlSet& controlSet) {
    FbxFieldFile& file = context.file;
    const int32_t id = FbxCharacterControlSet::EffectorIdOfName(file.ReadStringField("NAME", "Unknown"));
    if (id < 0) return;
    FbxNode* node = context.FindNode(WithoutClassPrefix(file.ReadStringField("MODEL", "")));
    if (!node) return;
    FbxCharacterEffector effector;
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
    if (id >= 0 && node) controlSet.AssignAuxEffector(id, node, 1);
}

template <typename ReadEffector>
void ReadControlSetEffectorBlock(FbxFieldFile& file, const char* name, ReadEffector readEffector) {
    InCharacterBlock(file, name, [&] {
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
    InCharacterBlock(file, "REFERENCE", [&] { readLink(kFbxCharacterReferenceLink); });
    for (const CharacterGroupBlock& block : kCharacterGroupBlocks) {
        if (block.group == Group::eProps) continue;
        InCharacterBlock(file, block.name, [&] { ReadCharacterGroupLinks(file, block.group, readLink); });
    }
    ReadControlSetEffectorBlock(file, "EFFECTOR", [&] { ReadControlSetEffector(context, controlSet); });
    ReadControlSetEffectorBlock(file, "EFFECTOR_AUX1",
                                [&] { ReadControlSetAuxEffector(context, controlSet); });
}

// ---------------------------------------------------------------- filter set

void StoreFilterValue(const FbxPropertyRef& property, double value, int32_t component) {
    switch (property.GetValueType()) {
        case FbxValueType::Integer:
        case FbxValueType::Enum: {
            const int32_t number = TruncatedInt(value);
            property.SetValueTyped(&number, property.GetValueType(), false);
            break;
        }
        case FbxValueType::Bool: {
            const bool on = value > 0.0;
            property.SetValueTyped(&on, FbxValueType::Bool, false);
            break;
        }
        case FbxValueType::Number:
            property.SetValueTyped(&value, FbxValueType::Number, false);
            break;
        case FbxValueType::Vector: {
            double vector[3] = {0.0, 0.0, 0.0};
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
        const bool on = mode == 1;
        property.SetValueTyped(&on, FbxValueType::Bool, false);
    } else if (property.GetValueType() == FbxValueType::Enum) {
        property.SetValueTyped(&mode, FbxValueType::Enum, false);
    }
}

void ReadFilterParameter(FbxFieldFile& file, FbxCharacter& character) {
    const FbxCharString name(file.ReadStringField("NAME", "PARAM"));
    const int32_t mode = file.ReadIntField("MODE", 0);
    double value = file.ReadDoubleField("VALUE", 0.0);
    value = file.ReadDoubleField("VALUE0", value);
    const double minimum = file.ReadDoubleField("MIN", 0.0);
    const double maximum = file.ReadDoubleField("MAX", 0.0);

    const char* valueName = nullptr;
    const char* modeName = nullptr;
    int32_t unitKind = 0;
    int32_t component = 0;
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
    FbxLegacyCharacterContext context(*reader.GetFieldFile());
    context.earlyLayout = context.file.IsEarlyLayout();
    context.findNode = [&reader](const char* name) { return reader.FindNodeByName(name); };
    context.readProperties = [&reader](FbxObject& object) { return reader.ReadObjectProperties(object); };
    return context;
}

// The character the scene made for a name, or null.
FbxCharacter* CreateSceneCharacter(FbxScene& scene, const char* name) {
    const int32_t index = scene.CreateCharacter(name);
    return index < 0 ? nullptr : static_cast<FbxCharacter*>(scene.GetCharacter(index));
}

}  // namespace

void ReadLegacyCharacterV6(const FbxLegacyCharacterContext& context, FbxCharacter& character) {
    if (context.readProperties) context.readProperties(character);
    ReadCharacterSwitches(context.file, character);
    ReadCharacterLinkBlocks(context, CharacterFormat::eV6, character);
}

void ReadLegacyCharacterV5(const FbxLegacyCharacterContext& context, FbxCharacter& character,
                           int32_t& inputType, int32_t& inputIndex) {
    FbxFieldFile& file = context.file;
    if (!context.earlyLayout && context.readProperties) context.readProperties(character);
    ReadCharacterSwitches(file, character);
    inputType = int32_t(character.InputKind());
    inputIndex = -1;
    if (context.earlyLayout) {
        inputType = file.ReadIntField("INPUTOUTPUTTYPE", inputType);
        if (inputType == 0) {
            inputIndex = file.ReadIntField("ACTORINDEX", -1);
        } else if (inputType == 1) {
            inputIndex = file.ReadIntField("CHARACTERINDEX", -1);
        }
    }
    ReadCharacterLinkBlocks(context, CharacterFormat::eV5, character);
    if (!context.earlyLayout) return;
    const auto readLink = [&](FbxCharacterLinkId id) {
        ReadCharacterLinkProperties(context, CharacterFormat::eV5, character, id);
    };
    InCharacterBlock(file, "GAMEMODEPARENT",
                     [&] { ReadCharacterGroupLinks(file, Group::eGameModeParent, readLink); });
    InCharacterBlock(file, "FILTERSET", [&] { ReadFilterSet(file, character); });
    FbxCharacterControlSet* controlSet = character.GetControlSet();
    if (!controlSet) return;
    const char* controlSetBlock = file.CountFields("CONTROLSET") > 0 ? "CONTROLSET" : "MB_CONTROLSET";
    InCharacterBlock(file, controlSetBlock, [&] { ReadControlSet(context, *controlSet); });
}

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
            file.RewindReadBlock();
        } else {
            name = "Character";
            if (unnamed > 0) name.AppendInt(unnamed);
            ++unnamed;
        }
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
        if (controlSet && controlSet->ControlSetType() != FbxControlSetType::eNode) {
            FbxCharString plugName(input.character->GetName());
            plugName.AppendText("_Ctrl");
            const int32_t plugIndex = scene.CreateControlSetPlug(plugName.Text());
            if (plugIndex >= 0) {
                controlSet->ToPlug(*static_cast<FbxControlSetPlug*>(scene.GetControlSetPlug(plugIndex)));
                input.index = plugIndex;
            }
        }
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
    context.readProperties = [&reader](FbxObject& object) {
        return reader.ReadObjectProperties(object, FbxAttributeEntries::eAccept);
    };
    ReadLegacyCharacterV6(context, *character);
    reader.RecordObjectName(record.fullName.Text(), character);
}

void FbxV5ReadCharacter(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    if (!record.scene) return;
    FbxCharacter* character = CreateSceneCharacter(*record.scene, record.name.Text());
    if (!character) return;
    int32_t inputType = 0;
    int32_t inputIndex = -1;
    ReadLegacyCharacterV5(CharacterContextV5(reader), *character, inputType, inputIndex);
    reader.RecordObjectName(record.fullName.Text(), character);
}

void FbxV5ReadCharacterSections(FbxFileReaderV5& reader, FbxScene& scene) {
    FbxFieldFile* file = reader.GetFieldFile();
    if (!file) return;
    file->RewindReadBlock();
    ReadLegacyCharacterSectionsV5(CharacterContextV5(reader), scene);
    file->RewindReadBlock();
}

}  // namespace vuvuvu
