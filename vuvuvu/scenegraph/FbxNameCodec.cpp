#include "vuvuvu/scenegraph/FbxNameCodec.h"

#include "vuvuvu/base/FbxMemory.h"
#include "vuvuvu/base/FbxOwned.h"

namespace vuvuvu {

FbxNameCodec::~FbxNameCodec() {
    ClearNames();
}

void FbxNameCodec::ClearNames() {
    for (int32_t i = 0; i < mNames.Count(); ++i) {
        FbxDelete(static_cast<FbxCharString*>(mNames.ItemAt(i)));
    }
    mNames.Clear();
}

void FbxNameCodec::AddName(const char* name, const char* text) {
    FbxOwned<FbxCharString> copy(FbxNew<FbxCharString>(text));
    mNames.Add(name, copy.get());
    (void)copy.release();  // the table's now
}

}  // namespace vuvuvu
