#pragma once
// Curve records in field files for the reading and writing tests: the fixture
// files of tests/fixtures/fbxcurves.py, a file opened inside its "Curve" record,
// and a curve stored into a new file.

#include <gtest/gtest.h>

#include <string>

#include "tests/fieldfile/FbxFixtures.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu::testing {

// Files from tests/fixtures/fbxcurves.py, in the fixture folder.
inline std::string CurveFixturePath(const std::string& name) {
    return FixturePath(name);
}

// A field file opened inside its first record of this name.
struct RecordFile {
    RecordFile(const std::string& path, FbxRecordWidth width, const char* record = "Curve")
        : file(width, status) {
        file.SetVersion7Mode(true);
        ok = file.OpenFileForRead(path.c_str(), nullptr, false, true, nullptr) &&
             file.OpenReadField(record) && file.EnterReadBlock();
    }
    FbxErrorState status;
    FbxFieldFile file;
    bool ok = false;
};

// A new file of that version holding one record of this name; `body` writes
// inside its block.
template <typename Body>
std::string WriteRecordFile(const std::string& name, bool binary, int32_t fileVersion, const char* record,
                            Body body) {
    FbxErrorState status;
    FbxFieldFile f(fileVersion >= 7500 ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow, status);
    f.SetVersion7Mode(fileVersion >= 7000);
    const std::string path = ScratchPath(name);
    EXPECT_TRUE(f.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, fileVersion, binary,
                                     false, nullptr))
        << status.MessageText();
    f.BeginWriteField(record);
    f.BeginWriteBlock();
    body(f);
    f.EndWriteBlock();
    f.EndWriteField();
    EXPECT_TRUE(f.Close()) << status.MessageText();
    return path;
}

}  // namespace vuvuvu::testing
