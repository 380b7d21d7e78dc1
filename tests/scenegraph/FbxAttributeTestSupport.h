/*
 * Short readers that look up a property by its exact name and return its value as a plain C++
 * type, ready for use in an expectation.
 */
#pragma once
// Reading an attribute's properties by name in the tests, so a test states the
// names and values as files and callers see them.

#include <array>
#include <string>

#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"

namespace vuvuvu::attribute_test {

inline FbxPropertyRef Prop(const FbxObject* object, const char* name) {
    return object->RootProperty().FindChildByName(name, FbxNameMatch::eExact);
}

inline double Number(const FbxObject* object, const char* name) {
    return Prop(object, name).GetDouble();
}

// Enum properties need no third argument, but a count such as FrameSamplingCount has to pass
// Integer. The odd start value makes a read that wrote nothing stand out.
inline int32_t Int(const FbxObject* object, const char* name, FbxValueType type = FbxValueType::Enum) {
    int32_t value = -12345;
    Prop(object, name).GetValueTyped(&value, type);
    return value;
}

// Starts at false, so only a true result proves that the read wrote something.
inline bool Bool(const FbxObject* object, const char* name) {
    bool value = false;
    Prop(object, name).GetValueTyped(&value, FbxValueType::Bool);
    return value;
}

// The -1 start values differ from the vectors and colours the tests expect.
inline std::array<double, 3> Vec3(const FbxObject* object, const char* name) {
    std::array<double, 3> value{-1.0, -1.0, -1.0};
    Prop(object, name).GetValueTyped(value.data(), FbxValueType::Vector);
    return value;
}

inline bool Animatable(const FbxObject* object, const char* name) {
    return Prop(object, name).TestFlag(eFbxPropertyAnimatable);
}

// Joins the flags with commas in list order; an object that lists none gives an empty string.
inline std::string TypeFlags(const FbxObject* object) {
    FbxTextList flags;
    object->ListTypeFlags(flags);
    std::string joined;
    for (int32_t i = 0; i < flags.Count(); ++i) {
        if (i > 0) joined += ",";
        joined += flags.TextAt(i);
    }
    return joined;
}

inline std::string TypeName(const FbxObject* object) {
    return object->GetTypeNameText().Text();
}

}  // namespace vuvuvu::attribute_test
