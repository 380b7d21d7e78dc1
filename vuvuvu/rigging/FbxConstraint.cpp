/*
 * Turns a constraint kind's table of rows into properties on the object and answers questions
 * about constrained object and sources through them. DeclareProperties declares three common
 * properties, then one per row of Layout(), keeping each reference in mOwn at its row's index. The
 * layout's constrainedRow and sourceRow index that same array, so the object queries go through
 * OwnProperty and find nothing until the properties are declared. The parent constraint's offsets
 * bypass the table: they are looked up by name on each call.
 */
#include "vuvuvu/rigging/FbxConstraint.h"

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/rigging/FbxConstraintKinds.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {
namespace {

// With both rows at -1, OwnProperty gives an invalid reference, so ConstrainedObject returns null
// and SourceCount 0.
const FbxConstraintLayout kBaseLayout = {FbxConstraintKind::eNone, {}, -1, -1};

// Defaults travel as doubles whatever the type: x 1 on a bool row becomes true, x 4 on an enum row
// becomes 4. Enum and object rows ignore the animatable flag.
FbxPropertyRef DeclareConstraintRow(const FbxAttributeDeclarer& declare,
                                    const FbxConstraintPropertyRow& row) {
    const FbxAnimatable animatable = row.animatable ? FbxAnimatable::eYes : FbxAnimatable::eNo;
    switch (row.type) {
        case FbxConstraintPropertyRow::eBool:
            return declare.Bool(row.name, row.x != 0.0, animatable);
        case FbxConstraintPropertyRow::eWeight:
            return declare.Number(row.name, row.x, animatable, FbxWeightDataType);
        case FbxConstraintPropertyRow::eNumber:
            return declare.Number(row.name, row.x, animatable);
        case FbxConstraintPropertyRow::eEnum:
            return declare.PlainEnum(row.name, int32_t(row.x));
        case FbxConstraintPropertyRow::eVector:
            return declare.Vector(row.name, row.x, row.y, row.z, animatable);
        case FbxConstraintPropertyRow::eObject:
            return declare.Object(row.name);
    }
    return {};
}

}  // namespace

constinit FbxClassHandle FbxConstraint::ClassId;

FbxObject* FbxConstraint::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxConstraint>(manager, name, source);
}

const FbxConstraintLayout& FbxConstraint::Layout() const {
    return kBaseLayout;
}

// Layout() is virtual, so this has to run on a fully built object; from this class's constructor
// it would see kBaseLayout and declare no rows.
void FbxConstraint::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer declare(RootProperty(), firstInstance);
    mActive = declare.Bool("Active", true);
    mLock = declare.Bool("Lock", false);
    mWeight = declare.Number("Weight", 100.0, FbxAnimatable::eYes, FbxWeightDataType);
    const std::span<const FbxConstraintPropertyRow> rows = Layout().rows;
    // Nothing here checks the bound of mOwn; a layout must keep to kMaxOwnProperties rows.
    for (size_t i = 0; i < rows.size(); ++i) mOwn[i] = DeclareConstraintRow(declare, rows[i]);
}

FbxPropertyRef FbxConstraint::OwnProperty(int32_t row) const {
    // The size is cast to signed to compare with row. With 11 rows, 10 is the last valid row, and
    // both -1 and 11 give an invalid reference.
    if (row < 0 || row >= int32_t(Layout().rows.size())) return {};
    return mOwn[row];
}

// Only the first object connected to the property counts.
FbxObject* FbxConstraint::ConstrainedObject() const {
    const FbxPropertyRef property = OwnProperty(Layout().constrainedRow);
    if (!property.IsValid()) return nullptr;
    property.NotifyOwnerBeforeGet();
    return property.GetSourceAt(0);
}

int32_t FbxConstraint::SourceCount() const {
    const FbxPropertyRef property = OwnProperty(Layout().sourceRow);
    return property.IsValid() ? property.GetSourceCount() : 0;
}

FbxObject* FbxConstraint::SourceAt(int32_t index) const {
    const FbxPropertyRef property = OwnProperty(Layout().sourceRow);
    return property.IsValid() ? property.GetSourceAt(index) : nullptr;
}

// --- Parent offsets ---

namespace {

// The name is built from the source's current name, so "Arm" looks for "Arm.Offset R", and sources
// sharing a name share one property.
FbxPropertyRef SourceOffsetProperty(const FbxObject& constraint, const FbxObject* source,
                                    const char* suffix) {
    if (!source) return {};
    FbxCharString name(source->GetName());
    name.AppendString(FbxCharString(suffix));
    return constraint.RootProperty().FindChildByName(name.Text(), FbxNameMatch::eExact);
}

FbxVec4 SourceOffset(const FbxPropertyRef& property) {
    if (!property.IsValid()) return {0.0, 0.0, 0.0, 1.0};
    const FbxVec4 offset = FbxReadVectorProperty(property);
    return {offset.X(), offset.Y(), offset.Z(), 1.0};
}

}  // namespace

FbxPropertyRef FbxConstraintParent::RotationOffsetProperty(const FbxObject* source) const {
    return SourceOffsetProperty(*this, source, ".Offset R");
}

FbxPropertyRef FbxConstraintParent::TranslationOffsetProperty(const FbxObject* source) const {
    return SourceOffsetProperty(*this, source, ".Offset T");
}

FbxVec4 FbxConstraintParent::SourceRotationOffset(const FbxObject* source) const {
    return SourceOffset(RotationOffsetProperty(source));
}

FbxVec4 FbxConstraintParent::SourceTranslationOffset(const FbxObject* source) const {
    return SourceOffset(TranslationOffsetProperty(source));
}

// The property is never created here. The caller's w is passed along, but SourceRotationOffset
// reads back w as 1.
void FbxConstraintParent::SetSourceRotationOffset(const FbxObject* source, const FbxVec4& offset) {
    const FbxPropertyRef property = RotationOffsetProperty(source);
    if (property.IsValid()) property.SetValueTyped(&offset, FbxValueType::Vector4, true);
}

}  // namespace vuvuvu
