// The layer-element check messages, by kind.

#include "vuvuvu/fileio/records/internal/FbxLayerElementChecks.h"

#include <iterator>

namespace vuvuvu {
namespace {

// The two messages of one kind of index array. Both point to string literals, so they stay valid
// for the whole run and nobody frees them.
struct IndexKindNames {
    // Chosen when the array has the wrong number of elements.
    const char* count;
    // Chosen when an element of the array holds an index that is out of range.
    const char* value;
};

// By kind number, 1 to 14.
constexpr IndexKindNames kIndexKindNames[] = {
    {"[LayerElement] Bad number of elements in array (NormalsIndex)",
     "[LayerElement] Bad value in array (NormalsIndex) would cause an out of bounds access"},
    {"[LayerElement] Bad number of elements in array (BinormalsIndex)",
     "[LayerElement] Bad value in array (BinormalsIndex) would cause an out of bounds access"},
    {"[LayerElement] Bad number of elements in array (TangentsIndex)",
     "[LayerElement] Bad value in array (TangentsIndex) would cause an out of bounds access"},
    {"[LayerElement] Bad number of elements in array (Materials)",
     "[LayerElement] Bad value in array (Materials) would cause an out of bounds access"},
    {"[LayerElement] Bad number of elements in array (PolygonGroup)",
     "[LayerElement] Bad value in array (PolygonGroup) would cause an out of bounds access"},
    {"[LayerElement] Bad number of elements in array (UVIndex)",
     "[LayerElement] Bad value in array (UVIndex) would cause an out of bounds access"},
    {"[LayerElement] Bad number of elements in array (VertexColorsIndex)",
     "[LayerElement] Bad value in array (VertexColorsIndex) would cause an out of bounds access"},
    {"[LayerElement] Bad number of elements in array (Smoothing)",
     "[LayerElement] Bad value in array (Smoothing) would cause an out of bounds access"},
    {"[LayerElement] Bad number of elements in array (VertexCrease)",
     "[LayerElement] Bad value in array (VertexCrease) would cause an out of bounds access"},
    {"[LayerElement] Bad number of elements in array (EdgeCrease)",
     "[LayerElement] Bad value in array (EdgeCrease) would cause an out of bounds access"},
    {"[LayerElement] Bad number of elements in array (Hole)",
     "[LayerElement] Bad value in array (Hole) would cause an out of bounds access"},
    {"[LayerElement] Bad number of elements in array (UserData)",
     "[LayerElement] Bad value in array (UserData) would cause an out of bounds access"},
    {"[LayerElement] Bad number of elements in array (Visibility)",
     "[LayerElement] Bad value in array (Visibility) would cause an out of bounds access"},
    {"[LayerElement] Bad number of elements in array (Texture)",
     "[LayerElement] Bad value in array (Texture) would cause an out of bounds access"},
};

}  // namespace

// Gives the message for a kind number, or null for a kind outside the table, which the caller has
// to expect. For example, kind 6 with countProblem true gives the element-count message for
// UVIndex, and with false the bad-value one.
const char* LayerElementCheckMessage(int32_t kind, bool countProblem) {
    // The upper limit follows the size of the table, so a row added at the end is covered without
    // a change here. Both limits are needed: kind 0 would otherwise read index -1, and kind 15
    // would read past the last row.
    if (kind < 1 || kind > static_cast<int32_t>(std::size(kIndexKindNames))) return nullptr;
    // Kinds count from 1 and rows from 0, so kind 14 reads row 13, the Texture one. A row's
    // position is its key, and reordering the table would give wrong messages.
    const IndexKindNames& names = kIndexKindNames[kind - 1];
    return countProblem ? names.count : names.value;
}

}  // namespace vuvuvu
