#pragma once
// A fixture's records written again through the library's own field writer, record by
// record, so a reading test can show that the library's files read like the fixture
// writer's.

#include <gtest/gtest.h>

#include <string>

#include "tests/fieldfile/FbxFixtures.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu::testing {

// One record's values, typed as the binary file stores them; false for a type the
// copy does not know.
inline bool CopyFieldValues(FbxFieldFile& from, FbxFieldFile& to) {
    while (from.RemainingValueCount() > 0) {
        const int32_t before = from.RemainingValueCount();
        int32_t n = 0;
        switch (from.CurrentValueType()) {
            case 'C':
                to.WriteCharValue(from.ReadCharValue());
                break;
            case 'Y':
                to.WriteShortValue(from.ReadShortValue());
                break;
            case 'I':
                to.WriteIntValue(from.ReadIntValue());
                break;
            case 'L':
                to.WriteInt64Value(from.ReadInt64Value());
                break;
            case 'F':
                to.WriteFloatValue(from.ReadFloatValue());
                break;
            case 'D':
                to.WriteDoubleValue(from.ReadDoubleValue());
                break;
            case 'S':
                to.WriteStringValue(from.ReadStringValue());
                break;
            case 'R': {
                const void* bytes = from.ReadBinaryValue(n);
                to.WriteRawValue(bytes, n);
                break;
            }
            case 'i': {
                const int32_t* items = from.ReadIntArrayValue(n);
                to.WriteIntArrayValue(n, items);
                break;
            }
            case 'd': {
                const double* items = from.ReadDoubleArrayValue(n);
                to.WriteDoubleArrayValue(n, items);
                break;
            }
            default:
                ADD_FAILURE() << "value type " << from.CurrentValueType();
                return false;
        }
        if (from.RemainingValueCount() >= before) {
            ADD_FAILURE() << "a value read did not move on";
            return false;
        }
    }
    return true;
}

inline bool CopyFieldBlock(FbxFieldFile& from, FbxFieldFile& to, int32_t depth) {
    for (int32_t i = 0; i < from.FieldCount(); ++i) {
        int32_t occurrence = 0;
        const std::string name = from.FieldNameAt(i, &occurrence);
        // The writer puts its own header records in.
        if (depth == 0 &&
            (name == "FBXHeaderExtension" || name == "FileId" || name == "CreationTime" || name == "Creator"))
            continue;
        if (!from.OpenReadFieldAt(name.c_str(), occurrence)) return false;
        to.BeginWriteField(name.c_str());
        bool ok = CopyFieldValues(from, to);
        if (ok && from.EnterReadBlock()) {
            to.BeginWriteBlock();
            ok = CopyFieldBlock(from, to, depth + 1);
            to.EndWriteBlock();
            from.LeaveReadBlock();
        }
        to.EndWriteField();
        from.CloseReadField();
        if (!ok) return false;
    }
    return true;
}

// The records of a 64-bit binary fixture written by the library into a scratch file
// of the given version and form (binary with compressed arrays, or text).
inline std::string WriteFieldFileCopy(const char* fixture, const std::string& copyName, int32_t version,
                                      bool binary) {
    FbxErrorState readStatus, writeStatus;
    FbxFieldFile from(FbxRecordWidth::eWide, readStatus);
    from.SetVersion7Mode(true);
    EXPECT_TRUE(from.OpenFileForRead(FixturePath(fixture).c_str(), nullptr, false, true, nullptr))
        << readStatus.MessageText();
    FbxFieldFile to(version >= 7500 ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow, writeStatus);
    to.SetVersion7Mode(true);
    to.SetCompressArrays(binary);
    const std::string path = ScratchPath(copyName);
    EXPECT_TRUE(to.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, version, binary,
                                      false, nullptr));
    EXPECT_TRUE(CopyFieldBlock(from, to, 0));
    EXPECT_TRUE(to.Close()) << writeStatus.MessageText();
    from.Close();
    return path;
}

}  // namespace vuvuvu::testing
