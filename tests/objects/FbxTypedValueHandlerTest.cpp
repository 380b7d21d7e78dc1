/*
 * Checks the handlers that describe values held as raw memory: their names, bases, sizes and
 * component names, and the conversion to and from text. One table gives each built-in place a kind
 * letter, which leads to a second table with the size and component names of that kind. The
 * registry is shared by the whole process, so handlers added by one test are seen by later ones.
 * RegistrySortedByName therefore has to run before RegistryGrowsPastTheBuiltIns, which leaves
 * "AAA" in front for good; by default gtest runs the tests of a suite in the order they are
 * defined.
 */
#include "vuvuvu/objects/FbxTypedValueHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "vuvuvu/base/time/FbxTimeValue.h"

namespace vuvuvu {
namespace {

// Kind of each built-in place: N number, V vector, C colour, H HSB, U UV,
// 4 vector4, A colour and alpha, M matrix, T time.
const struct {
    // A row's index is the place handed to BuiltInAt, so the rows must keep the order of the
    // handlers. The array takes its length from kBuiltInCount: a built-in without a row would
    // leave null pointers at the end of the table.
    const char* name;
    char kind;
    // Name of the expected base. The first five rows name themselves, so the base of a basic
    // handler is the handler itself.
    const char* base;
} kPlaces[TypedValueHandler::kBuiltInCount] = {
    {"Number", 'N', "Number"},
    {"Vector", 'V', "Vector"},
    {"Vector4", '4', "Vector4"},
    {"Time", 'T', "Time"},
    {"Matrix", 'M', "Matrix"},
    {"Real", 'N', "Number"},
    {"Integer", 'N', "Number"},
    {"Action", 'N', "Number"},
    {"Intensity", 'N', "Number"},
    {"Cone angle", 'N', "Number"},
    {"Fog", 'N', "Number"},
    {"Shape", 'N', "Number"},
    {"FieldOfView", 'N', "Number"},
    {"FieldOfViewX", 'N', "Number"},
    {"FieldOfViewY", 'N', "Number"},
    {"OpticalCenterX", 'N', "Number"},
    {"OpticalCenterY", 'N', "Number"},
    {"Roll", 'N', "Number"},
    {"Camera Index", 'N', "Number"},
    {"TimeWarp", 'N', "Number"},
    {"Visibility", 'N', "Number"},
    {"Bool", 'N', "Number"},
    {"Float", 'N', "Number"},
    {"Enum", 'N', "Number"},
    {"Color", 'C', "Vector"},
    {"ColorAndAlpha", 'A', "Vector4"},
    {"Translation UV", 'U', "Vector"},
    {"Scaling UV", 'U', "Vector"},
    {"HSB", 'H', "Vector"},
    {"Translation", 'V', "Vector"},
    {"Rotation", 'V', "Vector"},
    {"Scaling", 'V', "Vector"},
    {"Lcl Translation", 'V', "Vector"},
    {"Lcl Rotation", 'V', "Vector"},
    {"Lcl Scaling", 'V', "Vector"},
    {"Matrix Translation", 'M', "Matrix"},
    {"Matrix Scaling", 'M', "Matrix"},
    {"Matrix Rotation", 'M', "Matrix"},
    {"Matrix Transformation", 'M', "Matrix"},
    {"Orientation", 'V', "Vector"},
    {"Look at", 'V', "Vector"},
    {"Quaternion", '4', "Vector4"},
    {"Lcl Quaternion", '4', "Vector4"},
    {"Occlusion", 'N', "Number"},
    {"Weight", 'N', "Number"},
    {"IK Reach Translation", 'N', "Number"},
    {"IK Reach Rotation", 'N', "Number"},
};

// What the places of one kind have in common. size is in bytes: three doubles make 24 for 'V',
// sixteen make 128 for 'M'. 'T' takes 8 bytes but has no components.
struct KindRow {
    char kind;
    int32_t size;
    int32_t components;
    // Names of components 0 to 4; "(null)" for a null name.
    const char* names[5];
};

// Null and "?" are two different answers. 'N' and 'M' give null for the indices asked here, while
// the kinds with names give "?" past the last one. 'U' counts 3 components but names two, so its
// index 2 already gives "?".
const KindRow kKinds[] = {
    {'N', 8, 1, {"(null)", "(null)", "(null)", "(null)", "(null)"}},
    {'V', 24, 3, {"x", "y", "z", "?", "?"}},
    {'C', 24, 3, {"r", "g", "b", "?", "?"}},
    {'H', 24, 3, {"H", "S", "B", "?", "?"}},
    {'U', 24, 3, {"U", "V", "?", "?", "?"}},
    {'4', 32, 4, {"x", "y", "z", "w", "?"}},
    {'A', 32, 4, {"r", "g", "b", "a", "?"}},
    {'M', 128, 16, {"(null)", "(null)", "(null)", "(null)", "(null)"}},
    {'T', 8, 0, {"?", "?", "?", "?", "?"}},
};

// A letter without a row throws, which gtest reports as a failure of the running test, so a
// mistyped kind in kPlaces cannot go unnoticed.
const KindRow& KindOf(char kind) {
    for (const KindRow& row : kKinds) {
        if (row.kind == kind) return row;
    }
    throw std::logic_error("unknown kind");
}

TEST(TypedValueHandler, BuiltInPlacesKindsAndBases) {
    for (int32_t place = 0; place < TypedValueHandler::kBuiltInCount; ++place) {
        const TypedValueHandler* handler = TypedValueHandler::BuiltInAt(place);
        SCOPED_TRACE(kPlaces[place].name);
        ASSERT_NE(handler, nullptr);
        EXPECT_STREQ(handler->Name(), kPlaces[place].name);
        EXPECT_STREQ(handler->Base()->Name(), kPlaces[place].base);
        // Compares addresses: the lookup by name must lead to the very handler that sits at this
        // place, not to another of the same name.
        EXPECT_EQ(TypedValueHandler::Find(kPlaces[place].name), handler);
        const KindRow& kind = KindOf(kPlaces[place].kind);
        EXPECT_EQ(handler->Size(), kind.size);
        EXPECT_EQ(handler->ComponentCount(), kind.components);
        // Asks for five names although no kind here names more than four, so the answer past the
        // end is checked as well.
        for (int32_t index = 0; index < 5; ++index) {
            const char* name = handler->ComponentName(index);
            EXPECT_STREQ(name ? name : "(null)", kind.names[index]) << "component " << index;
        }
    }
    // Ties the place constants to names directly. If the built-ins were reordered and kPlaces
    // changed along with them, a constant left behind would still show up here.
    EXPECT_STREQ(TypedValueHandler::BuiltInAt(TypedValueHandler::kActionPlace)->Name(), "Action");
    EXPECT_STREQ(TypedValueHandler::BuiltInAt(TypedValueHandler::kTimeWarpPlace)->Name(), "TimeWarp");
    EXPECT_STREQ(TypedValueHandler::BuiltInAt(TypedValueHandler::kLclTranslationPlace)->Name(),
                 "Lcl Translation");
    EXPECT_STREQ(TypedValueHandler::BuiltInAt(TypedValueHandler::kLclRotationPlace)->Name(), "Lcl Rotation");
    EXPECT_STREQ(TypedValueHandler::BuiltInAt(TypedValueHandler::kLclScalingPlace)->Name(), "Lcl Scaling");
}

TEST(TypedValueHandler, FindIsExactAndKnowsTrigger) {
    // "Trigger" is a second name for the "Action" handler and has no row in kPlaces. The next
    // check keeps this one from passing on two nulls.
    EXPECT_EQ(TypedValueHandler::Find("Trigger"), TypedValueHandler::Find("Action"));
    EXPECT_NE(TypedValueHandler::Find("Action"), nullptr);
    EXPECT_EQ(TypedValueHandler::Find("lcl translation"), nullptr);
    EXPECT_EQ(TypedValueHandler::Find("Lcl Translation "), nullptr);
    EXPECT_EQ(TypedValueHandler::Find(""), nullptr);
    EXPECT_EQ(TypedValueHandler::Find(nullptr), nullptr);
    EXPECT_EQ(TypedValueHandler::Find("Zzz"), nullptr);
}

// The registry lists handlers by name in byte order (upper case before lower
// case, "Vector" before "Vector4").
TEST(TypedValueHandler, RegistrySortedByName) {
    ASSERT_GE(TypedValueHandler::RegisteredCount(), TypedValueHandler::kBuiltInCount);
    for (int32_t i = 1; i < TypedValueHandler::RegisteredCount(); ++i) {
        EXPECT_LE(std::strcmp(TypedValueHandler::RegisteredAt(i - 1)->Name(),
                              TypedValueHandler::RegisteredAt(i)->Name()),
                  0);
    }
    std::vector<std::string> firstNames;
    // These six show the byte order at work: "Color" comes before "ColorAndAlpha" as its prefix,
    // and that before "Cone angle" because 'l' is lower than 'n'.
    for (int32_t i = 0; i < 6; ++i) firstNames.push_back(TypedValueHandler::RegisteredAt(i)->Name());
    EXPECT_EQ(firstNames, (std::vector<std::string>{"Action", "Bool", "Camera Index", "Color",
                                                    "ColorAndAlpha", "Cone angle"}));
}

// A registry with room for more than a fixed number of handlers: extra ones
// slot in by name and are found.
class ExtraHandler final : public TypedValueHandler {
public:
    // Overrides nothing, so its objects show what the base class itself answers. The handler for
    // "Number" is looked up anew for each object and must be registered by then.
    explicit ExtraHandler(const char* name)
        : TypedValueHandler(name, 8, 1, TypedValueHandler::Find("Number")) {}
};

// A handler leaves the registry with its end: the built-ins made before a
// registration that ran out of memory go again, and no lookup may find them.
TEST(TypedValueHandler, ADestroyedHandlerIsNoLongerFound) {
    const int32_t before = TypedValueHandler::RegisteredCount();
    {
        // Constructing the handler registers it and the closing brace ends it, so the checks can
        // look at the registry while it lives and afterwards.
        const ExtraHandler passing("Passing handler");
        EXPECT_EQ(TypedValueHandler::Find("Passing handler"), &passing);
        EXPECT_EQ(TypedValueHandler::RegisteredCount(), before + 1);
    }
    EXPECT_EQ(TypedValueHandler::Find("Passing handler"), nullptr);
    EXPECT_EQ(TypedValueHandler::RegisteredCount(), before);
}

TEST(TypedValueHandler, RegistryGrowsPastTheBuiltIns) {
    const int32_t before = TypedValueHandler::RegisteredCount();
    static const char* const kNames[] = {"Extra 00", "Extra 01", "Extra 02", "Extra 03",
                                         "Extra 04", "Extra 05", "Extra 06", "Extra 07",
                                         "Extra 08", "Extra 09", "AAA",      "zzz"};
    // A deque builds each handler in place and does not move the earlier ones when it grows at its
    // end. Find gives back these addresses, so a container that moved its elements would break it.
    static std::deque<ExtraHandler> extras;  // live for the rest of the run, as handlers must
    // Filled once only, so that repeating the test within one process does not register the names
    // again. For the same reason the count below is compared with before and not with before + 12.
    if (extras.empty()) {
        for (const char* name : kNames) extras.emplace_back(name);
    }
    EXPECT_GE(TypedValueHandler::RegisteredCount(), before);
    // The 47 rows of kPlaces and the 12 names above make 59.
    EXPECT_GE(TypedValueHandler::RegisteredCount(), 59);
    for (const ExtraHandler& extra : extras) EXPECT_EQ(TypedValueHandler::Find(extra.Name()), &extra);
    // 'A' is lower than 'c', so "AAA" sorts before "Action", and "zzz" goes behind the rest: the
    // registry is extended at both ends as well as in between.
    EXPECT_STREQ(TypedValueHandler::RegisteredAt(0)->Name(), "AAA");
    EXPECT_STREQ(TypedValueHandler::RegisteredAt(TypedValueHandler::RegisteredCount() - 1)->Name(), "zzz");
    // The base class's own operations answer nothing.
    double value = 5.0;
    char buffer[8] = "keep";
    EXPECT_FALSE(extras[0].SetZero(&value));
    EXPECT_FALSE(extras[0].FromText("1", &value));
    EXPECT_FALSE(extras[0].ToText(buffer, sizeof buffer, &value));
    EXPECT_EQ(extras[0].ComponentName(0), nullptr);
    EXPECT_EQ(value, 5.0);
}

// Returns the text a handler writes. The buffer has one byte more than the handler is told of, and
// that '#' must survive, which shows that nothing went past capacity. The result is read as a C
// string, so it relies on ToText ending the text with a null even when it is cut.
std::string Written(const TypedValueHandler* handler, const void* value, size_t capacity = 4096) {
    std::vector<char> buffer(capacity + 1, '#');
    EXPECT_TRUE(handler->ToText(buffer.data(), capacity, value));
    EXPECT_EQ(buffer[capacity], '#');
    return buffer.data();
}

TEST(TypedValueHandler, TextFormsWritten) {
    const TypedValueHandler* number = TypedValueHandler::Find("Intensity");
    const double half = 2.5;
    EXPECT_EQ(Written(number, &half), "2.50");
    // The capacity includes the closing null: 3 leaves room for "2." and 1 for no character. A cut
    // text still counts as written, since Written expects true.
    EXPECT_EQ(Written(number, &half, 3), "2.");
    EXPECT_EQ(Written(number, &half, 1), "");
    const double negative = -0.125;
    // -0.125 is exact in binary and lies halfway between -0.12 and -0.13; the even last digit is
    // expected.
    EXPECT_EQ(Written(number, &negative), "-0.12");

    const double vector[3] = {1.0, -2.5, 1000.004};
    EXPECT_EQ(Written(TypedValueHandler::Find("Lcl Translation"), vector), "{1.00,-2.50,1000.00}");
    // Eight bytes hold seven characters and the null, so the text stops after the minus sign of
    // the second component.
    EXPECT_EQ(Written(TypedValueHandler::Find("Color"), vector, 8), "{1.00,-");
    const double quaternion[4] = {0.0, 0.5, 0.25, 1.0};
    EXPECT_EQ(Written(TypedValueHandler::Find("Quaternion"), quaternion), "{0.00,0.50,0.25,1.00}");
    double matrix[16] = {};
    for (int i = 0; i < 16; ++i) matrix[i] = i;
    EXPECT_EQ(Written(TypedValueHandler::Find("Matrix Transformation"), matrix),
              "{0.00,1.00,2.00,3.00,4.00,5.00,6.00,7.00,8.00,9.00,10.00,11.00,12.00,13.00,14.00,15.00}");
    const double huge[16] = {1e300, -1e300, 1e300, -1e300, 1e300, -1e300, 1e300, -1e300,
                             1e300, -1e300, 1e300, -1e300, 1e300, -1e300, 1e300, -1e300};
    // 1e300 has 301 digits before the point, and ".00" makes it 304 characters. Sixteen of these,
    // 8 minus signs, 15 commas and 2 braces add up to 4889, more than the default capacity of
    // 4096.
    EXPECT_EQ(Written(TypedValueHandler::Find("Matrix"), huge, 8192).size(), 16u * 304 + 8 + 15 + 2);

    // One second at the default 30 frames per second, as a frame count.
    const FbxTimeValue second(FbxTimeValue::kTicksPerSecond);
    EXPECT_EQ(Written(TypedValueHandler::Find("Time"), &second), "30");
    const FbxTimeValue oneAndAHalfFrames(7056000);
    // A time between two frames is written as the last whole frame with a "*" behind it.
    EXPECT_EQ(Written(TypedValueHandler::Find("Time"), &oneAndAHalfFrames), "1*");
    char tooSmall[2] = "x";
    // A time that does not fit is refused and leaves empty text, where a number would be cut: "30"
    // needs three bytes with its null, and there are two.
    EXPECT_FALSE(TypedValueHandler::Find("Time")->ToText(tooSmall, sizeof tooSmall, &second));
    EXPECT_STREQ(tooSmall, "");
}

TEST(TypedValueHandler, TextFormsRead) {
    const TypedValueHandler* vector = TypedValueHandler::Find("Lcl Rotation");
    // Components are stored from left to right as they are read, so a failed read keeps what came
    // before the fault: "{1,2}" leaves 1, 2 and the old 9. In "{1,x,3}" the place without a number
    // becomes 0 before the read stops. "{1,2,3,4}" and "{1,2,3" store all three and fail for want
    // of the closing brace, and without an opening brace nothing is stored.
    const struct {
        const char* text;
        bool accepted;
        double components[3];  // after the read, from (9, 9, 9)
    } rows[] = {
        {"{1,2,3}", true, {1, 2, 3}},
        {"{ 1.5, -2 ,3e2}", false, {1.5, -2, 9}},  // blank before the ',' stops it
        {"{ 1.5,-2, 3e2}", true, {1.5, -2, 300}},
        {"{1,2,3,4}", false, {1, 2, 3}},
        {"{1,2}", false, {1, 2, 9}},
        {"{1,x,3}", false, {1, 0, 9}},
        {"1,2,3", false, {9, 9, 9}},
        {"{}", false, {0, 9, 9}},
        {"{1;2;3}", false, {1, 9, 9}},
        {"{1,2,3", false, {1, 2, 3}},
    };
    for (const auto& row : rows) {
        double components[3] = {9, 9, 9};
        EXPECT_EQ(vector->FromText(row.text, components), row.accepted) << row.text;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(components[i], row.components[i]) << row.text << " component " << i;
    }

    double four[4] = {};
    EXPECT_TRUE(TypedValueHandler::Find("ColorAndAlpha")->FromText("{0.1,0.2,0.3,0.4}", four));
    EXPECT_EQ(four[3], 0.4);
    EXPECT_FALSE(TypedValueHandler::Find("ColorAndAlpha")->FromText("{0.1,0.2,0.3}", four));
    double matrix[16] = {};
    EXPECT_TRUE(TypedValueHandler::Find("Matrix Scaling")
                    ->FromText("{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16}", matrix));
    EXPECT_EQ(matrix[15], 16.0);
    // Written text reads back.
    char written[256];
    ASSERT_TRUE(TypedValueHandler::Find("Matrix")->ToText(written, sizeof written, matrix));
    double reread[16] = {};
    EXPECT_TRUE(TypedValueHandler::Find("Matrix")->FromText(written, reread));
    // Comparing bytes works because the values are the whole numbers 1 to 16, which lose nothing
    // when written with two decimals.
    EXPECT_EQ(std::memcmp(reread, matrix, sizeof matrix), 0);

    double number = 9;
    // A number is read as far as it goes and the rest is ignored. Text without a number also
    // succeeds and stores 0, so a true result does not prove that there was one.
    EXPECT_TRUE(TypedValueHandler::Find("Weight")->FromText("12.5kg", &number));
    EXPECT_EQ(number, 12.5);
    EXPECT_TRUE(TypedValueHandler::Find("Weight")->FromText("heavy", &number));
    EXPECT_EQ(number, 0.0);

    FbxTimeValue time(5);
    EXPECT_TRUE(TypedValueHandler::Find("Time")->FromText("30", &time));
    EXPECT_EQ(time.Ticks(), FbxTimeValue::kTicksPerSecond);
    // A time differs from a number here: it refuses text that is no time and keeps the value it
    // had, the second read just before.
    EXPECT_FALSE(TypedValueHandler::Find("Time")->FromText("soon", &time));
    EXPECT_EQ(time.Ticks(), FbxTimeValue::kTicksPerSecond);
}

TEST(TypedValueHandler, SetZeroClearsTheWholeValue) {
    for (int32_t place = 0; place < TypedValueHandler::kBuiltInCount; ++place) {
        const TypedValueHandler* handler = TypedValueHandler::BuiltInAt(place);
        // The largest value, a matrix, takes 128 bytes; 136 leaves room behind it, so the byte at
        // index Size() exists for each handler.
        unsigned char value[136];
        std::memset(value, 0x5A, sizeof value);
        EXPECT_TRUE(handler->SetZero(value)) << handler->Name();
        for (int32_t i = 0; i < handler->Size(); ++i)
            ASSERT_EQ(value[i], 0) << handler->Name() << " byte " << i;
        // The first byte behind the value must keep its filling, which catches a handler that
        // clears more than its own size.
        EXPECT_EQ(value[handler->Size()], 0x5A) << handler->Name();
    }
}

}  // namespace
}  // namespace vuvuvu
