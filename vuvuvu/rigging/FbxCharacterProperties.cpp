// The character's settings: the 320 properties in their creation order with
// types, defaults, flags and enumeration items, and the table that maps the
// parameter names of FBX 5 "PARAM" blocks to them.

#include <cstring>

#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {
namespace {

// Pairs a list of names with its length, because an array loses its size once it is passed as a
// plain pointer and the lists here differ in length (two to four names). It owns nothing: the
// arrays are constexpr at namespace scope and live as long as the program. An item has no stored
// number of its own; its value is its position in the list.
struct CharacterEnumItems {
    // Borrowed pointer to the first name. There is no null entry at the end of the list, so a
    // reader has to stop at count.
    const char* const* items;
    // Filled from the array bound by CharacterItems, so it follows by itself when a name is added
    // to a list or removed from one.
    int32_t count;
};

// Takes the array by reference so that the compiler deduces N; a pointer parameter would lose the
// length. For kCharacterFootContactTypeNames N is 4 and the result is {first name, 4}. Being
// constexpr, it lets the item lists below be built at compile time and used in the constant
// settings table.
template <size_t N>
constexpr CharacterEnumItems CharacterItems(const char* const (&items)[N]) {
    return {items, int32_t(N)};
}

// In this and the following lists the order is part of the data: a setting holds the index, so
// here 0 is "Biped" and 1 is "Quadruped". Reordering names, or inserting one before the end,
// changes the meaning of the default indexes written in kCharacterSettingRows without any compile
// error. New names belong at the end.
constexpr const char* kCharacterPostureNames[] = {"Biped", "Quadruped"};
// Here "Auto" is index 1. The rows that use this list start at 1, except
// "AnkleStabilizationDampingMode", which starts at 0 and so is "Off".
constexpr const char* kCharacterOffAutoUserNames[] = {"Off", "Auto", "User"};
// The same choice without "Off", which moves the numbers down by one: "Auto" is 0 and "User" is 1.
// A row moved between this list and the one above needs its default changed too, since index 1
// would turn from "Auto" into "User" or back.
constexpr const char* kCharacterAutoUserNames[] = {"Auto", "User"};
// Used by "RollExtractionMode" alone, whose default 0 is "Relative".
constexpr const char* kCharacterRollExtractionNames[] = {"Relative", "Absolute"};
// Shared by "FootFloorPivot" and "HandFloorPivot", so the hand setting offers the foot names
// "Ankle" and "Toes" as well. Both start at 0, "Auto".
constexpr const char* kCharacterFloorPivotNames[] = {"Auto", "Ankle", "Toes"};
// Parallel to the hand list below: indexes 0 and 3 carry the same names in both, and 1 and 2 name
// the matching joints of foot and hand.
constexpr const char* kCharacterFootContactTypeNames[] = {"Normal", "Ankle", "ToeBase", "Hoof"};
constexpr const char* kCharacterHandContactTypeNames[] = {"Normal", "Wrist", "FingerBase", "Hoof"};
// Shared by the foot and the hand finger contact modes. Both start at index 1, "Spread", and not
// at the first item.
constexpr const char* kCharacterFingerContactModeNames[] = {"Sticky", "Spread", "Sticky & Spread"};
constexpr const char* kCharacterHipsTranslationNames[] = {"World Rigid", "Body Rigid"};
// "ContactBehaviour" starts at 0, "Never Sync".
constexpr const char* kCharacterContactBehaviourNames[] = {"Never Sync", "Sync On Key", "Always Sync"};

// These named constants are needed because SettingEnum stores the address of the list it is given.
// Writing CharacterItems(...) directly inside a table row would make a temporary, and a constexpr
// table cannot hold a pointer to a temporary.
constexpr CharacterEnumItems kCharacterPostureItems = CharacterItems(kCharacterPostureNames);
// One list serves ten mode settings, from "ScaleCompensationMode" to
// "AnkleStabilizationRecoveryTimeMode". A name added to it appears in all of them; a setting that
// needs other choices needs a list of its own.
constexpr CharacterEnumItems kCharacterOffAutoUserItems = CharacterItems(kCharacterOffAutoUserNames);
constexpr CharacterEnumItems kCharacterAutoUserItems = CharacterItems(kCharacterAutoUserNames);
constexpr CharacterEnumItems kCharacterRollExtractionItems = CharacterItems(kCharacterRollExtractionNames);
constexpr CharacterEnumItems kCharacterFloorPivotItems = CharacterItems(kCharacterFloorPivotNames);
constexpr CharacterEnumItems kCharacterFootContactTypeItems = CharacterItems(kCharacterFootContactTypeNames);
constexpr CharacterEnumItems kCharacterHandContactTypeItems = CharacterItems(kCharacterHandContactTypeNames);
// Used by two rows, "FootFingerContactMode" and "HandFingerContactMode", so a change to the list
// reaches both.
constexpr CharacterEnumItems kCharacterFingerContactModeItems =
    CharacterItems(kCharacterFingerContactModeNames);
constexpr CharacterEnumItems kCharacterHipsTranslationItems = CharacterItems(kCharacterHipsTranslationNames);
constexpr CharacterEnumItems kCharacterContactBehaviourItems =
    CharacterItems(kCharacterContactBehaviourNames);

// Short local names for the property flag bits, to keep the table rows readable. The values are
// taken from the eFbxProperty constants and so follow them. The enum is unscoped on purpose of
// use: its members convert to the uint32_t parameter of the Setting functions without a cast, and
// so does an OR of several.
enum CharacterSettingFlags : uint32_t {
    // In the table only number and vector rows carry this bit. Numbers without it are fixed
    // measures such as "FootBackToAnkle", the finger and toe tips, and "HikVersion". Integer, enum
    // and object rows cannot get it, since their Setting functions take no flags and store 0.
    eSettingAnimatable = eFbxPropertyAnimatable,
    // Carried by "SyncMode" alone.
    eSettingHidden = eFbxPropertyHidden,
    // Carried by "LockXForm" and "LockPick" alone.
    eSettingNotSaved = eFbxPropertyNotSavable,
};

// One flat shape for all six kinds of setting, so that they can stand in a single constant array
// in creation order. The Setting functions below build the rows and keep type, value and items
// consistent; DeclareCharacterSetting reads them back. A row owns nothing: its name is a string
// literal and its list is one of the constants above.
struct CharacterSettingRow {
    // Decides how DeclareCharacterSetting reads the value field. A new kind needs a case in that
    // switch, or its rows end in an empty property reference.
    enum Type : uint8_t { eObject, eInteger, eBool, eNumber, eEnum, eVector };
    // The name under which the property is declared. The legacy table further down refers to
    // settings by the same text, and no compile-time check ties the two together, so a renamed
    // setting has to be renamed in both.
    const char* name;
    Type type;
    // One double serves every kind without loss: a double represents each 32-bit integer exactly,
    // and a bool is kept as 1.0 or 0.0. Object rows hold 0.0 here, which is not read.
    double value;  // an enum's item index, a vector's every component
    // Passed on unchanged when the property is declared; 0 means that no flag is set.
    uint32_t flags;
    // Null in all but enum rows. The enum case dereferences it without a test, so an eEnum row has
    // to be built with SettingEnum, whose reference parameter makes a list compulsory.
    const CharacterEnumItems* items;
};

// An object setting has no default to state, so the value is only a filler: the eObject case hands
// a null default to the declaration. The five rows at the top of the table are of this kind.
constexpr CharacterSettingRow SettingObject(const char* name) {
    return {name, CharacterSettingRow::eObject, 0.0, 0, nullptr};
}
// The cast to double is required, because brace initialization rejects an implicit int32_t to
// double conversion of a parameter. Used for "PullIterationCount": 10 is stored as 10.0 and read
// back as 10.
constexpr CharacterSettingRow SettingInteger(const char* name, int32_t value) {
    return {name, CharacterSettingRow::eInteger, double(value), 0, nullptr};
}
// Flags default to 0 because few switches need any; only the hidden "SyncMode" and the two unsaved
// lock settings pass them.
constexpr CharacterSettingRow SettingBool(const char* name, bool value, uint32_t flags = 0) {
    return {name, CharacterSettingRow::eBool, value ? 1.0 : 0.0, flags, nullptr};
}
// The value is stored as given, with no unit recorded and no range applied. For example,
// "MassCenterCompensation" becomes 80.0 with the animatable bit, while "FootBackToAnkle" becomes
// 4.5 with flags 0.
constexpr CharacterSettingRow SettingNumber(const char* name, double value, uint32_t flags = 0) {
    return {name, CharacterSettingRow::eNumber, value, flags, nullptr};
}
// Keeps the address of items, so the argument has to be one of the named constants above. The item
// has to be an index into that list, from 0 to its count minus 1. For example, item 1 with
// kCharacterFingerContactModeItems is stored as 1.0 and stands for "Spread".
constexpr CharacterSettingRow SettingEnum(const char* name, const CharacterEnumItems& items, int32_t item) {
    return {name, CharacterSettingRow::eEnum, double(item), 0, &items};
}
// There is no value parameter: a vector setting starts at zero in all three components. Flags have
// no default here, so each vector row states its own; both rows in the table are animatable.
constexpr CharacterSettingRow SettingVector(const char* name, uint32_t flags) {
    return {name, CharacterSettingRow::eVector, 0.0, flags, nullptr};
}

// The position of a row is its identity: DeclareSettings stores the property made from row i in
// mSettings[i]. Counting from 0, "Posture" is row 6. Inserting, removing or moving a row shifts
// the slots after it, so code that reaches a setting by index has to change with it. A setting
// with "Mode" added to its name is the companion of the value before it; for compensations and
// dampings it is an enum, for the rolls a bool. The table is a compile-time constant, so it is
// ready before any code runs.
constexpr CharacterSettingRow kCharacterSettingRows[] = {
    SettingObject("SourceObject"),
    SettingObject("DestinationObject"),
    SettingObject("Actor"),
    SettingObject("Character"),
    SettingObject("ControlSet"),
    SettingInteger("PullIterationCount", 10),
    SettingEnum("Posture", kCharacterPostureItems, 0),
    SettingBool("ForceActorSpace", false),
    SettingNumber("ScaleCompensation", 100.0, eSettingAnimatable),
    SettingEnum("ScaleCompensationMode", kCharacterOffAutoUserItems, 1),
    SettingNumber("HipsHeightCompensation", 0.0, eSettingAnimatable),
    SettingEnum("HipsHeightCompensationMode", kCharacterOffAutoUserItems, 1),
    SettingNumber("AnkleHeightCompensation", 0.0, eSettingAnimatable),
    SettingEnum("AnkleHeightCompensationMode", kCharacterOffAutoUserItems, 1),
    SettingNumber("AnkleProximityCompensation", 0.0, eSettingAnimatable),
    SettingEnum("AnkleProximityCompensationMode", kCharacterOffAutoUserItems, 1),
    SettingNumber("MassCenterCompensation", 80.0, eSettingAnimatable),
    SettingBool("ApplyLimits", false),
    SettingNumber("ChestReduction", 0.0, eSettingAnimatable),
    SettingNumber("CollarReduction", 0.0, eSettingAnimatable),
    SettingNumber("NeckReduction", 0.0, eSettingAnimatable),
    SettingNumber("HeadReduction", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorLeftAnkle", 100.0, eSettingAnimatable),
    SettingNumber("ReachActorRightAnkle", 100.0, eSettingAnimatable),
    SettingNumber("ReachActorLeftKnee", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorRightKnee", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorChest", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorHead", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorLeftWrist", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorRightWrist", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorLeftElbow", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorRightElbow", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorLeftFingerBase", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorRightFingerBase", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorLeftToesBase", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorRightToesBase", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorLeftFingerBaseRotation", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorRightFingerBaseRotation", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorLeftToesBaseRotation", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorRightToesBaseRotation", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorLeftAnkleRotation", 100.0, eSettingAnimatable),
    SettingNumber("ReachActorRightAnkleRotation", 100.0, eSettingAnimatable),
    SettingNumber("ReachActorHeadRotation", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorLeftWristRotation", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorRightWristRotation", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorChestRotation", 0.0, eSettingAnimatable),
    SettingNumber("ReachActorLowerChestRotation", 0.0, eSettingAnimatable),
    SettingVector("HipsTOffset", eSettingAnimatable),
    SettingVector("ChestTOffset", eSettingAnimatable),
    SettingNumber("LeftUpLegRoll", 0.0, eSettingAnimatable),
    SettingBool("LeftUpLegRollMode", true),
    SettingNumber("LeftLegRoll", 60.0, eSettingAnimatable),
    SettingBool("LeftLegRollMode", true),
    SettingNumber("RightUpLegRoll", 0.0, eSettingAnimatable),
    SettingBool("RightUpLegRollMode", true),
    SettingNumber("RightLegRoll", 60.0, eSettingAnimatable),
    SettingBool("RightLegRollMode", true),
    SettingNumber("LeftArmRoll", 0.0, eSettingAnimatable),
    SettingBool("LeftArmRollMode", true),
    SettingNumber("LeftForeArmRoll", 0.0, eSettingAnimatable),
    SettingBool("LeftForeArmRollMode", true),
    SettingNumber("RightArmRoll", 0.0, eSettingAnimatable),
    SettingBool("RightArmRollMode", true),
    SettingNumber("RightForeArmRoll", 0.0, eSettingAnimatable),
    SettingBool("RightForeArmRollMode", true),
    SettingNumber("LeftUpLegRollEx", 40.0, eSettingAnimatable),
    SettingBool("LeftUpLegRollExMode", true),
    SettingNumber("LeftLegRollEx", 80.0, eSettingAnimatable),
    SettingBool("LeftLegRollExMode", true),
    SettingNumber("RightUpLegRollEx", 40.0, eSettingAnimatable),
    SettingBool("RightUpLegRollExMode", true),
    SettingNumber("RightLegRollEx", 80.0, eSettingAnimatable),
    SettingBool("RightLegRollExMode", true),
    SettingNumber("LeftArmRollEx", 40.0, eSettingAnimatable),
    SettingBool("LeftArmRollExMode", true),
    SettingNumber("LeftForeArmRollEx", 40.0, eSettingAnimatable),
    SettingBool("LeftForeArmRollExMode", true),
    SettingNumber("RightArmRollEx", 40.0, eSettingAnimatable),
    SettingBool("RightArmRollExMode", true),
    SettingNumber("RightForeArmRollEx", 40.0, eSettingAnimatable),
    SettingBool("RightForeArmRollExMode", true),
    SettingNumber("LeafLeftUpLegRoll1", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftUpLegRoll1Mode", true),
    SettingNumber("LeafLeftLegRoll1", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftLegRoll1Mode", true),
    SettingNumber("LeafRightUpLegRoll1", 50.0, eSettingAnimatable),
    SettingBool("LeafRightUpLegRoll1Mode", true),
    SettingNumber("LeafRightLegRoll1", 50.0, eSettingAnimatable),
    SettingBool("LeafRightLegRoll1Mode", true),
    SettingNumber("LeafLeftArmRoll1", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftArmRoll1Mode", true),
    SettingNumber("LeafLeftForeArmRoll1", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftForeArmRoll1Mode", true),
    SettingNumber("LeafRightArmRoll1", 50.0, eSettingAnimatable),
    SettingBool("LeafRightArmRoll1Mode", true),
    SettingNumber("LeafRightForeArmRoll1", 50.0, eSettingAnimatable),
    SettingBool("LeafRightForeArmRoll1Mode", true),
    SettingNumber("LeafLeftUpLegRoll2", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftUpLegRoll2Mode", true),
    SettingNumber("LeafLeftLegRoll2", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftLegRoll2Mode", true),
    SettingNumber("LeafRightUpLegRoll2", 50.0, eSettingAnimatable),
    SettingBool("LeafRightUpLegRoll2Mode", true),
    SettingNumber("LeafRightLegRoll2", 50.0, eSettingAnimatable),
    SettingBool("LeafRightLegRoll2Mode", true),
    SettingNumber("LeafLeftArmRoll2", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftArmRoll2Mode", true),
    SettingNumber("LeafLeftForeArmRoll2", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftForeArmRoll2Mode", true),
    SettingNumber("LeafRightArmRoll2", 50.0, eSettingAnimatable),
    SettingBool("LeafRightArmRoll2Mode", true),
    SettingNumber("LeafRightForeArmRoll2", 50.0, eSettingAnimatable),
    SettingBool("LeafRightForeArmRoll2Mode", true),
    SettingNumber("LeafLeftUpLegRoll3", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftUpLegRoll3Mode", true),
    SettingNumber("LeafLeftLegRoll3", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftLegRoll3Mode", true),
    SettingNumber("LeafRightUpLegRoll3", 50.0, eSettingAnimatable),
    SettingBool("LeafRightUpLegRoll3Mode", true),
    SettingNumber("LeafRightLegRoll3", 50.0, eSettingAnimatable),
    SettingBool("LeafRightLegRoll3Mode", true),
    SettingNumber("LeafLeftArmRoll3", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftArmRoll3Mode", true),
    SettingNumber("LeafLeftForeArmRoll3", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftForeArmRoll3Mode", true),
    SettingNumber("LeafRightArmRoll3", 50.0, eSettingAnimatable),
    SettingBool("LeafRightArmRoll3Mode", true),
    SettingNumber("LeafRightForeArmRoll3", 50.0, eSettingAnimatable),
    SettingBool("LeafRightForeArmRoll3Mode", true),
    SettingNumber("LeafLeftUpLegRoll4", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftUpLegRoll4Mode", true),
    SettingNumber("LeafLeftLegRoll4", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftLegRoll4Mode", true),
    SettingNumber("LeafRightUpLegRoll4", 50.0, eSettingAnimatable),
    SettingBool("LeafRightUpLegRoll4Mode", true),
    SettingNumber("LeafRightLegRoll4", 50.0, eSettingAnimatable),
    SettingBool("LeafRightLegRoll4Mode", true),
    SettingNumber("LeafLeftArmRoll4", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftArmRoll4Mode", true),
    SettingNumber("LeafLeftForeArmRoll4", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftForeArmRoll4Mode", true),
    SettingNumber("LeafRightArmRoll4", 50.0, eSettingAnimatable),
    SettingBool("LeafRightArmRoll4Mode", true),
    SettingNumber("LeafRightForeArmRoll4", 50.0, eSettingAnimatable),
    SettingBool("LeafRightForeArmRoll4Mode", true),
    SettingNumber("LeafLeftUpLegRoll5", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftUpLegRoll5Mode", true),
    SettingNumber("LeafLeftLegRoll5", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftLegRoll5Mode", true),
    SettingNumber("LeafRightUpLegRoll5", 50.0, eSettingAnimatable),
    SettingBool("LeafRightUpLegRoll5Mode", true),
    SettingNumber("LeafRightLegRoll5", 50.0, eSettingAnimatable),
    SettingBool("LeafRightLegRoll5Mode", true),
    SettingNumber("LeafLeftArmRoll5", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftArmRoll5Mode", true),
    SettingNumber("LeafLeftForeArmRoll5", 50.0, eSettingAnimatable),
    SettingBool("LeafLeftForeArmRoll5Mode", true),
    SettingNumber("LeafRightArmRoll5", 50.0, eSettingAnimatable),
    SettingBool("LeafRightArmRoll5Mode", true),
    SettingNumber("LeafRightForeArmRoll5", 50.0, eSettingAnimatable),
    SettingBool("LeafRightForeArmRoll5Mode", true),
    SettingNumber("LeftLegFullRollExtraction", 0.0, eSettingAnimatable),
    SettingNumber("RightLegFullRollExtraction", 0.0, eSettingAnimatable),
    SettingNumber("LeftArmFullRollExtraction", 0.0, eSettingAnimatable),
    SettingNumber("RightArmFullRollExtraction", 0.0, eSettingAnimatable),
    SettingEnum("RollExtractionMode", kCharacterRollExtractionItems, 0),
    SettingBool("FootFloorContact", false),
    SettingBool("FootAutomaticToes", false),
    SettingEnum("FootFloorPivot", kCharacterFloorPivotItems, 0),
    SettingNumber("FootBottomToAnkle", 0.0),
    SettingNumber("FootBackToAnkle", 4.5),
    SettingNumber("FootMiddleToAnkle", 13.0),
    SettingNumber("FootFrontToMiddle", 7.0),
    SettingNumber("FootInToAnkle", 5.0),
    SettingNumber("FootOutToAnkle", 5.0),
    SettingNumber("FootContactSize", 100.0),
    SettingNumber("FootContactStiffness", 0.0, eSettingAnimatable),
    SettingNumber("FootFingerContactRollStiffness", 0.0, eSettingAnimatable),
    SettingBool("HandFloorContact", false),
    SettingBool("HandAutomaticFingers", false),
    SettingEnum("HandFloorPivot", kCharacterFloorPivotItems, 0),
    SettingNumber("HandBottomToWrist", 0.0),
    SettingNumber("HandBackToWrist", 4.5),
    SettingNumber("HandMiddleToWrist", 13.0),
    SettingNumber("HandFrontToMiddle", 7.0),
    SettingNumber("HandInToWrist", 5.0),
    SettingNumber("HandOutToWrist", 5.0),
    SettingNumber("HandContactSize", 100.0),
    SettingNumber("HandContactStiffness", 0.0, eSettingAnimatable),
    SettingNumber("HandFingerContactRollStiffness", 0.0, eSettingAnimatable),
    SettingNumber("CtrlPullLeftToeBase", 0.0, eSettingAnimatable),
    SettingNumber("CtrlPullLeftFoot", 0.0, eSettingAnimatable),
    SettingNumber("CtrlPullLeftKnee", 0.0, eSettingAnimatable),
    SettingNumber("CtrlPullRightToeBase", 0.0, eSettingAnimatable),
    SettingNumber("CtrlPullRightFoot", 0.0, eSettingAnimatable),
    SettingNumber("CtrlPullRightKnee", 0.0, eSettingAnimatable),
    SettingNumber("CtrlPullLeftFingerBase", 0.0, eSettingAnimatable),
    SettingNumber("CtrlPullLeftHand", 100.0, eSettingAnimatable),
    SettingNumber("CtrlPullLeftElbow", 0.0, eSettingAnimatable),
    SettingNumber("CtrlPullRightFingerBase", 0.0, eSettingAnimatable),
    SettingNumber("CtrlPullRightHand", 100.0, eSettingAnimatable),
    SettingNumber("CtrlPullRightElbow", 0.0, eSettingAnimatable),
    SettingNumber("CtrlChestPullLeftHand", 0.0, eSettingAnimatable),
    SettingNumber("CtrlChestPullRightHand", 0.0, eSettingAnimatable),
    SettingNumber("CtrlPullHead", 0.0, eSettingAnimatable),
    SettingNumber("CtrlResistHipsPosition", 0.0, eSettingAnimatable),
    SettingNumber("CtrlEnforceGravity", 60.0, eSettingAnimatable),
    SettingNumber("CtrlResistHipsOrientation", 0.0, eSettingAnimatable),
    SettingNumber("CtrlResistChestPosition", 0.0, eSettingAnimatable),
    SettingNumber("CtrlResistChestOrientation", 0.0, eSettingAnimatable),
    SettingNumber("CtrlResistLeftCollar", 50.0, eSettingAnimatable),
    SettingNumber("CtrlResistRightCollar", 50.0, eSettingAnimatable),
    SettingNumber("CtrlResistLeftKnee", 50.0, eSettingAnimatable),
    SettingNumber("CtrlResistMaximumExtensionLeftKnee", 50.0, eSettingAnimatable),
    SettingNumber("CtrlResistCompressionFactorLeftKnee", 50.0, eSettingAnimatable),
    SettingNumber("CtrlResistRightKnee", 50.0, eSettingAnimatable),
    SettingNumber("CtrlResistMaximumExtensionRightKnee", 50.0, eSettingAnimatable),
    SettingNumber("CtrlResistCompressionFactorRightKnee", 50.0, eSettingAnimatable),
    SettingNumber("CtrlResistLeftElbow", 50.0, eSettingAnimatable),
    SettingNumber("CtrlResistMaximumExtensionLeftElbow", 50.0, eSettingAnimatable),
    SettingNumber("CtrlResistCompressionFactorLeftElbow", 50.0, eSettingAnimatable),
    SettingNumber("CtrlResistRightElbow", 50.0, eSettingAnimatable),
    SettingNumber("CtrlResistMaximumExtensionRightElbow", 50.0, eSettingAnimatable),
    SettingNumber("CtrlResistCompressionFactorRightElbow", 50.0, eSettingAnimatable),
    SettingNumber("CtrlSpineStiffness", 0.0, eSettingAnimatable),
    SettingNumber("CtrlNeckStiffness", 0.0, eSettingAnimatable),
    SettingBool("MirrorMode", false),
    SettingNumber("ShoulderCorrection", 0.0, eSettingAnimatable),
    SettingBool("LeftKneeKillPitch", false),
    SettingBool("RightKneeKillPitch", false),
    SettingBool("LeftElbowKillPitch", false),
    SettingBool("RightElbowKillPitch", false),
    SettingEnum("HipsTranslationMode", kCharacterHipsTranslationItems, 0),
    SettingBool("WriteReference", false),
    SettingBool("SyncMode", false, eSettingHidden),
    SettingNumber("Damping", 0.0, eSettingAnimatable),
    SettingNumber("OrientationDamping", 0.0, eSettingAnimatable),
    SettingEnum("OrientationDampingMode", kCharacterOffAutoUserItems, 1),
    SettingNumber("DisplacementDamping", 0.0, eSettingAnimatable),
    SettingEnum("DisplacementDampingMode", kCharacterOffAutoUserItems, 1),
    SettingNumber("DisplacementMemory", 0.0, eSettingAnimatable),
    SettingEnum("DisplacementMemoryMode", kCharacterAutoUserItems, 0),
    SettingNumber("HipsDisplacementDamping", 0.0, eSettingAnimatable),
    SettingEnum("HipsDisplacementDampingMode", kCharacterAutoUserItems, 0),
    SettingNumber("AnkleDisplacementDamping", 0.0, eSettingAnimatable),
    SettingEnum("AnkleDisplacementDampingMode", kCharacterAutoUserItems, 0),
    SettingNumber("WristDisplacementDamping", 0.0, eSettingAnimatable),
    SettingEnum("WristDisplacementDampingMode", kCharacterAutoUserItems, 0),
    SettingNumber("Stabilization", 0.0, eSettingAnimatable),
    SettingNumber("AnkleStabilizationTime", 0.0, eSettingAnimatable),
    SettingEnum("AnkleStabilizationTimeMode", kCharacterAutoUserItems, 0),
    SettingNumber("AnkleStabilizationPerimeter", 0.0, eSettingAnimatable),
    SettingEnum("AnkleStabilizationPerimeterMode", kCharacterAutoUserItems, 0),
    SettingNumber("AnkleStabilizationAngularPerimeter", 0.0, eSettingAnimatable),
    SettingEnum("AnkleStabilizationAngularPerimeterMode", kCharacterOffAutoUserItems, 1),
    SettingNumber("AnkleStabilizationFloorProximity", 0.0, eSettingAnimatable),
    SettingEnum("AnkleStabilizationFloorProximityMode", kCharacterOffAutoUserItems, 1),
    SettingNumber("AnkleStabilizationDamping", 0.0, eSettingAnimatable),
    SettingEnum("AnkleStabilizationDampingMode", kCharacterOffAutoUserItems, 0),
    SettingNumber("AnkleStabilizationRecoveryTime", 0.0, eSettingAnimatable),
    SettingEnum("AnkleStabilizationRecoveryTimeMode", kCharacterOffAutoUserItems, 1),
    SettingNumber("LeftHandThumbTip", 0.5),
    SettingNumber("LeftHandIndexTip", 0.5),
    SettingNumber("LeftHandMiddleTip", 0.5),
    SettingNumber("LeftHandRingTip", 0.5),
    SettingNumber("LeftHandPinkyTip", 0.5),
    SettingNumber("LeftHandExtraFingerTip", 0.5),
    SettingNumber("RightHandThumbTip", 0.5),
    SettingNumber("RightHandIndexTip", 0.5),
    SettingNumber("RightHandMiddleTip", 0.5),
    SettingNumber("RightHandRingTip", 0.5),
    SettingNumber("RightHandPinkyTip", 0.5),
    SettingNumber("RightHandExtraFingerTip", 0.5),
    SettingNumber("LeftFootThumbTip", 0.5),
    SettingNumber("LeftFootIndexTip", 0.5),
    SettingNumber("LeftFootMiddleTip", 0.5),
    SettingNumber("LeftFootRingTip", 0.5),
    SettingNumber("LeftFootPinkyTip", 0.5),
    SettingNumber("LeftFootExtraFingerTip", 0.5),
    SettingNumber("RightFootThumbTip", 0.5),
    SettingNumber("RightFootIndexTip", 0.5),
    SettingNumber("RightFootMiddleTip", 0.5),
    SettingNumber("RightFootRingTip", 0.5),
    SettingNumber("RightFootPinkyTip", 0.5),
    SettingNumber("RightFootExtraFingerTip", 0.5),
    SettingBool("FingerSolving", true),
    SettingBool("FootFingerContact", false),
    SettingEnum("FootContactType", kCharacterFootContactTypeItems, 0),
    SettingEnum("FootFingerContactMode", kCharacterFingerContactModeItems, 1),
    SettingBool("HandFingerContact", false),
    SettingEnum("HandContactType", kCharacterHandContactTypeItems, 0),
    SettingEnum("HandFingerContactMode", kCharacterFingerContactModeItems, 1),
    SettingEnum("ContactBehaviour", kCharacterContactBehaviourItems, 0),
    SettingNumber("HikVersion", 1.0),
    SettingBool("Characterize", true),
    SettingBool("LockXForm", false, eSettingNotSaved),
    SettingBool("LockPick", false, eSettingNotSaved),
    SettingNumber("RealisticShoulder", 0.0, eSettingAnimatable),
    SettingNumber("CollarStiffnessX", 0.0, eSettingAnimatable),
    SettingNumber("CollarStiffnessY", 0.0, eSettingAnimatable),
    SettingNumber("CollarStiffnessZ", 0.0, eSettingAnimatable),
    SettingNumber("ExtraCollarRatio", 50.0, eSettingAnimatable),
    SettingNumber("LeftLegMaxExtensionAngle", 180.0, eSettingAnimatable),
    SettingNumber("RightLegMaxExtensionAngle", 180.0, eSettingAnimatable),
    SettingNumber("LeftArmMaxExtensionAngle", 180.0, eSettingAnimatable),
    SettingNumber("RightArmMaxExtensionAngle", 180.0, eSettingAnimatable),
    SettingNumber("StretchStartArmsAndLegs", 90.0, eSettingAnimatable),
    SettingNumber("StretchStopArmsAndLegs", 110.0, eSettingAnimatable),
    SettingNumber("SnSScaleArmsAndLegs", 0.0, eSettingAnimatable),
    SettingNumber("SnSReachLeftWrist", 0.0, eSettingAnimatable),
    SettingNumber("SnSReachRightWrist", 0.0, eSettingAnimatable),
    SettingNumber("SnSReachLeftAnkle", 0.0, eSettingAnimatable),
    SettingNumber("SnSReachRightAnkle", 0.0, eSettingAnimatable),
    SettingNumber("SnSScaleSpine", 0.0, eSettingAnimatable),
    SettingNumber("SnSScaleSpineChildren", 0.0, eSettingAnimatable),
    SettingNumber("SnSSpineFreedom", 10.0, eSettingAnimatable),
    SettingNumber("SnSReachChestEnd", 0.0, eSettingAnimatable),
    SettingNumber("SnSScaleNeck", 0.0, eSettingAnimatable),
    SettingNumber("SnSNeckFreedom", 10.0, eSettingAnimatable),
    SettingNumber("SnSReachHead", 0.0, eSettingAnimatable),
};
// The loop in DeclareSettings runs to kPropertyCount, not to the size of the table. With fewer
// rows it would read past the end, and with more the surplus settings would never be declared;
// either way the build stops here first. Only the number is checked: two swapped rows or a
// misspelled name still compile.
static_assert(sizeof(kCharacterSettingRows) / sizeof(kCharacterSettingRows[0]) ==
              FbxCharacter::kPropertyCount);

// Legacy name, value property, mode property, component, unit kind. The first
// row of a name wins: the second "ShoulderCorrection" is never found by name.
constexpr FbxCharacterLegacyParameter kCharacterLegacyParameters[] = {
    {"PullIterationCount", "PullIterationCount", nullptr, 0, 6},
    {"Posture", "Posture", nullptr, 0, 5},
    {"ForceActorSpace", nullptr, "ForceActorSpace", 0, 0},
    {"ScaleCompensation", "ScaleCompensation", "ScaleCompensationMode", 0, 6},
    {"HipsHeightCompensation", "HipsHeightCompensation", "HipsHeightCompensationMode", 0, 3},
    {"AnkleHeightCompensation", "AnkleHeightCompensation", "AnkleHeightCompensationMode", 0, 3},
    {"AnkleProximityCompensation", "AnkleProximityCompensation", "AnkleProximityCompensationMode", 0, 3},
    {"MassCenterCompensation", "MassCenterCompensation", nullptr, 0, 1},
    {"ApplyLimits", nullptr, "ApplyLimits", 0, 0},
    {"ChestReduction", "ChestReduction", nullptr, 0, 1},
    {"CollarReduction", "CollarReduction", nullptr, 0, 1},
    {"NeckReduction", "NeckReduction", nullptr, 0, 1},
    {"HeadReduction", "HeadReduction", nullptr, 0, 1},
    {"ParamFootContactStiffness", "FootContactStiffness", nullptr, 0, 1},
    {"ParamHandContactStiffness", "HandContactStiffness", nullptr, 0, 1},
    {"ParamFootFingerContactRollStiffness", "FootFingerContactRollStiffness", nullptr, 0, 1},
    {"ParamHandFingerContactRollStiffness", "HandFingerContactRollStiffness", nullptr, 0, 1},
    {"ReachActorLeftAnkle", "ReachActorLeftAnkle", nullptr, 0, 1},
    {"ReachActorRightAnkle", "ReachActorRightAnkle", nullptr, 0, 1},
    {"ReachActorLeftKnee", "ReachActorLeftKnee", nullptr, 0, 1},
    {"ReachActorRightKnee", "ReachActorRightKnee", nullptr, 0, 1},
    {"ReachActorChest", "ReachActorChest", nullptr, 0, 1},
    {"ReachActorHead", "ReachActorHead", nullptr, 0, 1},
    {"ReachActorLeftWrist", "ReachActorLeftWrist", nullptr, 0, 1},
    {"ReachActorRightWrist", "ReachActorRightWrist", nullptr, 0, 1},
    {"ReachActorLeftElbow", "ReachActorLeftElbow", nullptr, 0, 1},
    {"ReachActorRightElbow", "ReachActorRightElbow", nullptr, 0, 1},
    {"ReachActorRightFingerBase", "ReachActorRightFingerBase", nullptr, 0, 1},
    {"ReachActorLeftFingerBase", "ReachActorLeftFingerBase", nullptr, 0, 1},
    {"ReachActorRightToesBase", "ReachActorRightToesBase", nullptr, 0, 1},
    {"ReachActorLeftToesBase", "ReachActorLeftToesBase", nullptr, 0, 1},
    {"ReachActorRightFingerBaseRotation", "ReachActorRightFingerBaseRotation", nullptr, 0, 1},
    {"ReachActorLeftFingerBaseRotation", "ReachActorLeftFingerBaseRotation", nullptr, 0, 1},
    {"ReachActorRightToesBaseRotation", "ReachActorRightToesBaseRotation", nullptr, 0, 1},
    {"ReachActorLeftToesBaseRotation", "ReachActorLeftToesBaseRotation", nullptr, 0, 1},
    {"ReachActorLeftAnkleRotationRotation", "ReachActorLeftAnkleRotation", nullptr, 0, 1},
    {"ReachActorRightAnkleRotation", "ReachActorRightAnkleRotation", nullptr, 0, 1},
    {"ReachActorHeadRotation", "ReachActorHeadRotation", nullptr, 0, 1},
    {"ReachActorLeftWristRotation", "ReachActorLeftWristRotation", nullptr, 0, 1},
    {"ReachActorRightWristRotation", "ReachActorRightWristRotation", nullptr, 0, 1},
    {"ReachActorChestRotation", "ReachActorChestRotation", nullptr, 0, 1},
    {"ReachActorLowerChestRotation", "ReachActorLowerChestRotation", nullptr, 0, 1},
    {"HipsTOffsetX", "HipsTOffset", nullptr, 0, 3},
    {"HipsTOffsetY", "HipsTOffset", nullptr, 1, 3},
    {"HipsTOffsetZ", "HipsTOffset", nullptr, 2, 3},
    {"ChestTOffsetX", "ChestTOffset", nullptr, 0, 3},
    {"ChestTOffsetY", "ChestTOffset", nullptr, 1, 3},
    {"ChestTOffsetZ", "ChestTOffset", nullptr, 2, 3},
    {"LeftUpLegRollEx", "LeftUpLegRollEx", "LeftUpLegRollExMode", 0, 1},
    {"LeftLegRollEx", "LeftLegRollEx", "LeftLegRollExMode", 0, 1},
    {"RightUpLegRollEx", "RightUpLegRollEx", "RightUpLegRollExMode", 0, 1},
    {"RightLegRollEx", "RightLegRollEx", "RightLegRollExMode", 0, 1},
    {"LeftArmRollEx", "LeftArmRollEx", "LeftArmRollExMode", 0, 1},
    {"LeftForeArmRollEx", "LeftForeArmRollEx", "LeftForeArmRollExMode", 0, 1},
    {"RightArmRollEx", "RightArmRollEx", "RightArmRollExMode", 0, 1},
    {"RightForeArmRollEx", "RightForeArmRollEx", "RightForeArmRollExMode", 0, 1},
    {"LeftUpLegRoll", "LeftUpLegRoll", "LeftUpLegRollMode", 0, 1},
    {"LeftLegRoll", "LeftLegRoll", "LeftLegRollMode", 0, 1},
    {"RightUpLegRoll", "RightUpLegRoll", "RightUpLegRollMode", 0, 1},
    {"RightLegRoll", "RightLegRoll", "RightLegRollMode", 0, 1},
    {"LeftArmRoll", "LeftArmRoll", "LeftArmRollMode", 0, 1},
    {"LeftForeArmRoll", "LeftForeArmRoll", "LeftForeArmRollMode", 0, 1},
    {"RightArmRoll", "RightArmRoll", "RightArmRollMode", 0, 1},
    {"RightForeArmRoll", "RightForeArmRoll", "RightForeArmRollMode", 0, 1},
    {"FloorContact", "FootFloorContact", "FootFloorContact", 0, 0},
    {"AutomaticToes", nullptr, "FootAutomaticToes", 0, 0},
    {"RollExtractionMode", "RollExtractionMode", nullptr, 0, 5},
    {"FloorPivot", "FootFloorPivot", nullptr, 0, 5},
    {"FootBottomToAnkle", "FootBottomToAnkle", nullptr, 0, 3},
    {"FootBackToAnkle", "FootBackToAnkle", nullptr, 0, 3},
    {"FootMiddleToAnkle", "FootMiddleToAnkle", nullptr, 0, 3},
    {"FootFrontToMiddle", "FootFrontToMiddle", nullptr, 0, 3},
    {"FootInToAnkle", "FootInToAnkle", nullptr, 0, 3},
    {"FootOutToAnkle", "FootOutToAnkle", nullptr, 0, 3},
    {"ContactSize", "FootContactSize", nullptr, 0, 3},
    {"HandFloorContact", "HandFloorContact", "HandFloorContact", 0, 0},
    {"AutomaticFingers", nullptr, "HandAutomaticFingers", 0, 0},
    {"HandFloorPivot", "HandFloorPivot", nullptr, 0, 5},
    {"HandBottomToWrist", "HandBottomToWrist", nullptr, 0, 3},
    {"HandBackToWrist", "HandBackToWrist", nullptr, 0, 3},
    {"HandMiddleToWrist", "HandMiddleToWrist", nullptr, 0, 3},
    {"HandFrontToMiddle", "HandFrontToMiddle", nullptr, 0, 3},
    {"HandInToWrist", "HandInToWrist", nullptr, 0, 3},
    {"HandOutToWrist", "HandOutToWrist", nullptr, 0, 3},
    {"HandContactSize", "HandContactSize", nullptr, 0, 3},
    {"LeftHandThumbTip", "LeftHandThumbTip", nullptr, 0, 3},
    {"LeftHandIndexTip", "LeftHandIndexTip", nullptr, 0, 3},
    {"LeftHandMiddleTip", "LeftHandMiddleTip", nullptr, 0, 3},
    {"LeftHandRingTip", "LeftHandRingTip", nullptr, 0, 3},
    {"LeftHandPinkyTip", "LeftHandPinkyTip", nullptr, 0, 3},
    {"LeftHandExtraFingerTip", "LeftHandExtraFingerTip", nullptr, 0, 3},
    {"RightHandThumbTip", "RightHandThumbTip", nullptr, 0, 3},
    {"RightHandIndexTip", "RightHandIndexTip", nullptr, 0, 3},
    {"RightHandMiddleTip", "RightHandMiddleTip", nullptr, 0, 3},
    {"RightHandRingTip", "RightHandRingTip", nullptr, 0, 3},
    {"RightHandPinkyTip", "RightHandPinkyTip", nullptr, 0, 3},
    {"RightHandExtraFingerTip", "RightHandExtraFingerTip", nullptr, 0, 3},
    {"LeftFootThumbTip", "LeftFootThumbTip", nullptr, 0, 3},
    {"LeftFootIndexTip", "LeftFootIndexTip", nullptr, 0, 3},
    {"LeftFootMiddleTip", "LeftFootMiddleTip", nullptr, 0, 3},
    {"LeftFootRingTip", "LeftFootRingTip", nullptr, 0, 3},
    {"LeftFootPinkyTip", "LeftFootPinkyTip", nullptr, 0, 3},
    {"LeftFootExtraFingerTip", "LeftFootExtraFingerTip", nullptr, 0, 3},
    {"RightFootThumbTip", "RightFootThumbTip", nullptr, 0, 3},
    {"RightFootIndexTip", "RightFootIndexTip", nullptr, 0, 3},
    {"RightFootMiddleTip", "RightFootMiddleTip", nullptr, 0, 3},
    {"RightFootRingTip", "RightFootRingTip", nullptr, 0, 3},
    {"RightFootPinkyTip", "RightFootPinkyTip", nullptr, 0, 3},
    {"RightFootExtraFingerTip", "RightFootExtraFingerTip", nullptr, 0, 3},
    {"FingerSolving", nullptr, "FingerSolving", 0, 0},
    {"FootFingerContact", "FootFingerContact", "FootFingerContact", 0, 0},
    {"FootContactType", "FootContactType", nullptr, 0, 5},
    {"FootFingerContactMode", "FootFingerContactMode", nullptr, 0, 5},
    {"HandFingerContact", "HandFingerContact", "HandFingerContact", 0, 0},
    {"HandContactType", "HandContactType", nullptr, 0, 5},
    {"HandFingerContactMode", "HandFingerContactMode", nullptr, 0, 5},
    {"CtrlPullLeftToeBase", "CtrlPullLeftToeBase", nullptr, 0, 1},
    {"CtrlPullLeftFoot", "CtrlPullLeftFoot", nullptr, 0, 1},
    {"CtrlPullLeftKnee", "CtrlPullLeftKnee", nullptr, 0, 1},
    {"CtrlPullRightToeBase", "CtrlPullRightToeBase", nullptr, 0, 1},
    {"CtrlPullRightFoot", "CtrlPullRightFoot", nullptr, 0, 1},
    {"CtrlPullRightKnee", "CtrlPullRightKnee", nullptr, 0, 1},
    {"CtrlPullLeftFingerBase", "CtrlPullLeftFingerBase", nullptr, 0, 1},
    {"CtrlPullLeftHand", "CtrlPullLeftHand", nullptr, 0, 1},
    {"CtrlPullLeftElbow", "CtrlPullLeftElbow", nullptr, 0, 1},
    {"CtrlPullRightFingerBase", "CtrlPullRightFingerBase", nullptr, 0, 1},
    {"CtrlPullRightHand", "CtrlPullRightHand", nullptr, 0, 1},
    {"CtrlPullRightElbow", "CtrlPullRightElbow", nullptr, 0, 1},
    {"CtrlChestPullLeftHand", "CtrlChestPullLeftHand", nullptr, 0, 1},
    {"CtrlChestPullRightHand", "CtrlChestPullRightHand", nullptr, 0, 1},
    {"CtrlPullHead", "CtrlPullHead", nullptr, 0, 1},
    {"CtrlResistHipsPosition", "CtrlResistHipsPosition", nullptr, 0, 1},
    {"CtrlEnforceGravity", "CtrlEnforceGravity", nullptr, 0, 1},
    {"CtrlResistHipsOrientation", "CtrlResistHipsOrientation", nullptr, 0, 1},
    {"CtrlResistChestPosition", "CtrlResistChestPosition", nullptr, 0, 1},
    {"CtrlResistChestOrientation", "CtrlResistChestOrientation", nullptr, 0, 1},
    {"CtrlResistLeftCollar", "CtrlResistLeftCollar", nullptr, 0, 1},
    {"CtrlResistRightCollar", "CtrlResistRightCollar", nullptr, 0, 1},
    {"CtrlResistLeftKnee", "CtrlResistLeftKnee", nullptr, 0, 1},
    {"CtrlResistMaximumExtensionLeftKnee", "CtrlResistMaximumExtensionLeftKnee", nullptr, 0, 1},
    {"CtrlResistCompressionFactorLeftKnee", "CtrlResistCompressionFactorLeftKnee", nullptr, 0, 1},
    {"CtrlResistRightKnee", "CtrlResistRightKnee", nullptr, 0, 1},
    {"CtrlResistMaximumExtensionRightKnee", "CtrlResistMaximumExtensionRightKnee", nullptr, 0, 1},
    {"CtrlResistCompressionFactorRightKnee", "CtrlResistCompressionFactorRightKnee", nullptr, 0, 1},
    {"CtrlResistLeftElbow", "CtrlResistLeftElbow", nullptr, 0, 1},
    {"CtrlResistMaximumExtensionLeftElbow", "CtrlResistMaximumExtensionLeftElbow", nullptr, 0, 1},
    {"CtrlResistCompressionFactorLeftElbow", "CtrlResistCompressionFactorLeftElbow", nullptr, 0, 1},
    {"CtrlResistRightElbow", "CtrlResistRightElbow", nullptr, 0, 1},
    {"CtrlResistMaximumExtensionRightElbow", "CtrlResistMaximumExtensionRightElbow", nullptr, 0, 1},
    {"CtrlResistCompressionFactorRightElbow", "CtrlResistCompressionFactorRightElbow", nullptr, 0, 1},
    {"ParamCtrlSpineStiffness", "CtrlSpineStiffness", nullptr, 0, 1},
    {"ParamCtrlNeckStiffness", "CtrlNeckStiffness", nullptr, 0, 1},
    {"Mirror", nullptr, "MirrorMode", 0, 0},
    {"ShoulderCorrection", "ShoulderCorrection", nullptr, 0, 1},
    {"LeftKneeKillPitch", nullptr, "LeftKneeKillPitch", 0, 0},
    {"RightKneeKillPitch", nullptr, "RightKneeKillPitch", 0, 0},
    {"LeftElbowKillPitch", nullptr, "LeftElbowKillPitch", 0, 0},
    {"RightElbowKillPitch", nullptr, "RightElbowKillPitch", 0, 0},
    {"HipsTranslationMode", "HipsTranslationMode", nullptr, 0, 5},
    {"WriteReference", nullptr, "WriteReference", 0, 0},
    {"SyncMode", nullptr, "SyncMode", 0, 0},
    {"Damping", "Damping", nullptr, 0, 6},
    {"Orientation", "OrientationDamping", "OrientationDampingMode", 0, 2},
    {"Displacement", "DisplacementDamping", "DisplacementDampingMode", 0, 2},
    {"DisplacementMemory", "DisplacementMemory", "DisplacementMemoryMode", 0, 2},
    {"HipsDisplacementDamping", "HipsDisplacementDamping", "HipsDisplacementDampingMode", 0, 2},
    {"AnkleDisplacementDamping", "AnkleDisplacementDamping", "AnkleDisplacementDampingMode", 0, 2},
    {"WristDisplacementDamping", "WristDisplacementDamping", "WristDisplacementDampingMode", 0, 2},
    {"Stabilization", "Stabilization", nullptr, 0, 2},
    {"AnkleStabilizationTime", "AnkleStabilizationTime", "AnkleStabilizationTimeMode", 0, 2},
    {"AnkleStabilizationPerimeter", "AnkleStabilizationPerimeter", "AnkleStabilizationPerimeterMode", 0, 3},
    {"AnkleStabilizationAngularPerimeter", "AnkleStabilizationAngularPerimeter",
     "AnkleStabilizationAngularPerimeterMode", 0, 4},
    {"AnkleStabilizationFloorProximity", "AnkleStabilizationFloorProximity",
     "AnkleStabilizationFloorProximityMode", 0, 3},
    {"AnkleStabilizationDamping", "AnkleStabilizationDamping", "AnkleStabilizationDampingMode", 0, 6},
    {"AnkleStabilizationRecoveryTime", "AnkleStabilizationRecoveryTime", "AnkleStabilizationRecoveryTimeMode",
     0, 2},
    {"ContactBehaviour", "ContactBehaviour", nullptr, 0, 5},
    {"ShoulderCorrection", "RealisticShoulder", nullptr, 0, 1},
    {"CollarStiffnessX", "CollarStiffnessX", nullptr, 0, 1},
    {"CollarStiffnessY", "CollarStiffnessY", nullptr, 0, 1},
    {"CollarStiffnessZ", "CollarStiffnessZ", nullptr, 0, 1},
    {"ExtraCollarRatio", "ExtraCollarRatio", nullptr, 0, 1},
    {"LeftLegMaxExtensionAngle", "LeftLegMaxExtensionAngle", nullptr, 0, 4},
    {"RightLegMaxExtensionAngle", "RightLegMaxExtensionAngle", nullptr, 0, 4},
    {"LeftArmMaxExtensionAngle", "LeftArmMaxExtensionAngle", nullptr, 0, 4},
    {"RightArmMaxExtensionAngle", "RightArmMaxExtensionAngle", nullptr, 0, 4},
    {"StretchStartArmsAndLegs", "StretchStartArmsAndLegs", nullptr, 0, 1},
    {"StretchStopArmsAndLegs", "StretchStopArmsAndLegs", nullptr, 0, 1},
    {"SnSScaleArmsAndLegs", "SnSScaleArmsAndLegs", nullptr, 0, 1},
    {"SnSReachLeftWrist", "SnSReachLeftWrist", nullptr, 0, 1},
    {"SnSReachRightWrist", "SnSReachRightWrist", nullptr, 0, 1},
    {"SnSReachLeftAnkle", "SnSReachLeftAnkle", nullptr, 0, 1},
    {"SnSReachRightAnkle", "SnSReachRightAnkle", nullptr, 0, 1},
    {"SnSScaleSpine", "SnSScaleSpine", nullptr, 0, 1},
    {"SnSScaleSpineChildren", "SnSScaleSpineChildren", nullptr, 0, 1},
    {"SnSSpineFreedom", "SnSSpineFreedom", nullptr, 0, 1},
    {"SnSReachChestEnd", "SnSReachChestEnd", nullptr, 0, 1},
    {"SnSScaleNeck", "SnSScaleNeck", nullptr, 0, 1},
    {"SnSNeckFreedom", "SnSNeckFreedom", nullptr, 0, 1},
    {"SnSReachHead", "SnSReachHead", nullptr, 0, 1},
    {"LeafLeftUpLegRoll1", "LeafLeftUpLegRoll1", "LeafLeftUpLegRoll1Mode", 0, 1},
    {"LeafLeftLegRoll1", "LeafLeftLegRoll1", "LeafLeftLegRoll1Mode", 0, 1},
    {"LeafRightUpLegRoll1", "LeafRightUpLegRoll1", "LeafRightUpLegRoll1Mode", 0, 1},
    {"LeafRightLegRoll1", "LeafRightLegRoll1", "LeafRightLegRoll1Mode", 0, 1},
    {"LeafLeftArmRoll1", "LeafLeftArmRoll1", "LeafLeftArmRoll1Mode", 0, 1},
    {"LeafLeftForeArmRoll1", "LeafLeftForeArmRoll1", "LeafLeftForeArmRoll1Mode", 0, 1},
    {"LeafRightArmRoll1", "LeafRightArmRoll1", "LeafRightArmRoll1Mode", 0, 1},
    {"LeafRightForeArmRoll1", "LeafRightForeArmRoll1", "LeafRightForeArmRoll1Mode", 0, 1},
    {"LeafLeftUpLegRoll2", "LeafLeftUpLegRoll2", "LeafLeftUpLegRoll2Mode", 0, 1},
    {"LeafLeftLegRoll2", "LeafLeftLegRoll2", "LeafLeftLegRoll2Mode", 0, 1},
    {"LeafRightUpLegRoll2", "LeafRightUpLegRoll2", "LeafRightUpLegRoll2Mode", 0, 1},
    {"LeafRightLegRoll2", "LeafRightLegRoll2", "LeafRightLegRoll2Mode", 0, 1},
    {"LeafLeftArmRoll2", "LeafLeftArmRoll2", "LeafLeftArmRoll2Mode", 0, 1},
    {"LeafLeftForeArmRoll2", "LeafLeftForeArmRoll2", "LeafLeftForeArmRoll2Mode", 0, 1},
    {"LeafRightArmRoll2", "LeafRightArmRoll2", "LeafRightArmRoll2Mode", 0, 1},
    {"LeafRightForeArmRoll2", "LeafRightForeArmRoll2", "LeafRightForeArmRoll2Mode", 0, 1},
    {"LeafLeftUpLegRoll3", "LeafLeftUpLegRoll3", "LeafLeftUpLegRoll3Mode", 0, 1},
    {"LeafLeftLegRoll3", "LeafLeftLegRoll3", "LeafLeftLegRoll3Mode", 0, 1},
    {"LeafRightUpLegRoll3", "LeafRightUpLegRoll3", "LeafRightUpLegRoll3Mode", 0, 1},
    {"LeafRightLegRoll3", "LeafRightLegRoll3", "LeafRightLegRoll3Mode", 0, 1},
    {"LeafLeftArmRoll3", "LeafLeftArmRoll3", "LeafLeftArmRoll3Mode", 0, 1},
    {"LeafLeftForeArmRoll3", "LeafLeftForeArmRoll3", "LeafLeftForeArmRoll3Mode", 0, 1},
    {"LeafRightArmRoll3", "LeafRightArmRoll3", "LeafRightArmRoll3Mode", 0, 1},
    {"LeafRightForeArmRoll3", "LeafRightForeArmRoll3", "LeafRightForeArmRoll3Mode", 0, 1},
    {"LeafLeftUpLegRoll4", "LeafLeftUpLegRoll4", "LeafLeftUpLegRoll4Mode", 0, 1},
    {"LeafLeftLegRoll4", "LeafLeftLegRoll4", "LeafLeftLegRoll4Mode", 0, 1},
    {"LeafRightUpLegRoll4", "LeafRightUpLegRoll4", "LeafRightUpLegRoll4Mode", 0, 1},
    {"LeafRightLegRoll4", "LeafRightLegRoll4", "LeafRightLegRoll4Mode", 0, 1},
    {"LeafLeftArmRoll4", "LeafLeftArmRoll4", "LeafLeftArmRoll4Mode", 0, 1},
    {"LeafLeftForeArmRoll4", "LeafLeftForeArmRoll4", "LeafLeftForeArmRoll4Mode", 0, 1},
    {"LeafRightArmRoll4", "LeafRightArmRoll4", "LeafRightArmRoll4Mode", 0, 1},
    {"LeafRightForeArmRoll4", "LeafRightForeArmRoll4", "LeafRightForeArmRoll4Mode", 0, 1},
    {"LeafLeftUpLegRoll5", "LeafLeftUpLegRoll5", "LeafLeftUpLegRoll5Mode", 0, 1},
    {"LeafLeftLegRoll5", "LeafLeftLegRoll5", "LeafLeftLegRoll5Mode", 0, 1},
    {"LeafRightUpLegRoll5", "LeafRightUpLegRoll5", "LeafRightUpLegRoll5Mode", 0, 1},
    {"LeafRightLegRoll5", "LeafRightLegRoll5", "LeafRightLegRoll5Mode", 0, 1},
    {"LeafLeftArmRoll5", "LeafLeftArmRoll5", "LeafLeftArmRoll5Mode", 0, 1},
    {"LeafLeftForeArmRoll5", "LeafLeftForeArmRoll5", "LeafLeftForeArmRoll5Mode", 0, 1},
    {"LeafRightArmRoll5", "LeafRightArmRoll5", "LeafRightArmRoll5Mode", 0, 1},
    {"LeafRightForeArmRoll5", "LeafRightForeArmRoll5", "LeafRightForeArmRoll5Mode", 0, 1},
    {"LeftLegFullRollExtraction", "LeftLegFullRollExtraction", nullptr, 0, 1},
    {"RightLegFullRollExtraction", "RightLegFullRollExtraction", nullptr, 0, 1},
    {"LeftArmFullRollExtraction", "LeftArmFullRollExtraction", nullptr, 0, 1},
    {"RightArmFullRollExtraction", "RightArmFullRollExtraction", nullptr, 0, 1},
};
// LegacyParameterAt checks its index against kLegacyParameterCount, so the constant has to equal
// the real number of rows. The count is of rows and not of distinct names: "ShoulderCorrection"
// counts twice, and a setting split by component, such as "HipsTOffset", counts once for each of
// X, Y and Z.
static_assert(sizeof(kCharacterLegacyParameters) / sizeof(kCharacterLegacyParameters[0]) ==
              FbxCharacter::kLegacyParameterCount);

// Turns one table row into a property under root and returns the reference to it. Each case picks
// three things that have to agree: the data type, the FbxValueType, and a pointer to a default of
// the matching C++ type. The row keeps its default as a double, so most cases first convert it
// into a local. Those locals end with the function, which means their addresses serve only during
// the declaring call. firstInstance is passed through without being interpreted here.
FbxPropertyRef DeclareCharacterSetting(const FbxPropertyRef& root, const CharacterSettingRow& row,
                                       bool firstInstance) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when Type gains a member.
    switch (row.type) {
        case CharacterSettingRow::eObject:
            // The null pointer in the place of the default means that none is given; row.value is
            // left out for this kind.
            return FbxDeclareProperty(root, row.name, FbxObjectDataType, firstInstance, nullptr,
                                      FbxValueType::Reference, row.flags);
        case CharacterSettingRow::eInteger: {
            // A local of the real type is needed: passing &row.value would announce an integer
            // while pointing at the bytes of a double. For "PullIterationCount" 10.0 becomes 10.
            const int32_t value = int32_t(row.value);
            return FbxDeclareProperty(root, row.name, FbxIntegerDataType, firstInstance, &value,
                                      FbxValueType::Integer, row.flags);
        }
        case CharacterSettingRow::eBool: {
            // Undoes the encoding of SettingBool: 1.0 gives true and 0.0 gives false.
            const bool value = row.value != 0.0;
            return FbxDeclareProperty(root, row.name, FbxBoolDataType, firstInstance, &value,
                                      FbxValueType::Bool, row.flags);
        }
        case CharacterSettingRow::eNumber:
            // The only kind whose stored form is already the declared form, so the pointer goes
            // straight into the row and no local is needed.
            return FbxDeclareProperty(root, row.name, FbxNumberDataType, firstInstance, &row.value,
                                      FbxValueType::Number, row.flags);
        // The only case with two steps. The property has to be declared first, because the item
        // names are attached to the reference that the declaration returns; hence the result is
        // kept in a variable and not returned at once.
        case CharacterSettingRow::eEnum: {
            // The index was widened to double by SettingEnum and comes back exact. For
            // "ScaleCompensationMode" 1.0 becomes 1, which is "Auto" in its list.
            const int32_t item = int32_t(row.value);
            const FbxPropertyRef property = FbxDeclareProperty(root, row.name, FbxEnumDataType, firstInstance,
                                                               &item, FbxValueType::Enum, row.flags);
            // Runs for every enum row, whatever firstInstance is. The count travels with the names
            // because the list has no end mark; for "Posture" two names are passed.
            FbxDeclareEnumItems(property, row.items->items, row.items->count);
            return property;
        }
        case CharacterSettingRow::eVector: {
            // The single stored number is spread over three components, so a row can only describe
            // a vector with equal components. Both vector rows store 0.0 and give {0, 0, 0}. The
            // array itself is passed as the pointer to the default.
            const double value[3] = {row.value, row.value, row.value};
            return FbxDeclareProperty(root, row.name, FbxVectorDataType, firstInstance, value,
                                      FbxValueType::Vector, row.flags);
        }
    }
    // Reached only when type holds a value outside the cases above. It yields an empty reference,
    // and without it control could run off the end of a function that has to return a value.
    return {};
}

}  // namespace

// Declares the whole settings table on this character and fills mSettings with the resulting
// references, one slot for each row. Until it has run, those slots do not refer to the declared
// settings. A second call goes through the declarations again and overwrites every slot.
// firstInstance applies to the whole table; it is handed unchanged to each declaration.
void FbxCharacter::DeclareSettings(bool firstInstance) {
    // Fetched once before the loop, since all settings are direct children of the same root and
    // none is nested under another.
    const FbxPropertyRef root = RootProperty();
    // Ascending order matters twice: it makes the creation order equal to the table order, and it
    // keeps slot and row numbers the same. For example, row 5 declares "PullIterationCount" and
    // its reference goes into mSettings[5].
    for (int32_t row = 0; row < kPropertyCount; ++row)
        mSettings[row] = DeclareCharacterSetting(root, kCharacterSettingRows[row], firstInstance);
}

// Translates a legacy parameter name into the settings it stands for. Note the order of the
// outputs: unitKind comes before component, while a table row lists component first. Both are
// int32_t, so a caller that swaps them still compiles. For example, "HipsTOffsetY" gives valueName
// "HipsTOffset", modeName null, unitKind 3 and component 1. The outputs are written only when the
// result is true.
bool FbxCharacter::FindLegacyParameter(const char*& valueName, const char*& modeName, int32_t& unitKind,
                                       int32_t& component, const char* legacyName) {
    // strcmp needs two real strings, so a null name is answered here as not found. An empty name
    // needs no test of its own; it matches no row.
    if (!legacyName) return false;
    // A plain scan from the top, which is what makes the earlier of two equal names win. A
    // replacement such as a map or a sorted search has to keep that rule, or "ShoulderCorrection"
    // could lead to "RealisticShoulder".
    for (const FbxCharacterLegacyParameter& row : kCharacterLegacyParameters) {
        // The match is exact and case-sensitive, and it is made against the legacy name only.
        // "Mirror" is found, but "MirrorMode", the name of the setting it leads to, is not,
        // because no row has it as its legacy name.
        if (std::strcmp(row.legacyName, legacyName) != 0) continue;
        // Null, even though the lookup succeeds, for parameters that are only a switch, such as
        // "ForceActorSpace" or "Mirror". Callers have to test it before use. A name that is not
        // null points to a string literal in the table, so it stays valid and is not to be freed.
        valueName = row.valueName;
        // Null when the parameter has no switch or mode, as with "MassCenterCompensation". Every
        // row names at least one of the two settings. "FloorContact" and three similar rows name
        // the same bool setting as both value and mode, so a caller that writes both writes to one
        // property. The mode can be a bool setting or an enum setting, depending on the row.
        modeName = row.modeName;
        // The table's number is handed over as it stands; nothing in this lookup converts a value
        // by it.
        unitKind = row.unitKind;
        // Selects the part of a vector setting. It is 0, 1 or 2 for the X, Y and Z rows of
        // "HipsTOffset" and "ChestTOffset", and 0 in all other rows, where the setting is not a
        // vector.
        component = row.component;
        return true;
    }
    // An unknown name leaves all four outputs as the caller had them, so they have to be set
    // beforehand if they are read after a false result.
    return false;
}

// Access by position, for walking through the table. Unlike the search by name it reaches every
// row, including the second "ShoulderCorrection". A caller can count up from 0 and stop at the
// first null.
const FbxCharacterLegacyParameter* FbxCharacter::LegacyParameterAt(int32_t index) {
    // The index is signed, so both ends need a test. The last valid index is kLegacyParameterCount
    // - 1; the count itself already gives null. The static_assert below the table guarantees that
    // this limit is the true end of the array.
    if (index < 0 || index >= kLegacyParameterCount) return nullptr;
    // The address of the row itself, not a copy. It stays valid for the whole run, it is
    // read-only, and the caller does not own it.
    return &kCharacterLegacyParameters[index];
}

}  // namespace vuvuvu
