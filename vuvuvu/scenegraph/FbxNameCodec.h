#pragma once
// The base of the name codecs the FBX 5 and FBX 6 readers run over a scene's
// object names (the import framework holds the codecs themselves). Names in
// those files may carry a clash suffix ("_ncl1_" and a count, or a count in
// parentheses) that made them unique, and a case suffix ("_ncl2_" with the
// masks "ul<lower>" and "lu<upper>") that recorded their letter case. Decoding
// undoes both; it is the same for every codec. Encoding, which the writers of
// those formats use, is each codec's own, and counts the names met in a table
// of entries the codec owns.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/text/FbxNameTable.h"

namespace vuvuvu {

class FbxScene;
class FbxNameRecord;

class FbxNameCodec {
public:
    // A name met while encoding and how often it has been met again.
    struct Entry {
        FbxCharString name;
        int32_t useCount = 0;
    };

    explicit FbxNameCodec(int32_t separator) : mSeparator(separator) {}
    FbxNameCodec(const FbxNameCodec&) = delete;
    FbxNameCodec& operator=(const FbxNameCodec&) = delete;
    virtual ~FbxNameCodec();

    virtual bool DecodeScene(FbxScene* scene) = 0;
    virtual bool EncodeScene(FbxScene* scene) = 0;
    // The record's current name without its clash suffix and with its case
    // suffix applied; false, the record untouched, when it carries neither (or
    // only a case suffix whose masks do not fit the name).
    virtual bool DecodeName(FbxNameRecord& name);
    virtual bool EncodeName(FbxNameRecord& name, bool keepReserved) = 0;
    // Frees every entry and empties the table.
    virtual void ClearNames();

    int32_t GetSeparator() const { return mSeparator; }
    const FbxNameTable& NamesSeen() const { return mNames; }
    // Null when the name has not been met (names compare without regard to case).
    Entry* FindName(const char* name) const;

    // The steps of decoding, each on a name in place. The clash suffix: from the
    // first "_ncl1_", or a parenthesised count of digits at the end, up to a
    // case suffix that follows (kept for the case step). False, the name
    // unchanged, when there is none.
    static bool StripClashSuffix(FbxCharString& name);
    // The case suffix from the first "_ncl2_": the lower-case mask lowers, then
    // the upper-case mask raises, the characters of its set bits, and the name is
    // cut before the suffix. False when there is no suffix, or when a mask is
    // below 1 or has bits beyond the name (that mask then counts as 0).
    static bool ApplyCaseSuffix(FbxCharString& name);
    // No more set bits than characters and none at or past the length.
    static bool IsMaskInRange(uint32_t mask, int32_t length);
    // "_ncl1_" and the count after the name.
    static FbxCharString AppendClashSuffix(const char* name, int32_t count);

protected:
    // A new entry {copy of the name, count 0} filed under the name.
    Entry* AddName(const char* name);
    // The encoding both formats share: a name met before gets "_ncl1_" and the
    // entry's count of repeats (true); a name holding the separator takes the
    // text before the last one as namespace prefix; the name is then filed.
    bool RecordName(FbxNameRecord& name);

private:
    int32_t mSeparator;
    FbxNameTable mNames{20};
};

}  // namespace vuvuvu
