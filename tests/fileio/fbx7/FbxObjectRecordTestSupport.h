#pragma once
// Drives one object reader of the FBX 7 reader on one record of a fixture: the
// record of the Objects section with the given type and name is opened, its block
// entered, and the test's reading step runs there, as the object dispatch would.

#include <gtest/gtest.h>

#include <string>

#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu::testing {

class FbxObjectRecordTest : public FbxReaderV7Test {
protected:
    FbxFieldFile& File() { return *mReader->GetFieldFile(); }

    // Runs step() inside the block of the named record; false when there is none.
    template <typename Step>
    bool AtRecord(const char* type, const char* name, Step step) {
        FbxFieldFile& file = File();
        file.RewindReadBlock();
        if (!file.OpenReadField("Objects")) return false;
        bool found = false;
        if (file.EnterReadBlock()) {
            const int32_t count = file.CountFields(type);
            for (int32_t k = 0; k < count && !found; ++k) {
                if (!file.OpenReadFieldAt(type, k)) break;
                ReadStoredInteger(file);
                if (std::string(RemoveNameSpacePrefix(file.ReadStringValue())) == name &&
                    file.EnterReadBlock()) {
                    found = true;
                    step();
                    file.LeaveReadBlock();
                }
                file.CloseReadField();
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
        return found;
    }
};

}  // namespace vuvuvu::testing
