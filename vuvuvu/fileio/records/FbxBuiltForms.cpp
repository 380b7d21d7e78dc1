/*
 * Works out how many bytes readers will build from stored values and asks the field file whether
 * they may be spent. The helpers for points and polygons derive an item count and pass it through
 * SpendBuilt, which multiplies it by the form's size. Callers ask before they build, and a refusal
 * means building nothing.
 */
#include "vuvuvu/fileio/records/internal/FbxBuiltForms.h"

#include <cassert>

#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/base/xml/FbxXmlBoundedRead.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"
#include "vuvuvu/geometry/FbxMeshTopology.h"

namespace vuvuvu {
namespace {

// What a property made like a template's holds in the optimised program: its table
// entry, its definition and its value cell, with the heap's headers.
constexpr int64_t kTemplatePropertyBytes = 384;

struct BuiltFormRow {
    FbxBuiltForm form;
    int64_t bytesPerItem;
};

// BytesPerItem indexes this table by the enum's value, so the rows must keep the enum's order.
constexpr BuiltFormRow kBuiltForms[] = {
    {FbxBuiltForm::ePointWidth, int64_t(sizeof(double))},
    {FbxBuiltForm::eConvertedPoint, int64_t(sizeof(FbxVec4))},
    {FbxBuiltForm::ePolygonRecord, int64_t(sizeof(FbxPolygonRecord))},
    {FbxBuiltForm::eShapePoint, int64_t(sizeof(FbxVec4))},
    {FbxBuiltForm::eShapeNormal, int64_t(sizeof(FbxVec4))},
    {FbxBuiltForm::eShapeIndex, int64_t(sizeof(int32_t))},
    {FbxBuiltForm::eShapeLayerItem, int64_t(sizeof(FbxVec4))},
    {FbxBuiltForm::eInfluenceWeight, int64_t(sizeof(double))},
    {FbxBuiltForm::eLayerDouble, int64_t(sizeof(double))},
    {FbxBuiltForm::eByteAsInt, int64_t(sizeof(int32_t))},
    {FbxBuiltForm::eXmlTreeNode, FbxXmlTreeSize::kBytesPerNode},
    {FbxBuiltForm::eXmlTreeTextByte, FbxXmlTreeSize::kBytesPerTextByte},
    {FbxBuiltForm::eTemplateProperty, kTemplatePropertyBytes},
    {FbxBuiltForm::eTemplateValueByte, 1},
};

int64_t BytesPerItem(FbxBuiltForm form) {
    const BuiltFormRow& row = kBuiltForms[size_t(form)];
    assert(row.form == form);
    return row.bytesPerItem;
}

}  // namespace

bool SpendBuilt(FbxFieldFile& file, FbxBuiltForm form, int64_t items, int64_t thenDecoded) {
    // Counts of stored items, a few times over at most: no product overflows.
    assert(items <= (int64_t(1) << 40));
    // No items cost nothing and pass without a call to Spend.
    return items <= 0 || FbxFieldReadProtocol::Spend(file, items * BytesPerItem(form), thenDecoded);
}

bool DecodesInPlace(FbxFieldFile& file, char code) {
    const char type = file.CurrentValueType();
    return type == code || (!file.IsBinary() && type == 'a');
}

int32_t SpendStoredPoints(FbxFieldFile& file, int32_t valueCount) {
    // Ten values make three points; the odd one is dropped. Doubles decoded in place cost one
    // further double a point, others a whole FbxVec4.
    const int32_t points = valueCount > 0 ? valueCount / 3 : 0;
    const FbxBuiltForm form =
        DecodesInPlace(file, 'd') ? FbxBuiltForm::ePointWidth : FbxBuiltForm::eConvertedPoint;
    return SpendBuilt(file, form, points, int64_t(valueCount) * int64_t(sizeof(double))) ? points : 0;
}

int32_t SpendStoredPolygonRecords(FbxFieldFile& file, const int32_t* corners, int32_t count) {
    if (count <= 0) return 0;
    // A negative corner closes a polygon, and a last corner that is not negative leaves one open,
    // counted here: 0, 1, -3, 4, 5 gives two. A refusal answers -1, since 0 means no corners.
    int32_t polygons = corners[count - 1] >= 0 ? 1 : 0;
    for (int32_t i = 0; i < count; ++i) polygons += corners[i] < 0 ? 1 : 0;
    return SpendBuilt(file, FbxBuiltForm::ePolygonRecord, polygons) ? polygons : -1;
}

}  // namespace vuvuvu
