// The array reads the geometry, layer-element, deformer and shape readers share:
// an array value of the current record decoded straight into its final storage,
// and the checked read of a layer element's index record, which is what keeps a
// damaged file from leaving indices that would later read outside an element.

#include <climits>
#include <cstring>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/internal/FbxLayerElementChecks.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {
namespace {

// Passing the decoder as a member pointer lets one template serve integers, floats, doubles and
// bools. It takes the room available in items and returns how many it wrote.
template <typename T>
using ArrayDecoder = int32_t (FbxFieldFile::*)(T* out, int32_t capacity);

// The element array must hold items of exactly the decoded type: the decoder writes
// its items in place, with no conversion.
template <typename T>
int32_t DecodeIntoChannelArray(FbxFieldFile* file, FbxLayerChannelArray& array, FbxValueType itemType,
                               ArrayDecoder<T> decode) {
    if (array.GetValueType() != itemType) {
        array.ReallocItems(0);
        return 0;
    }
    const int32_t count = file ? file->ArrayValueCount() : 0;
    // The array is sized before it is locked for writing. Zero filling is skipped because the
    // decoder overwrites each item, and a short read empties the array anyway.
    if (count <= 0 || !array.ReallocItems(count, /*noZero=*/true) || !array.AcquireWrite()) {
        array.ReallocItems(0);
        return 0;
    }
    void* items = nullptr;
    array.ItemAddressLocked(0, items);
    // A null address counts as nothing read, so it ends in the mismatch branch below.
    const int32_t read = items ? (file->*decode)(static_cast<T*>(items), count) : 0;
    // The lock is given back before the array may be resized to nothing.
    array.ReleaseWrite();
    // All or nothing: if 12 items were announced and 10 decoded, the array is emptied and 0
    // returned, so the 2 unwritten items are never seen.
    if (read != count) {
        array.ReallocItems(0);
        return 0;
    }
    return count;
}

// Same all-or-nothing rule for a plain array, whose item type is fixed by the template, so it
// needs neither the type test nor the write lock.
template <typename T>
int32_t DecodeIntoDynArray(FbxFieldFile* file, FbxDynArray<T>& out, ArrayDecoder<T> decode) {
    const int32_t count = file ? file->ArrayValueCount() : 0;
    if (count <= 0 || !out.Resize(count)) {
        out.Resize(0);
        return 0;
    }
    const int32_t read = (file->*decode)(out.Data(), count);
    if (read != count) {
        out.Resize(0);
        return 0;
    }
    return count;
}

void ReportIndexFault(FbxErrorState& status, int32_t code, int32_t kind) {
    // The invalid-parameter code selects the wording for a wrong count, and another code the
    // wording for a bad index. A kind without a text gets the code's default message.
    const char* text = LayerElementCheckMessage(kind, code == eFbxInvalidParameter);
    if (!text) {
        status.SetCodeDefault(code);
        return;
    }
    status.SetCodeAndMessage(code, "%s", text);
}

// Values must lie strictly between the bounds; a shape's indexed element may hold
// more entries than its base geometry has places.
struct IndexBounds {
    // Both bounds are exclusive, so -1 here makes 0 the smallest index allowed, and an upper bound
    // of 0 allows none.
    int32_t lower = -1;
    int32_t upper = 0;
    int32_t expected = 0;
    bool atLeastExpected = false;
};

IndexBounds BoundsFor(FbxObject* owner, FbxGeometry* geometry, FbxShape* shape, FbxLayerChannel& element,
                      int32_t kind) {
    FbxNode* node = geometry ? geometry->GetNode() : nullptr;
    // Without a geometry or a node the count is 0, which leaves material indices unbounded above.
    const int32_t materialCount = node ? node->CountSourceMaterials() : 0;
    const FbxLayerMappingMode mapping = element.GetMappingMode();
    IndexBounds bounds;
    // The unchecked cast relies on the caller having confirmed that the owner is a geometry or a
    // shape.
    bounds.expected = FbxSceneValidator::ExpectedElementCount(static_cast<FbxGeometryBase*>(owner), mapping);
    const bool perCorner = mapping == FbxLayerMappingMode::eByPolygonVertex ||
                           mapping == FbxLayerMappingMode::eByPolygon ||
                           mapping == FbxLayerMappingMode::eByEdge;
    // A lower bound of -2 lets -1 through for these three mappings; the others start at 0.
    bounds.lower = perCorner ? -2 : -1;
    const bool fixed = kind == FbxLayerKind::eMaterial || kind == FbxLayerKind::eDiffuseTexture ||
                       kind == FbxLayerKind::ePolygonGroup;
    if (kind == FbxLayerKind::eMaterial) {
        bounds.upper = materialCount != 0 ? bounds.expected : INT32_MAX;
    } else if (kind == FbxLayerKind::eDiffuseTexture) {
        bounds.upper = mapping == FbxLayerMappingMode::eAllSame ? INT32_MAX : bounds.expected;
    } else if (kind == FbxLayerKind::ePolygonGroup) {
        // Group numbers index nothing: bounding them by the (absent) direct values
        // would refuse every group.
        bounds.upper = INT32_MAX;
    } else {
        bounds.upper = bounds.expected;
    }
    if (element.GetReferenceMode() != FbxLayerReferenceMode::eDirect) {
        // Indices point into the direct values, so those must have been read before the index
        // record. With 24 corners sharing 8 values, 24 indices are expected, each from -1 to 7.
        // The three fixed kinds keep the bound chosen above.
        if (!fixed) bounds.upper = element.GetDirectArray().GetCount();
        if (shape) {
            bounds.lower = -2;
            bounds.atLeastExpected = true;
        }
    }
    return bounds;
}

}  // namespace

int32_t FbxFileReaderV7::ReadIntArray(FbxLayerChannelArray& array) {
    return DecodeIntoChannelArray<int32_t>(mPrivate->fieldFile.get(), array, FbxValueType::Integer,
                                           &FbxFieldFile::ReadIntArrayInto);
}

int32_t FbxFileReaderV7::ReadFloatArray(FbxLayerChannelArray& array) {
    return DecodeIntoChannelArray<float>(mPrivate->fieldFile.get(), array, FbxValueType::Float,
                                         &FbxFieldFile::ReadFloatArrayInto);
}

int32_t FbxFileReaderV7::ReadDoubleArray(FbxLayerChannelArray& array) {
    return DecodeIntoChannelArray<double>(mPrivate->fieldFile.get(), array, FbxValueType::Number,
                                          &FbxFieldFile::ReadDoubleArrayInto);
}

int32_t FbxFileReaderV7::ReadBoolArray(FbxLayerChannelArray& array) {
    return DecodeIntoChannelArray<bool>(mPrivate->fieldFile.get(), array, FbxValueType::Bool,
                                        &FbxFieldFile::ReadBoolArrayInto);
}

int32_t FbxFileReaderV7::ReadIntArrayInto(FbxDynArray<int32_t>& out) {
    return DecodeIntoDynArray<int32_t>(mPrivate->fieldFile.get(), out, &FbxFieldFile::ReadIntArrayInto);
}

int32_t FbxFileReaderV7::ReadDoubleArrayInto(FbxDynArray<double>& out) {
    return DecodeIntoDynArray<double>(mPrivate->fieldFile.get(), out, &FbxFieldFile::ReadDoubleArrayInto);
}

int32_t FbxFileReaderV7::ReadFloatArrayInto(FbxDynArray<float>& out) {
    return DecodeIntoDynArray<float>(mPrivate->fieldFile.get(), out, &FbxFieldFile::ReadFloatArrayInto);
}

void FbxFileReaderV7::ReadRawBytes(int32_t size, void* buffer) {
    // With no size or no buffer nothing is written.
    if (size <= 0 || !buffer) return;
    int32_t count = 0;
    const uint8_t* bytes = mPrivate->fieldFile ? mPrivate->fieldFile->ReadByteArrayValue(count) : nullptr;
    // The buffer is always filled to its full size: for 16 bytes asked, a value of 10 is followed
    // by 6 zeros, and one of 20 is cut to its first 16. A missing value gives 16 zeros.
    const int32_t copied = bytes && count > 0 ? (count < size ? count : size) : 0;
    if (copied > 0) std::memcpy(buffer, bytes, static_cast<size_t>(copied));
    std::memset(static_cast<uint8_t*>(buffer) + copied, 0, static_cast<size_t>(size - copied));
}

FbxLayerMappingMode FbxFileReaderV7::MappingModeFromName(const char* name) {
    return FbxLayerChannel::MappingModeFromWord(name);
}

FbxLayerReferenceMode FbxFileReaderV7::ReferenceModeFromName(const char* name) {
    return FbxLayerChannel::ReferenceModeFromWord(name);
}

// Returns the number of indices kept. In strict mode a wrong count or a bad index clears the whole
// element and returns 0.
int32_t FbxFileReaderV7::ReadLayerElementIndexArray(const char* recordName, FbxLayerChannelArray& indexArray,
                                                    FbxObject* owner, FbxLayerChannel* element,
                                                    int32_t kind) {
    FbxFieldFile* file = mPrivate->fieldFile.get();
    if (!file) return 0;
    // Relaxed mode returns what was decoded, without comparing it with the geometry or the
    // element.
    if (!mPrivate->strict) {
        if (!file->OpenReadField(recordName)) return 0;
        const int32_t count = ReadIntArray(indexArray);
        file->CloseReadField();
        return count;
    }
    auto* geometry = dynamic_cast<FbxGeometry*>(owner);
    auto* shape = dynamic_cast<FbxShape*>(owner);
    // Bounds cannot be worked out without these, so the record is not even opened.
    if ((!geometry && !shape) || !element) return 0;
    const IndexBounds bounds = BoundsFor(owner, geometry, shape, *element, kind);
    if (!file->OpenReadField(recordName)) return 0;
    const int32_t count = ReadIntArray(indexArray);
    file->CloseReadField();

    FbxErrorState& status = *mPrivate->status;
    // With 24 expected, an ordinary element needs exactly 24 indices, while an indexed shape
    // element may have 30 but not 20. A failed decode returns 0 and meets the same test.
    bool dropped = bounds.atLeastExpected ? count < bounds.expected : count != bounds.expected;
    if (dropped) ReportIndexFault(status, eFbxInvalidParameter, kind);
    // Runs even after a wrong count, so one record can report both faults.
    if (count > 0 && indexArray.AcquireWrite()) {
        void* items = nullptr;
        indexArray.ItemAddressLocked(0, items);
        auto* indices = static_cast<int32_t*>(items);
        for (int32_t i = 0; indices && i < count; ++i) {
            if (indices[i] > bounds.lower && indices[i] < bounds.upper) continue;
            ReportIndexFault(status, eFbxIndexOutOfRange, kind);
            // The scan stops at the first bad index and zeroes it and the rest: with an upper
            // bound of 8, the values 0, 3, 9, 2 become 0, 3, 0, 0. One range fault is therefore
            // reported per record.
            std::memset(indices + i, 0, sizeof(int32_t) * static_cast<size_t>(count - i));
            dropped = true;
            break;
        }
        indexArray.ReleaseWrite();
    }
    if (dropped) {
        // The direct values go as well, since they are of no use without valid indices.
        element->Clear();
        return 0;
    }
    return count;
}

}  // namespace vuvuvu
