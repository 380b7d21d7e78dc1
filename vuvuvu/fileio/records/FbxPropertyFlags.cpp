/*
 * Turns the flag letters of a property record into a bit word and brings a property's flags in
 * line with it. Most letters set one bit, while L and M each fill a four-bit group from the
 * character that follows them. Unknown characters are passed over.
 */
#include "vuvuvu/fileio/records/internal/FbxPropertyFlags.h"

#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {
namespace {

constexpr uint32_t kAnimatable = 0x2;
constexpr uint32_t kAnimated = 0x4;
constexpr uint32_t kUserDefined = 0x10;
constexpr uint32_t kHidden = 0x20;
constexpr uint32_t kLockGroup = 0x780;
constexpr int32_t kLockShift = 7;
constexpr uint32_t kMuteGroup = 0x7800;
constexpr int32_t kMuteShift = 11;

}  // namespace

// '1' to '9' give 1 to 9 and 'a' to 'e' give 10 to 14. Anything else gives 15, including '0' and
// the end of the text, so a bare L fills its whole group.
int32_t PropertyFlagDigitValue(char character) {
    if (character >= '1' && character <= '9') return character - '0';
    if (character >= 'a' && character <= 'e') return character - 'a' + 10;
    return 15;
}

FbxPropertyFlagWord ParsePropertyFlags(std::string_view text) {
    FbxPropertyFlagWord flags;
    const char* end = text.data() + text.size();
    for (const char* at = text.data(); at != end; ++at) {
        // The character after a group letter; the end of the text reads as the end.
        const char digit = at + 1 != end ? at[1] : '\0';
        switch (*at) {
            case 'A':
                flags.bits |= kAnimatable;
                break;
            case '+':
                flags.bits |= kAnimated;
                break;
            case 'U':
                flags.bits |= kUserDefined;
                flags.userDefined = true;
                break;
            case 'H':
                flags.bits |= kHidden;
                break;
            // The digit is looked at again as a character of its own afterwards.
            case 'L':
                // Clearing the group first lets the last L win. "La" gives 10 << 7, which is
                // 0x500.
                flags.bits =
                    (flags.bits & ~kLockGroup) | (uint32_t(PropertyFlagDigitValue(digit)) << kLockShift);
                break;
            case 'M':
                flags.bits =
                    (flags.bits & ~kMuteGroup) | (uint32_t(PropertyFlagDigitValue(digit)) << kMuteShift);
                break;
            default:
                break;
        }
    }
    return flags;
}

void ApplyPropertyFlags(const FbxPropertyRef& property, const FbxPropertyFlagWord& flags) {
    const uint32_t current = property.GetFlags();
    for (const uint32_t bit : {kAnimatable, kUserDefined, kAnimated, kHidden}) {
        if ((current & bit) != (flags.bits & bit)) property.SetFlag(bit, (flags.bits & bit) != 0);
    }
    for (const uint32_t group : {kLockGroup, kMuteGroup}) {
        if ((current & group) == (flags.bits & group)) continue;
        // The old bits go first, because setting alone would merge the two values: 0x500 followed
        // by 0x280 would end as 0x780.
        property.SetFlag(group, false);
        if (flags.bits & group) property.SetFlag(flags.bits & group, true);
    }
}

}  // namespace vuvuvu
