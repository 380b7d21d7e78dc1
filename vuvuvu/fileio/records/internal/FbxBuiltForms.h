#pragma once
// What the readers build from a file's arrays beyond the values they decode, spent
// from the file's account (FbxFieldReadProtocol::Spend) before it is allocated: one
// row per built form with its bytes per item, so a form's size is written once. A
// refusal is the account's (code 7, the field file's "File is corrupted" text) and is
// counted as an array read's, so the read ends failed by CheckAccountKept.

#include <cstdint>

namespace vuvuvu {

class FbxFieldFile;

enum class FbxBuiltForm : uint8_t {
    // A control point's fourth double, beside the three decoded in place.
    ePointWidth,
    // A control point of four doubles converted from values stored otherwise.
    eConvertedPoint,
    // A polygon's record, per polygon a corner list closes.
    ePolygonRecord,
    // A point of a shape's own set: a copy of its base's, or one per stored index.
    eShapePoint,
    // A normal item of a shape: a copy of its base's, or one per stored triple.
    eShapeNormal,
    // A shape's point index, or a position kept beside it, per stored index.
    eShapeIndex,
    // An item of a newer shape's layer element rebuilt in its base's layout, or a copy
    // of one (at most four doubles).
    eShapeLayerItem,
    // A weight per influence or blend index, written whether or not the file gives one.
    eInfluenceWeight,
    // A double of a layer item beyond those decoded into it in place (the fourth
    // beside three stored, or every one converted from values stored otherwise).
    eLayerDouble,
    // A stored byte kept as an int, beside the decoded bytes.
    eByteAsInt,
    // A node of a parsed XML tree (a container template file), and a byte of the text
    // its nodes copy, as the parse counted them (base/xml/FbxXmlBoundedRead.h).
    eXmlTreeNode,
    eXmlTreeTextByte,
    // A property a Definitions template makes on an object of its class that lacks
    // it (entry, definition and value), and a byte of a text or blob value the
    // template copies onto the object.
    eTemplateProperty,
    eTemplateValueByte,
};

// Spends `items` of the form, and only when the decode of `thenDecoded` more bytes
// would fit as well; false, with the account's code set, when they would not. No
// items (or a negative count) spend nothing.
bool SpendBuilt(FbxFieldFile& file, FbxBuiltForm form, int64_t items, int64_t thenDecoded = 0);

// Whether the open field's values decode straight into storage of the type the code
// names ('d' doubles, 'i' ints): an array stored with that code, or a text array.
// Values of any other type are decoded aside and converted, or read one by one.
bool DecodesInPlace(FbxFieldFile& file, char code);

// The whole points a stored "Vertices" array of `valueCount` doubles makes (one or two
// values past the last whole point are ignored), spent first: their fourth doubles
// when the values decode in place, all four otherwise; 0 when the account refuses them
// or the decode of all the values that follows.
int32_t SpendStoredPoints(FbxFieldFile& file, int32_t valueCount);

// The polygons a stored "PolygonVertexIndex" makes (one per closing, negative corner,
// and one for corners after the last closing one), their records spent before they
// are made; -1 when the account refuses them.
int32_t SpendStoredPolygonRecords(FbxFieldFile& file, const int32_t* corners, int32_t count);

}  // namespace vuvuvu
