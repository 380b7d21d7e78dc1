// The character's static node tables: the 240 named body parts in their 13
// groups, in index order (the order the files' group sections and
// FbxCharacter::GroupNodeId use), and the lookups over them.

#include <algorithm>
#include <array>
#include <cstring>

#include "vuvuvu/rigging/FbxCharacter.h"

namespace vuvuvu {
namespace {

// The character version from which a part exists.
constexpr int32_t CharacterPartVersion(FbxCharacterLinkId id) {
    // These ranges do not overlap, so their order is free. An id in none of them counts as 4000,
    // and that is how the hand floor contacts 96 and 97, between two newer blocks, get the oldest
    // value.
    if (id >= 88 && id <= 95) return 4600;
    // The unit is a tenth of that of FbxCharacter::Version(): 4600 here goes with 460 there. A
    // part's version must be scaled before the two are compared.
    if (id >= 98 && id <= 200) return 4500;
    // Written so in the files' tables, one digit more than the current version.
    if (id >= 201) return 2016500;
    // Reached by ids 0 to 87 and by 96 and 97.
    return 4000;
}

// Takes the version from the id, so a table row can't disagree with the ranges above. The name
// must be a string literal or other static text, because the entry keeps the bare pointer and the
// lookups hand it out.
constexpr FbxCharacterNodeInfo CharacterNode(FbxCharacterLinkId id, const char* name) {
    return {id, name, CharacterPartVersion(id)};
}

// An entry's index is its position, not its id: the ids skipped here (4, 8, 10, 11, 15, 19) sit in
// the auxiliary and spine groups. LeftArm, for example, has id 12 but index 8. Inserting or moving
// a row shifts the index of those after it.
constexpr FbxCharacterNodeInfo kCharacterBaseNodes[] = {
    CharacterNode(0, "Hips"),          CharacterNode(1, "LeftUpLeg"),  CharacterNode(2, "LeftLeg"),
    CharacterNode(3, "LeftFoot"),      CharacterNode(5, "RightUpLeg"), CharacterNode(6, "RightLeg"),
    CharacterNode(7, "RightFoot"),     CharacterNode(9, "Spine"),      CharacterNode(12, "LeftArm"),
    CharacterNode(13, "LeftForeArm"),  CharacterNode(14, "LeftHand"),  CharacterNode(16, "RightArm"),
    CharacterNode(17, "RightForeArm"), CharacterNode(18, "RightHand"), CharacterNode(20, "Head"),
};
// Mixes two ages of parts: indices 0 to 4 are of version 4000, while the finger bases and extra
// shoulders at 5 to 8 have ids from 98 to 200 and so get 4500.
constexpr FbxCharacterNodeInfo kCharacterAuxiliaryNodes[] = {
    CharacterNode(4, "LeftToeBase"),
    CharacterNode(8, "RightToeBase"),
    CharacterNode(11, "LeftShoulder"),
    CharacterNode(15, "RightShoulder"),
    CharacterNode(19, "Neck"),
    CharacterNode(98, "LeftFingerBase"),
    CharacterNode(99, "RightFingerBase"),
    CharacterNode(199, "LeftShoulderExtra"),
    CharacterNode(200, "RightShoulderExtra"),
};
// Continues the chain that begins with Spine, id 9, in the base group. Spine1 is id 10 at index 0;
// from index 1 on the id is 28 plus the index, so Spine9 at index 8 is 36.
constexpr FbxCharacterNodeInfo kCharacterSpineNodes[] = {
    CharacterNode(10, "Spine1"), CharacterNode(29, "Spine2"), CharacterNode(30, "Spine3"),
    CharacterNode(31, "Spine4"), CharacterNode(32, "Spine5"), CharacterNode(33, "Spine6"),
    CharacterNode(34, "Spine7"), CharacterNode(35, "Spine8"), CharacterNode(36, "Spine9"),
};
// The order is not that of the ids: 93 comes before 92 and 95 before 94, which puts
// LeftForeArmRollEx at index 12 and LeftArmRollEx at 13. Sorting the rows would change what an
// index means. The leaf rolls start at index 16 as five sets of eight, the id being 201 + 8 * (set
// - 1) + limb: LeafRightArmRoll3, limb 6 counted from 0, is 201 + 16 + 6 = 223.
constexpr FbxCharacterNodeInfo kCharacterRollNodes[] = {
    CharacterNode(21, "LeftUpLegRoll"),        CharacterNode(22, "LeftLegRoll"),
    CharacterNode(23, "RightUpLegRoll"),       CharacterNode(24, "RightLegRoll"),
    CharacterNode(25, "LeftArmRoll"),          CharacterNode(26, "LeftForeArmRoll"),
    CharacterNode(27, "RightArmRoll"),         CharacterNode(28, "RightForeArmRoll"),
    CharacterNode(88, "LeftUpLegRollEx"),      CharacterNode(89, "LeftLegRollEx"),
    CharacterNode(90, "RightUpLegRollEx"),     CharacterNode(91, "RightLegRollEx"),
    CharacterNode(93, "LeftForeArmRollEx"),    CharacterNode(92, "LeftArmRollEx"),
    CharacterNode(95, "RightForeArmRollEx"),   CharacterNode(94, "RightArmRollEx"),
    CharacterNode(201, "LeafLeftUpLegRoll1"),  CharacterNode(202, "LeafLeftLegRoll1"),
    CharacterNode(203, "LeafRightUpLegRoll1"), CharacterNode(204, "LeafRightLegRoll1"),
    CharacterNode(205, "LeafLeftArmRoll1"),    CharacterNode(206, "LeafLeftForeArmRoll1"),
    CharacterNode(207, "LeafRightArmRoll1"),   CharacterNode(208, "LeafRightForeArmRoll1"),
    CharacterNode(209, "LeafLeftUpLegRoll2"),  CharacterNode(210, "LeafLeftLegRoll2"),
    CharacterNode(211, "LeafRightUpLegRoll2"), CharacterNode(212, "LeafRightLegRoll2"),
    CharacterNode(213, "LeafLeftArmRoll2"),    CharacterNode(214, "LeafLeftForeArmRoll2"),
    CharacterNode(215, "LeafRightArmRoll2"),   CharacterNode(216, "LeafRightForeArmRoll2"),
    CharacterNode(217, "LeafLeftUpLegRoll3"),  CharacterNode(218, "LeafLeftLegRoll3"),
    CharacterNode(219, "LeafRightUpLegRoll3"), CharacterNode(220, "LeafRightLegRoll3"),
    CharacterNode(221, "LeafLeftArmRoll3"),    CharacterNode(222, "LeafLeftForeArmRoll3"),
    CharacterNode(223, "LeafRightArmRoll3"),   CharacterNode(224, "LeafRightForeArmRoll3"),
    CharacterNode(225, "LeafLeftUpLegRoll4"),  CharacterNode(226, "LeafLeftLegRoll4"),
    CharacterNode(227, "LeafRightUpLegRoll4"), CharacterNode(228, "LeafRightLegRoll4"),
    CharacterNode(229, "LeafLeftArmRoll4"),    CharacterNode(230, "LeafLeftForeArmRoll4"),
    CharacterNode(231, "LeafRightArmRoll4"),   CharacterNode(232, "LeafRightForeArmRoll4"),
    CharacterNode(233, "LeafLeftUpLegRoll5"),  CharacterNode(234, "LeafLeftLegRoll5"),
    CharacterNode(235, "LeafRightUpLegRoll5"), CharacterNode(236, "LeafRightLegRoll5"),
    CharacterNode(237, "LeafLeftArmRoll5"),    CharacterNode(238, "LeafLeftForeArmRoll5"),
    CharacterNode(239, "LeafRightArmRoll5"),   CharacterNode(240, "LeafRightForeArmRoll5"),
};
// A group of one: only index 0 is valid.
constexpr FbxCharacterNodeInfo kCharacterSpecialNodes[] = {
    CharacterNode(70, "HipsTranslation"),
};
// A finger's joints are not all adjacent. Indices 0 to 14 hold joints 1 to 3 of five fingers; 15
// to 29 hold the in-hand joints, the fourth joints and the whole extra finger, with version 4500.
// The thumb is thus at 0, 1, 2, then 15 (in-hand) and 16 (fourth).
constexpr FbxCharacterNodeInfo kCharacterLeftHandNodes[] = {
    CharacterNode(37, "LeftHandThumb1"),        CharacterNode(38, "LeftHandThumb2"),
    CharacterNode(39, "LeftHandThumb3"),        CharacterNode(40, "LeftHandIndex1"),
    CharacterNode(41, "LeftHandIndex2"),        CharacterNode(42, "LeftHandIndex3"),
    CharacterNode(43, "LeftHandMiddle1"),       CharacterNode(44, "LeftHandMiddle2"),
    CharacterNode(45, "LeftHandMiddle3"),       CharacterNode(46, "LeftHandRing1"),
    CharacterNode(47, "LeftHandRing2"),         CharacterNode(48, "LeftHandRing3"),
    CharacterNode(49, "LeftHandPinky1"),        CharacterNode(50, "LeftHandPinky2"),
    CharacterNode(51, "LeftHandPinky3"),        CharacterNode(109, "LeftInHandThumb"),
    CharacterNode(110, "LeftHandThumb4"),       CharacterNode(111, "LeftInHandIndex"),
    CharacterNode(112, "LeftHandIndex4"),       CharacterNode(113, "LeftInHandMiddle"),
    CharacterNode(114, "LeftHandMiddle4"),      CharacterNode(115, "LeftInHandRing"),
    CharacterNode(116, "LeftHandRing4"),        CharacterNode(117, "LeftInHandPinky"),
    CharacterNode(118, "LeftHandPinky4"),       CharacterNode(119, "LeftInHandExtraFinger"),
    CharacterNode(120, "LeftHandExtraFinger1"), CharacterNode(121, "LeftHandExtraFinger2"),
    CharacterNode(122, "LeftHandExtraFinger3"), CharacterNode(123, "LeftHandExtraFinger4"),
};
// Keeps the row order of the left hand, so one index names the mirrored part in both groups, and
// the right id is the left id plus 15: LeftHandIndex1 is 40, RightHandIndex1 is 55, both at index
// 3. A change to one table needs the same change in the other.
constexpr FbxCharacterNodeInfo kCharacterRightHandNodes[] = {
    CharacterNode(52, "RightHandThumb1"),        CharacterNode(53, "RightHandThumb2"),
    CharacterNode(54, "RightHandThumb3"),        CharacterNode(55, "RightHandIndex1"),
    CharacterNode(56, "RightHandIndex2"),        CharacterNode(57, "RightHandIndex3"),
    CharacterNode(58, "RightHandMiddle1"),       CharacterNode(59, "RightHandMiddle2"),
    CharacterNode(60, "RightHandMiddle3"),       CharacterNode(61, "RightHandRing1"),
    CharacterNode(62, "RightHandRing2"),         CharacterNode(63, "RightHandRing3"),
    CharacterNode(64, "RightHandPinky1"),        CharacterNode(65, "RightHandPinky2"),
    CharacterNode(66, "RightHandPinky3"),        CharacterNode(124, "RightInHandThumb"),
    CharacterNode(125, "RightHandThumb4"),       CharacterNode(126, "RightInHandIndex"),
    CharacterNode(127, "RightHandIndex4"),       CharacterNode(128, "RightInHandMiddle"),
    CharacterNode(129, "RightHandMiddle4"),      CharacterNode(130, "RightInHandRing"),
    CharacterNode(131, "RightHandRing4"),        CharacterNode(132, "RightInHandPinky"),
    CharacterNode(133, "RightHandPinky4"),       CharacterNode(134, "RightInHandExtraFinger"),
    CharacterNode(135, "RightHandExtraFinger1"), CharacterNode(136, "RightHandExtraFinger2"),
    CharacterNode(137, "RightHandExtraFinger3"), CharacterNode(138, "RightHandExtraFinger4"),
};
// The number in the name equals the index, and the id is 71 plus that number.
constexpr FbxCharacterNodeInfo kCharacterPropsNodes[] = {
    CharacterNode(71, "Props0"), CharacterNode(72, "Props1"), CharacterNode(73, "Props2"),
    CharacterNode(74, "Props3"), CharacterNode(75, "Props4"),
};
// Ids run without a gap from 76, left leg, right leg, left arm, right arm, three parts for each;
// the id is 76 plus the index.
constexpr FbxCharacterNodeInfo kCharacterGameModeParentNodes[] = {
    CharacterNode(76, "GameModeParentLeftHipRoll"),      CharacterNode(77, "GameModeParentLeftKnee"),
    CharacterNode(78, "GameModeParentLeftKneeRoll"),     CharacterNode(79, "GameModeParentRightHipRoll"),
    CharacterNode(80, "GameModeParentRightKnee"),        CharacterNode(81, "GameModeParentRightKneeRoll"),
    CharacterNode(82, "GameModeParentLeftShoulderRoll"), CharacterNode(83, "GameModeParentLeftElbow"),
    CharacterNode(84, "GameModeParentLeftElbowRoll"),    CharacterNode(85, "GameModeParentRightShoulderRoll"),
    CharacterNode(86, "GameModeParentRightElbow"),       CharacterNode(87, "GameModeParentRightElbowRoll"),
};
// Neck itself, id 19, is in the auxiliary group, so index 0 here is already Neck1. These parts
// have version 4500, Neck has 4000.
constexpr FbxCharacterNodeInfo kCharacterNeckNodes[] = {
    CharacterNode(100, "Neck1"), CharacterNode(101, "Neck2"), CharacterNode(102, "Neck3"),
    CharacterNode(103, "Neck4"), CharacterNode(104, "Neck5"), CharacterNode(105, "Neck6"),
    CharacterNode(106, "Neck7"), CharacterNode(107, "Neck8"), CharacterNode(108, "Neck9"),
};
// Unlike the hands, each toe's five joints are adjacent, the in-foot one first. The id is 139 + 5
// * toe + joint: LeftFootRing2, toe 3 and joint 2, is 139 + 15 + 2 = 156.
constexpr FbxCharacterNodeInfo kCharacterLeftFootNodes[] = {
    CharacterNode(139, "LeftInFootThumb"),      CharacterNode(140, "LeftFootThumb1"),
    CharacterNode(141, "LeftFootThumb2"),       CharacterNode(142, "LeftFootThumb3"),
    CharacterNode(143, "LeftFootThumb4"),       CharacterNode(144, "LeftInFootIndex"),
    CharacterNode(145, "LeftFootIndex1"),       CharacterNode(146, "LeftFootIndex2"),
    CharacterNode(147, "LeftFootIndex3"),       CharacterNode(148, "LeftFootIndex4"),
    CharacterNode(149, "LeftInFootMiddle"),     CharacterNode(150, "LeftFootMiddle1"),
    CharacterNode(151, "LeftFootMiddle2"),      CharacterNode(152, "LeftFootMiddle3"),
    CharacterNode(153, "LeftFootMiddle4"),      CharacterNode(154, "LeftInFootRing"),
    CharacterNode(155, "LeftFootRing1"),        CharacterNode(156, "LeftFootRing2"),
    CharacterNode(157, "LeftFootRing3"),        CharacterNode(158, "LeftFootRing4"),
    CharacterNode(159, "LeftInFootPinky"),      CharacterNode(160, "LeftFootPinky1"),
    CharacterNode(161, "LeftFootPinky2"),       CharacterNode(162, "LeftFootPinky3"),
    CharacterNode(163, "LeftFootPinky4"),       CharacterNode(164, "LeftInFootExtraFinger"),
    CharacterNode(165, "LeftFootExtraFinger1"), CharacterNode(166, "LeftFootExtraFinger2"),
    CharacterNode(167, "LeftFootExtraFinger3"), CharacterNode(168, "LeftFootExtraFinger4"),
};
// Same row order as the left foot with ids 30 higher, so an index means the mirrored part:
// LeftFootRing2 is 156, RightFootRing2 is 186, both at index 17.
constexpr FbxCharacterNodeInfo kCharacterRightFootNodes[] = {
    CharacterNode(169, "RightInFootThumb"),      CharacterNode(170, "RightFootThumb1"),
    CharacterNode(171, "RightFootThumb2"),       CharacterNode(172, "RightFootThumb3"),
    CharacterNode(173, "RightFootThumb4"),       CharacterNode(174, "RightInFootIndex"),
    CharacterNode(175, "RightFootIndex1"),       CharacterNode(176, "RightFootIndex2"),
    CharacterNode(177, "RightFootIndex3"),       CharacterNode(178, "RightFootIndex4"),
    CharacterNode(179, "RightInFootMiddle"),     CharacterNode(180, "RightFootMiddle1"),
    CharacterNode(181, "RightFootMiddle2"),      CharacterNode(182, "RightFootMiddle3"),
    CharacterNode(183, "RightFootMiddle4"),      CharacterNode(184, "RightInFootRing"),
    CharacterNode(185, "RightFootRing1"),        CharacterNode(186, "RightFootRing2"),
    CharacterNode(187, "RightFootRing3"),        CharacterNode(188, "RightFootRing4"),
    CharacterNode(189, "RightInFootPinky"),      CharacterNode(190, "RightFootPinky1"),
    CharacterNode(191, "RightFootPinky2"),       CharacterNode(192, "RightFootPinky3"),
    CharacterNode(193, "RightFootPinky4"),       CharacterNode(194, "RightInFootExtraFinger"),
    CharacterNode(195, "RightFootExtraFinger1"), CharacterNode(196, "RightFootExtraFinger2"),
    CharacterNode(197, "RightFootExtraFinger3"), CharacterNode(198, "RightFootExtraFinger4"),
};
// The ids come in two pairs, feet at 68 and 69, hands at 96 and 97, so the index can't be worked
// out from the id by a fixed offset.
constexpr FbxCharacterNodeInfo kCharacterFloorContactNodes[] = {
    CharacterNode(68, "LeftFloorContact"),
    CharacterNode(69, "RightFloorContact"),
    CharacterNode(96, "LeftHandFloorContact"),
    CharacterNode(97, "RightHandFloorContact"),
};

// Gives tables of different lengths one type, so that they can stand in a single array. It refers
// to a table and copies nothing.
struct CharacterNodeGroupSpan {
    const FbxCharacterNodeInfo* entries;
    int32_t count;
};

// The length is deduced from the array type, so a row added to a table is counted without further
// edits. A plain pointer would not compile here.
template <size_t N>
constexpr CharacterNodeGroupSpan CharacterGroupOf(const FbxCharacterNodeInfo (&entries)[N]) {
    return {entries, int32_t(N)};
}

// The position in this array is the numeric value of FbxCharacterNodeGroup, so the order must
// follow the enum; swapping two rows would answer queries with another group's parts. A missing
// row would still compile and leave an empty last group, while one too many would not compile.
constexpr CharacterNodeGroupSpan kCharacterNodeGroups[kFbxCharacterNodeGroupCount] = {
    CharacterGroupOf(kCharacterBaseNodes),           CharacterGroupOf(kCharacterAuxiliaryNodes),
    CharacterGroupOf(kCharacterSpineNodes),          CharacterGroupOf(kCharacterRollNodes),
    CharacterGroupOf(kCharacterSpecialNodes),        CharacterGroupOf(kCharacterLeftHandNodes),
    CharacterGroupOf(kCharacterRightHandNodes),      CharacterGroupOf(kCharacterPropsNodes),
    CharacterGroupOf(kCharacterGameModeParentNodes), CharacterGroupOf(kCharacterNeckNodes),
    CharacterGroupOf(kCharacterLeftFootNodes),       CharacterGroupOf(kCharacterRightFootNodes),
    CharacterGroupOf(kCharacterFloorContactNodes),
};

// Where each link id first sits in the groups, for lookups by id without a scan.
struct CharacterNodePlace {
    // Stays -1 for an id that no table lists, which is the case for the reference, 67.
    int32_t group = -1;
    int32_t index = -1;
};

// Inverts the tables into an array indexed by link id. The 13 tables hold 240 distinct ids, which
// fill each slot but that of 67.
constexpr std::array<CharacterNodePlace, kFbxCharacterLinkCount> CharacterPlacesOfLinks() {
    std::array<CharacterNodePlace, kFbxCharacterLinkCount> places{};
    // Groups and entries are walked backwards so that, if an id were listed twice, the first
    // listing would be written last and win. With the present tables no id repeats. As an example,
    // slot 92 ends up as group 3, index 13.
    for (int32_t group = kFbxCharacterNodeGroupCount - 1; group >= 0; --group) {
        const CharacterNodeGroupSpan& span = kCharacterNodeGroups[group];
        for (int32_t index = span.count - 1; index >= 0; --index) {
            // The id is used as a subscript unchecked. Since the result initializes a constexpr
            // array, an id outside 0 to 240 in a table stops the build instead of writing out of
            // bounds.
            places[size_t(span.entries[index].id)] = {group, index};
        }
    }
    return places;
}

// Computed at compile time, so lookups by id work even during static initialization.
constexpr std::array<CharacterNodePlace, kFbxCharacterLinkCount> kCharacterNodePlaces =
    CharacterPlacesOfLinks();

// A group or index out of the tables reads as this empty entry.
constexpr FbxCharacterNodeInfo kNoCharacterNode = {-1, nullptr, 0};

// The enum has a fixed underlying type and can carry a number that names no group, for instance
// one cast from an integer, hence the test at both ends.
bool IsCharacterNodeGroup(FbxCharacterNodeGroup group) {
    return int32_t(group) >= 0 && int32_t(group) < kFbxCharacterNodeGroupCount;
}

// The one bounds check behind GroupNodeId, GroupNodeName and GroupNodeVersion. In the base group
// index 14 gives Head and 15 gives the empty entry.
const FbxCharacterNodeInfo& CharacterNodeEntry(FbxCharacterNodeGroup group, int32_t index) {
    if (!IsCharacterNodeGroup(group)) return kNoCharacterNode;
    const CharacterNodeGroupSpan& span = kCharacterNodeGroups[int32_t(group)];
    // Both branches are objects with static storage, so the returned reference stays valid for the
    // whole run.
    return index >= 0 && index < span.count ? span.entries[index] : kNoCharacterNode;
}

}  // namespace

// Valid indices of a group run from 0 to this count less one; a loop over an unknown group simply
// does not run.
int32_t FbxCharacter::GroupNodeCount(FbxCharacterNodeGroup group) {
    return IsCharacterNodeGroup(group) ? kCharacterNodeGroups[int32_t(group)].count : 0;
}

FbxCharacterLinkId FbxCharacter::GroupNodeId(FbxCharacterNodeGroup group, int32_t index) {
    return CharacterNodeEntry(group, index).id;
}

// Null for a group or index out of the tables, so test the result before using it as a string.
const char* FbxCharacter::GroupNodeName(FbxCharacterNodeGroup group, int32_t index) {
    return CharacterNodeEntry(group, index).name;
}

int32_t FbxCharacter::GroupNodeVersion(FbxCharacterNodeGroup group, int32_t index) {
    return CharacterNodeEntry(group, index).version;
}

// With restrict, group is an input as well as an output, so a caller that repeats the search must
// set it again after a hit. "Neck" sits in group 1 at index 4: it is found when limited to eSpine,
// but not when limited to eBase.
bool FbxCharacter::FindNodeByName(const char* name, bool restrict, FbxCharacterNodeGroup& group,
                                  int32_t& index) {
    if (!name) return false;
    // A group past the last searches them all, never beyond the tables.
    const int32_t groupCount = restrict ? std::min(int32_t(group), kFbxCharacterNodeGroupCount - 1) + 1
                                        : kFbxCharacterNodeGroupCount;
    // The limit was computed before the loop, so writing to group below can't affect it. With
    // restrict and a negative group the limit is 0 or less, and nothing is searched.
    for (int32_t searched = 0; searched < groupCount; ++searched) {
        const CharacterNodeGroupSpan& span = kCharacterNodeGroups[searched];
        for (int32_t entry = 0; entry < span.count; ++entry) {
            // The whole name must match, case included, so "LeftHand" does not hit
            // "LeftHandThumb1". The first match in group order ends the search.
            if (std::strcmp(span.entries[entry].name, name) == 0) {
                group = FbxCharacterNodeGroup(searched);
                index = entry;
                return true;
            }
        }
    }
    return false;
}

// One array access instead of a search: 93 gives eRoll and index 12.
bool FbxCharacter::FindNodeGroupOfId(FbxCharacterLinkId id, FbxCharacterNodeGroup& group, int32_t& index) {
    // Must come before the subscript, which does no check of its own.
    if (id < 0 || id >= kFbxCharacterLinkCount) return false;
    const CharacterNodePlace& place = kCharacterNodePlaces[size_t(id)];
    // Within the range, this turns away 67 alone.
    if (place.group < 0) return false;
    group = FbxCharacterNodeGroup(place.group);
    index = place.index;
    return true;
}

// The text handed out is static and not the caller's to free. On failure name is left as it was.
bool FbxCharacter::LinkNodeName(FbxCharacterLinkId id, const char*& name) {
    // Handled first because the reference is in no group, and the lookup below would report it as
    // unknown.
    if (id == kFbxCharacterReferenceLink) {
        name = "Reference";
        return true;
    }
    // These start values are only placeholders for the output references; they are read only after
    // the lookup has replaced them.
    FbxCharacterNodeGroup group = FbxCharacterNodeGroup::eBase;
    int32_t index = 0;
    if (!FindNodeGroupOfId(id, group, index)) return false;
    name = GroupNodeName(group, index);
    return true;
}

}  // namespace vuvuvu
