// The constraint kinds' own properties, in declaration order.

#include "vuvuvu/rigging/FbxConstraintKinds.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace vuvuvu {
namespace {

using Row = FbxConstraintPropertyRow;

// A row's position is its index in OwnProperty and in the layout's constrainedRow and sourceRow,
// so inserting or reordering rows shifts what those refer to. These eleven rows fill
// kMaxOwnProperties exactly; one more needs a larger limit.
constexpr Row kAimRows[] = {
    {"Constrained Object", Row::eObject, 0, 0, 0, false},
    {"Aim At Object", Row::eObject, 0, 0, 0, false},
    {"World Up Object", Row::eObject, 0, 0, 0, false},
    {"WorldUpType", Row::eEnum, 4, 0, 0, false},
    {"RotationOffset", Row::eVector, 0, 0, 0, true},
    {"WorldUpVector", Row::eVector, 0, 1, 0, true},
    {"UpVector", Row::eVector, 0, 1, 0, true},
    {"AimVector", Row::eVector, 1, 0, 0, true},
    {"AffectX", Row::eBool, 1, 0, 0, false},
    {"AffectY", Row::eBool, 1, 0, 0, false},
    {"AffectZ", Row::eBool, 1, 0, 0, false},
};

// Two objects and nine flags, again eleven rows. Translation and rotation are affected by default,
// scaling is not. The per-source offsets have no row, since their names depend on the source.
constexpr Row kParentRows[] = {
    {"Constrained object (Child)", Row::eObject, 0, 0, 0, false},
    {"Source (Parent)", Row::eObject, 0, 0, 0, false},
    {"AffectTranslationX", Row::eBool, 1, 0, 0, false},
    {"AffectTranslationY", Row::eBool, 1, 0, 0, false},
    {"AffectTranslationZ", Row::eBool, 1, 0, 0, false},
    {"AffectRotationX", Row::eBool, 1, 0, 0, false},
    {"AffectRotationY", Row::eBool, 1, 0, 0, false},
    {"AffectRotationZ", Row::eBool, 1, 0, 0, false},
    {"AffectScalingX", Row::eBool, 0, 0, 0, false},
    {"AffectScalingY", Row::eBool, 0, 0, 0, false},
    {"AffectScalingZ", Row::eBool, 0, 0, 0, false},
};

// Position, rotation and scale share their rows up to the offset's name; the
// scale offset defaults to zero as well.
#define VUVUVU_FROM_SOURCES_ROWS(offset)                                                            \
    {"Constrained Object", Row::eObject, 0, 0, 0, false}, {"Source", Row::eObject, 0, 0, 0, false}, \
        {"AffectX", Row::eBool, 1, 0, 0, false}, {"AffectY", Row::eBool, 1, 0, 0, false},           \
        {"AffectZ", Row::eBool, 1, 0, 0, false}, {                                                  \
        offset, Row::eVector, 0, 0, 0, true                                                         \
    }
// Each of the three tables expands to six rows: objects at 0 and 1, the axis flags at 2 to 4 and
// the offset at 5, the only animatable one.
constexpr Row kPositionRows[] = {VUVUVU_FROM_SOURCES_ROWS("Translation")};
constexpr Row kRotationRows[] = {VUVUVU_FROM_SOURCES_ROWS("Rotation")};
constexpr Row kScaleRows[] = {VUVUVU_FROM_SOURCES_ROWS("Scaling")};
#undef VUVUVU_FROM_SOURCES_ROWS

// Four object rows come first, reached by index through OwnProperty, as the layout names none of
// them as constrained object or source. Twist is a plain number, so only its x is used.
constexpr Row kSingleChainIKRows[] = {
    {"First Joint", Row::eObject, 0, 0, 0, false},  {"End Joint", Row::eObject, 0, 0, 0, false},
    {"Effector", Row::eObject, 0, 0, 0, false},     {"Pole Vector Object", Row::eObject, 0, 0, 0, false},
    {"SolverType", Row::eEnum, 0, 0, 0, false},     {"PoleVectorType", Row::eEnum, 0, 0, 0, false},
    {"EvaluateTSAnim", Row::eEnum, 0, 0, 0, false}, {"PoleVector", Row::eVector, 0, 1, 0, true},
    {"Twist", Row::eNumber, 0, 0, 0, true},
};

// Each kind's rows fit the base's property slots.
constexpr size_t kMostRows =
    std::max({std::size(kAimRows), std::size(kParentRows), std::size(kPositionRows), std::size(kRotationRows),
              std::size(kScaleRows), std::size(kSingleChainIKRows)});
// DeclareProperties writes mOwn without a check, so this is what stops an oversized table, at
// compile time. A new table has to be added to the list above to be covered; the custom kind has
// no rows and needs no entry.
static_assert(kMostRows <= size_t(FbxConstraint::kMaxOwnProperties));

}  // namespace

// The last two values are constrainedRow and sourceRow: row 0 holds the constrained object and row
// 1 the sources. For aim, that makes "Aim At Object" the source, while "World Up Object" at row 2
// is not counted by SourceCount. These constants get external linkage from the extern declarations
// in the included header; without them, const would keep them local to this file.
const FbxConstraintLayout kFbxConstraintAimLayout = {FbxConstraintKind::eAim, kAimRows, 0, 1};
const FbxConstraintLayout kFbxConstraintParentLayout = {FbxConstraintKind::eParent, kParentRows, 0, 1};
const FbxConstraintLayout kFbxConstraintPositionLayout = {FbxConstraintKind::ePosition, kPositionRows, 0, 1};
const FbxConstraintLayout kFbxConstraintRotationLayout = {FbxConstraintKind::eRotation, kRotationRows, 0, 1};
const FbxConstraintLayout kFbxConstraintScaleLayout = {FbxConstraintKind::eScale, kScaleRows, 0, 1};
// With -1 for both, ConstrainedObject returns null and SourceCount 0 even when joints and an
// effector are connected.
const FbxConstraintLayout kFbxConstraintSingleChainIKLayout = {FbxConstraintKind::eSingleChainIK,
                                                               kSingleChainIKRows, -1, -1};
// No rows of its own, so only Active, Lock and Weight are declared beyond what FbxObject declares.
const FbxConstraintLayout kFbxConstraintCustomLayout = {FbxConstraintKind::eCustom, {}, -1, -1};

}  // namespace vuvuvu
