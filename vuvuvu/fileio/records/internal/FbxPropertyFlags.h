#pragma once
// The flags text of a property record ("A", "+", "U", "H", "L" and "M" with a digit)
// and how it sets a property's flag word.

#include <cstdint>
#include <string_view>

namespace vuvuvu {

class FbxPropertyRef;

// The bit a property gets when the reader had to make it.
constexpr uint32_t kFbxPropertyCreatedByReader = 0x8;

struct FbxPropertyFlagWord {
    uint32_t bits = 0;  // 0x2 "A", 0x4 "+", 0x10 "U", 0x20 "H", the "L" and "M" groups
    bool userDefined = false;
};

// "1" to "9" are 1 to 9, "a" to "e" 10 to 14; anything else, "0", "f" and the end of
// the text included, is 15.
int32_t PropertyFlagDigitValue(char character);
FbxPropertyFlagWord ParsePropertyFlags(std::string_view text);
// Each of the record's bits set or cleared where the property differs; the "L" and
// "M" groups replaced as a whole. Other bits stay.
void ApplyPropertyFlags(const FbxPropertyRef& property, const FbxPropertyFlagWord& flags);

}  // namespace vuvuvu
