#pragma once
// The base of the name codecs the FBX readers run over a scene's object names
// (the import framework holds the codecs themselves): the separator of the
// codec's namespaces and the names it has met, each with a text the codec owns.

#include <cstdint>

#include "vuvuvu/base/FbxCharString.h"
#include "vuvuvu/base/FbxNameTable.h"

namespace vuvuvu {

class FbxScene;
class FbxNameRecord;

class FbxNameCodec {
public:
    explicit FbxNameCodec(int32_t separator) : mSeparator(separator) {}
    FbxNameCodec(const FbxNameCodec&) = delete;
    FbxNameCodec& operator=(const FbxNameCodec&) = delete;
    virtual ~FbxNameCodec();

    virtual bool DecodeScene(FbxScene* scene) = 0;
    virtual bool EncodeScene(FbxScene* scene) = 0;
    virtual bool DecodeName(FbxNameRecord& name) = 0;
    virtual bool EncodeName(FbxNameRecord& name, bool keepReserved) = 0;
    // Frees every text and empties the table.
    virtual void ClearNames();

    int32_t GetSeparator() const { return mSeparator; }
    const FbxNameTable& NamesSeen() const { return mNames; }

protected:
    // The codec keeps a copy of the text under the name.
    void AddName(const char* name, const char* text);

private:
    int32_t mSeparator;
    FbxNameTable mNames{20};
};

}  // namespace vuvuvu
