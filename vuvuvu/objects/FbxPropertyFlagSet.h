#pragma once
// The flag bits of one property in one table: a flag word and a mask word. A mask
// bit set means this table fixes that flag to its value in the flag word; a clear
// mask bit means the flag is read from the template.

#include <cstdint>

namespace vuvuvu {

// The flag bits in use; the letters are those of FBX property records.
enum FbxPropertyFlag : uint32_t {
    eFbxPropertyDeclared = 0x1,      // set by the classes on every property they declare
    eFbxPropertyAnimatable = 0x2,    // "A": a curve node may be added
    eFbxPropertyAnimated = 0x4,      // "+": a curve node is attached
    eFbxPropertyImported = 0x8,      // created by a reader that did not know it
    eFbxPropertyUserDefined = 0x10,  // "U"
    eFbxPropertyHidden = 0x20,       // "H"
    eFbxPropertyNotSavable = 0x40,   // the writers skip it
    eFbxPropertyLockAll = 0x780,     // one lock bit per component, bits 7 to 10
    eFbxPropertyMuteAll = 0x7800,    // one mute bit per component, bits 11 to 14
    eFbxPropertyAllFlags = 0x7FFFFF,
};

class FbxPropertyFlagSet {
public:
    // Everything inherited.
    FbxPropertyFlagSet() = default;

    // Every one of the 23 flags fixed, to the bits of values.
    static FbxPropertyFlagSet AllFixed(uint32_t values) {
        FbxPropertyFlagSet set;
        set.SetMasked(eFbxPropertyAllFlags, values);
        return set;
    }

    void Init(uint32_t bits) { mFlags = mMask = bits; }
    void Clear() { mFlags = mMask = 0; }
    bool Set(uint32_t bits, bool on) {
        mMask |= bits;
        mFlags = on ? (mFlags | bits) : (mFlags & ~bits);
        return true;
    }
    void SetMasked(uint32_t mask, uint32_t values) {
        mFlags = (mFlags & ~mask) | (values & mask);
        mMask |= mask;
    }
    void Fix(uint32_t bits) { mMask |= bits; }
    void Unfix(uint32_t bits) { mMask &= ~bits; }

    bool IsInherited(uint32_t bits) const { return (mMask & bits) == 0; }
    // Only the fixed bits of the flag word count: a bit unfixed after it was set
    // must not shadow what the template says.
    uint32_t Merge(uint32_t inherited) const { return (inherited & ~mMask) | (mFlags & mMask); }
    bool SameBits(const FbxPropertyFlagSet& other, uint32_t bits) const {
        return ((mFlags ^ other.mFlags) & bits) == 0;
    }

    uint32_t FlagWord() const { return mFlags; }
    uint32_t MaskWord() const { return mMask; }

private:
    uint32_t mFlags = 0;
    uint32_t mMask = 0;
};

}  // namespace vuvuvu
