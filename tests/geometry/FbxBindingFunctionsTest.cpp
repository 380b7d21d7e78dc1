/*
 * Runs the functions a binding operator can name, forwards and backwards, against properties
 * created on a test object. An operator's entries map the function's argument names to property
 * names, so each test creates the properties, builds the operator and compares what comes back.
 * Evaluate and Invert leave the outcome in a Result, which owns the returned value. An inverse may
 * also write to the bound property, so several tests read that property again afterwards. The node
 * tests add a small scene, because their expected values depend on parent transforms and
 * animation.
 */
#include <cmath>
#include <string>

#include <initializer_list>
#include <utility>
#include "FbxBindingTestSupport.h"

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/text/FbxNamePairRegistry.h"
#include "vuvuvu/objects/FbxLength.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

using BindingFunctionsTest = BindingTest;

// Closed forms use the constants the functions are defined with.
constexpr float kDegreeToRadianFloat = 0.017453292f;
constexpr double kPi = 3.14159265358979323846;

// Owns the value an evaluation or an inverse hands back and releases it by its type, so type and
// value must stay the pair the call filled in. Give each call its own Result: a second call into
// the same one would replace the pointer before the first value is released, and a copy would
// release it twice. The As accessors cast without looking at type, so check ok first, and type
// where it is in doubt.
struct Result {
    bool ok = false;
    FbxValueType type{};
    void* value = nullptr;
    ~Result() { FbxBindingOperator::ReleaseValue(type, value); }
    float AsFloat() const { return *static_cast<const float*>(value); }
    int32_t AsInt() const { return *static_cast<const int32_t*>(value); }
    const double* AsDoubles() const { return static_cast<const double*>(value); }
};

void Evaluate(const FbxBindingOperator* op, const FbxObject* object, Result& result) {
    result.ok = op->EvaluateFunction(object, &result.type, &result.value);
}

// GetFunction can be null until the operator has instantiated its function, so the comma
// expression instantiates it and asks again. If there is still none, ok stays false and no inverse
// runs. With writeBack false the value is computed without being stored in the bound property. The
// meaning of mode is up to the function; the MultiplyDistOp test shows two of them.
void Invert(const FbxBindingOperator* op, const FbxObject* object, const void* input, Result& result,
            bool writeBack = true, int32_t mode = 0) {
    result.ok = op->GetFunction() || (op->InstantiateFunction(), op->GetFunction());
    if (!result.ok) return;
    result.ok =
        op->GetFunction()->ComputeInverse(op, object, input, &result.value, &result.type, writeBack, mode);
}

TEST_F(BindingFunctionsTest, FloatFunctionsMatchTheirClosedForms) {
    struct Case {
        const char* function;
        float x;
        float y;
        float expected;
    };
    // The results are compared with EXPECT_EQ, so each expectation has to round exactly as the
    // function does. PowerOp is therefore written as exp(log(2) * 10) in double and then narrowed,
    // not as the literal 1024.
    const Case cases[] = {
        {"AddOp", 1.25f, 2.5f, 1.25f + 2.5f},
        {"SubstractOp", 5.0f, 2.0f, 3.0f},
        {"MultiplyOp", -1.5f, 4.0f, -6.0f},
        {"PowerOp", 2.0f, 10.0f, static_cast<float>(std::exp(std::log(2.0) * 10.0))},
        {"OneOverXOp", 8.0f, 0.0f, 0.125f},
        {"DegreeToRadian", 180.0f, 0.0f, 180.0f * kDegreeToRadianFloat},
    };
    for (const Case& c : cases) {
        FbxObject* object = Object();
        AddFloat(object, "A", c.x);
        AddFloat(object, "B", c.y);
        FbxBindingOperator* op = Operator(c.function, {{"X", "A"}, {"Y", "B"}});
        EXPECT_EQ(FloatResult(op, object), c.expected) << c.function;
        // Leaving Y unbound must surface as NaN and not as a result computed with some default.
        // SubstractOp gets the same check after the loop.
        if (std::string(c.function) == "AddOp" || std::string(c.function) == "PowerOp") {
            FbxBindingOperator* missing = Operator(c.function, {{"X", "A"}});
            EXPECT_TRUE(std::isnan(FloatResult(missing, object))) << c.function;
        }
    }
    // Ties the constant itself to pi, since the DegreeToRadian case uses it to form its own
    // expectation.
    EXPECT_NEAR(180.0f * kDegreeToRadianFloat, 3.1415927f, 1e-6f);

    // Dividing by a zero that is present gives infinity, while a missing argument gives NaN, so
    // the two situations stay distinguishable.
    FbxObject* zero = Object();
    AddFloat(zero, "A", 0.0f);
    EXPECT_TRUE(std::isinf(FloatResult(Operator("OneOverXOp", {{"X", "A"}}), zero)));
    FbxBindingOperator* noY = Operator("SubstractOp", {{"X", "A"}});
    EXPECT_TRUE(std::isnan(FloatResult(noY, zero)));
}

// Both inverses must return the argument and also store it in the property bound to X: 1 radian
// becomes 57.29578 degrees, and 1 / 4 becomes 0.25. The cases share property A, each overwriting
// the value the previous one left.
TEST_F(BindingFunctionsTest, FloatInversesWriteTheArgumentBack) {
    FbxObject* object = Object();
    const FbxPropertyRef a = AddFloat(object, "A", 0.0f);
    struct Case {
        const char* function;
        float input;
        float expected;
    };
    for (const Case& c : {Case{"DegreeToRadian", 1.0f, 57.29578f}, Case{"OneOverXOp", 4.0f, 0.25f}}) {
        FbxBindingOperator* op = Operator(c.function, {{"X", "A"}});
        Result result;
        Invert(op, object, &c.input, result);
        ASSERT_TRUE(result.ok) << c.function;
        EXPECT_EQ(result.type, FbxValueType::Float);
        EXPECT_EQ(result.AsFloat(), c.expected);
        EXPECT_EQ(a.GetFloat(), c.expected);

        // The entry names a property the object doesn't have. With write-back there is nowhere to
        // put the result, so the inverse fails; without it the same operator succeeds, which shows
        // that the failure comes from the storing and not from the arithmetic.
        FbxBindingOperator* unbound = Operator(c.function, {{"X", "Nothing"}});
        Result lost;
        Invert(unbound, object, &c.input, lost);
        EXPECT_FALSE(lost.ok);
        Result computedOnly;
        Invert(unbound, object, &c.input, computedOnly, false);
        EXPECT_TRUE(computedOnly.ok);
    }
}

// Invert reports false both when no function object can be had and when ComputeInverse refuses,
// and either outcome satisfies this test.
TEST_F(BindingFunctionsTest, FunctionsWithoutInverseRefuseIt) {
    FbxObject* object = Object();
    const float input = 1.0f;
    for (const char* function : {"AssignOp", "AddOp", "SubstractOp", "MultiplyOp", "PowerOp", "TRSToMatrix",
                                 "IsSceneYUp", "SpotDistributionChooser", "NodePosition", "NodeDirection"}) {
        Result result;
        Invert(Operator(function, {}), object, &input, result);
        EXPECT_FALSE(result.ok) << function;
    }
}

TEST_F(BindingFunctionsTest, VectorDegreesConvertBothWays) {
    FbxObject* object = Object();
    const double degrees[3] = {90.0, 180.0, 0.0};
    const FbxPropertyRef v = FbxPropertyRef::CreateDynamic(object, FbxVectorDataType, "V", "", true, nullptr);
    v.SetValueTyped(degrees, FbxValueType::Vector, false);
    FbxBindingOperator* op = Operator("VectorDegreeToVectorRadian", {{"X", "V"}});
    Result result;
    Evaluate(op, object, result);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.type, FbxValueType::Vector);
    EXPECT_DOUBLE_EQ(result.AsDoubles()[0], kPi / 2);
    EXPECT_DOUBLE_EQ(result.AsDoubles()[1], kPi);
    EXPECT_EQ(result.AsDoubles()[2], 0.0);

    const double radians[3] = {kPi, kPi / 4, -kPi};
    Result inverse;
    Invert(op, object, radians, inverse);
    ASSERT_TRUE(inverse.ok);
    // Read back from the property, not from the inverse's result, so the check covers the write as
    // well as the conversion.
    double stored[3] = {0, 0, 0};
    v.GetValueTyped(stored, FbxValueType::Vector);
    // Exact equality pins the factor 57.29577951308232 that the inverse multiplies by; the other
    // two components allow the few units of rounding of EXPECT_DOUBLE_EQ.
    EXPECT_EQ(stored[0], kPi * 57.29577951308232);
    EXPECT_DOUBLE_EQ(stored[1], 45.0);
    EXPECT_DOUBLE_EQ(stored[2], -180.0);
}

// Theta turns about the up axis and phi is measured from it, so phi = 0 lands on the up axis
// whatever theta is: (0, 0, 2) with Z up, (0, 2, 0) with Y up. Going from Z up to Y up maps (x, y,
// z) to (x, z, -y), which is why the last pair of cases turns (0, 2, 0) into (0, 0, -2).
TEST_F(BindingFunctionsTest, SphericalToCartesianFollowsTheUpAxis) {
    struct Case {
        float theta;
        float phi;
        bool yUp;
        double expected[3];
    };
    // Rounded to float, this is not quite pi / 2, so its cosine isn't exactly 0. The comparisons
    // below allow 1e-6 for that.
    const float halfPi = static_cast<float>(kPi / 2);
    const Case cases[] = {
        {0.0f, halfPi, false, {2, 0, 0}},   {0.0f, halfPi, true, {2, 0, 0}},
        {0.0f, 0.0f, false, {0, 0, 2}},     {0.0f, 0.0f, true, {0, 2, 0}},
        {halfPi, halfPi, false, {0, 2, 0}}, {halfPi, halfPi, true, {0, 0, -2}},
    };
    for (const Case& c : cases) {
        FbxObject* object = Object();
        AddFloat(object, "rho", 2.0f);
        AddFloat(object, "theta", c.theta);
        AddFloat(object, "phi", c.phi);
        AddProperty(object, "up", FbxBoolDataType, c.yUp);
        FbxBindingOperator* op = Operator(
            "SphericalToCartesian", {{"rho", "rho"}, {"theta", "theta"}, {"phi", "phi"}, {"YUp", "up"}});
        Result result;
        Evaluate(op, object, result);
        ASSERT_TRUE(result.ok);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(result.AsDoubles()[i], c.expected[i], 1e-6) << i;
    }

    // The inverse as files expect it: radius, atan2(x, y), atan2(z, planar length).
    FbxObject* object = Object();
    // No argument is bound, yet the inverse must succeed with write-back on, unlike the float
    // inverses, which fail when they can't store their result.
    FbxBindingOperator* op = Operator("SphericalToCartesian", {});
    const double point[3] = {3.0, 4.0, 12.0};
    Result inverse;
    Invert(op, object, point, inverse);
    ASSERT_TRUE(inverse.ok);
    EXPECT_EQ(inverse.type, FbxValueType::Vector);
    // For (3, 4, 12) the radius is 13 and the planar length is 5. The angles are not those of the
    // forward direction: (2, 0, 0) comes from theta = 0 and phi = pi / 2, but these formulas turn
    // it into pi / 2 and 0. Don't expect a round trip.
    EXPECT_DOUBLE_EQ(inverse.AsDoubles()[0], 13.0);
    EXPECT_DOUBLE_EQ(inverse.AsDoubles()[1], std::atan2(3.0, 4.0));
    EXPECT_DOUBLE_EQ(inverse.AsDoubles()[2], std::atan2(12.0, 5.0));
}

TEST_F(BindingFunctionsTest, ConditionalAndSwitchPassTheChosenArgumentThrough) {
    FbxObject* object = Object();
    AddProperty(object, "flag", FbxBoolDataType, true);
    AddFloat(object, "one", 1.0f);
    AddFloat(object, "two", 2.0f);
    AddFloat(object, "fallback", -1.0f);
    AddProperty(object, "index", FbxIntegerDataType, int32_t{2});
    AddProperty(object, "far", FbxIntegerDataType, int32_t{7});

    EXPECT_EQ(FloatResult(Operator("ConditionalOperator",
                                   {{"predicate", "flag"}, {"ifTrue", "one"}, {"ifFalse", "two"}}),
                          object),
              1.0f);
    // Without a predicate neither branch is taken, even though both are bound.
    EXPECT_TRUE(std::isnan(
        FloatResult(Operator("ConditionalOperator", {{"ifTrue", "one"}, {"ifFalse", "two"}}), object)));

    EXPECT_EQ(
        FloatResult(
            Operator("SwitchOperator",
                     {{"switch", "index"}, {"case_1", "one"}, {"case_2", "two"}, {"default", "fallback"}}),
            object),
        2.0f);
    // The index 7 has no case_7 entry, so the default is passed through; the next check drops the
    // default and gets NaN.
    EXPECT_EQ(
        FloatResult(
            Operator("SwitchOperator",
                     {{"switch", "far"}, {"case_1", "one"}, {"case_2", "two"}, {"default", "fallback"}}),
            object),
        -1.0f);
    EXPECT_TRUE(std::isnan(FloatResult(
        Operator("SwitchOperator", {{"switch", "far"}, {"case_1", "one"}, {"case_2", "two"}}), object)));
    // The default stands in for an unmatched index, not for a missing switch argument: with no
    // switch bound, the result is NaN although a default is there.
    EXPECT_TRUE(
        std::isnan(FloatResult(Operator("SwitchOperator", {{"case_0", "one"}, {"default", "one"}}), object)));

    // The conditional's inverse hands the integer to the predicate and succeeds
    // even when there is none to write.
    const int32_t off = 0;
    Result inverse;
    Invert(Operator("ConditionalOperator", {{"predicate", "flag"}}), object, &off, inverse);
    ASSERT_TRUE(inverse.ok);
    EXPECT_EQ(inverse.AsInt(), 0);
    // Starts as true, like the property, so it ends up false only if the inverse stored the
    // integer 0 in the boolean property and the read succeeded.
    bool flag = true;
    object->RootProperty()
        .FindChildByName("flag", FbxNameMatch::eExact)
        .GetValueTyped(&flag, FbxValueType::Bool);
    EXPECT_FALSE(flag);
    Result unbound;
    Invert(Operator("ConditionalOperator", {}), object, &off, unbound);
    EXPECT_TRUE(unbound.ok);
}

// The inverse looks for the case whose value equals the input and stores that case's number in the
// switch property. The input pointer carries no type, so the caller has to pass what the case
// properties hold: one float for the float cases, three doubles for the vector cases.
TEST_F(BindingFunctionsTest, SwitchInverseFindsTheMatchingCase) {
    FbxObject* object = Object();
    const FbxPropertyRef index = AddProperty(object, "index", FbxIntegerDataType, int32_t{-1});
    AddFloat(object, "zero", 0.0f);
    AddFloat(object, "one", 1.5f);
    AddFloat(object, "two", 2.5f);
    FbxBindingOperator* op = Operator(
        "SwitchOperator", {{"switch", "index"}, {"case_0", "zero"}, {"case_1", "one"}, {"case_2", "two"}});
    struct Case {
        float input;
        int32_t expected;
    };
    // 9.0 equals none of the cases and still succeeds with 0, the same answer a match on case_0
    // would give. It runs last, when the property holds 1 from the previous case, so the stored 0
    // has to come from this call.
    for (const Case& c : {Case{2.5f, 2}, Case{1.5f, 1}, Case{9.0f, 0}}) {
        Result result;
        Invert(op, object, &c.input, result);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.type, FbxValueType::Integer);
        EXPECT_EQ(result.AsInt(), c.expected);
        int32_t stored = -1;
        index.GetValueTyped(&stored, FbxValueType::Integer);
        EXPECT_EQ(stored, c.expected);
    }

    const double zero[3] = {0, 0, 0};
    const double target[3] = {1, 2, 3};
    FbxPropertyRef::CreateDynamic(object, FbxVectorDataType, "v0", "", true, nullptr)
        .SetValueTyped(zero, FbxValueType::Vector, false);
    FbxPropertyRef::CreateDynamic(object, FbxVectorDataType, "v1", "", true, nullptr)
        .SetValueTyped(target, FbxValueType::Vector, false);
    FbxBindingOperator* vectors =
        Operator("SwitchOperator", {{"switch", "index"}, {"case_0", "v0"}, {"case_1", "v1"}});
    Result found;
    Invert(vectors, object, target, found);
    ASSERT_TRUE(found.ok);
    EXPECT_EQ(found.AsInt(), 1);

    // With no cases at all the inverse fails, instead of falling back to 0 as it does for an
    // unmatched value.
    const float any = 1.0f;
    Result noCase;
    Invert(Operator("SwitchOperator", {{"switch", "index"}}), object, &any, noCase);
    EXPECT_FALSE(noCase.ok);
}

TEST_F(BindingFunctionsTest, TrsToMatrixComposesTranslationRotationAndScaling) {
    FbxObject* object = Object();
    const double t[3] = {1, 2, 3};
    const double r[3] = {0, 90, 0};
    const double s[3] = {2, 2, 2};
    // Class template argument deduction turns the arrays into pointers, so the three pairs have
    // one type and can share an initializer list.
    for (auto [name, value] : {std::pair{"T", t}, std::pair{"R", r}, std::pair{"S", s}}) {
        FbxPropertyRef::CreateDynamic(object, FbxVectorDataType, name, "", true, nullptr)
            .SetValueTyped(value, FbxValueType::Vector, false);
    }
    Result result;
    Evaluate(Operator("TRSToMatrix", {{"T", "T"}, {"R", "R"}, {"S", "S"}}), object, result);
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.type, FbxValueType::Matrix);
    // The cast relies on the type assertion just above, which leaves the test before a value of
    // another type could be read as a matrix.
    const auto& matrix = *static_cast<const FbxAffineMatrix*>(result.value);
    // Rotating (1, 0, 0) by 90 degrees about Y gives (0, 0, -1); scaled by 2, moved by T.
    const FbxVec4 moved = matrix.TransformPoint({1, 0, 0, 1});
    EXPECT_NEAR(moved[0], 1.0, 1e-12);
    EXPECT_NEAR(moved[1], 2.0, 1e-12);
    EXPECT_NEAR(moved[2], 1.0, 1e-12);

    // A missing scaling makes the function fail; it isn't taken as a scaling of 1.
    Result missing;
    Evaluate(Operator("TRSToMatrix", {{"T", "T"}, {"R", "R"}}), object, missing);
    EXPECT_FALSE(missing.ok);
}

TEST_F(BindingFunctionsTest, MultiplyDistanceWorksInMetres) {
    FbxObject* object = Object();
    const FbxPropertyRef x = AddProperty(object, "length", FbxDistanceDataType, FbxLength(250.0f, "cm"));
    const FbxPropertyRef y = AddFloat(object, "factor", 3.0f);
    FbxBindingOperator* op = Operator("MultiplyDistOp", {{"X", "length"}, {"Y", "factor"}});
    // The length enters the product in metres: 250 cm is 2.5 m, times 3 gives 7.5.
    EXPECT_FLOAT_EQ(FloatResult(op, object), 7.5f);

    // In mode 1 the input is a plain float in metres, and X keeps its own unit, so 4 m is stored
    // as 400 cm.
    const float metres = 4.0f;
    Result inUnit;
    Invert(op, object, &metres, inUnit, true, 1);
    ASSERT_TRUE(inUnit.ok);
    EXPECT_EQ(inUnit.type, FbxValueType::Float);
    EXPECT_FLOAT_EQ(inUnit.AsFloat(), 400.0f);
    EXPECT_FLOAT_EQ(x.GetDistance().GetValue(), 400.0f);
    EXPECT_TRUE(x.GetDistance().GetUnit() == FbxUnitScale::cm);
    // The inverse puts the whole distance into X and resets the factor from 3 to 1, so that
    // evaluating again would give 4 m * 1 and not 12.
    EXPECT_EQ(y.GetFloat(), 1.0f);

    // In mode 0 the input is an FbxLength, not a float, and it is stored with the unit it came
    // with. The pointer is untyped, so mode and input type have to be changed together.
    const FbxLength given(2.0f, "m");
    Result asGiven;
    Invert(op, object, &given, asGiven, true, 0);
    ASSERT_TRUE(asGiven.ok);
    EXPECT_EQ(asGiven.type, FbxValueType::Distance);
    EXPECT_TRUE(x.GetDistance().Equals(given));

    // Another mode still reports success; nothing is pinned here about what it returns or stores.
    Result other;
    Invert(op, object, &metres, other, true, 5);
    EXPECT_TRUE(other.ok);
    // Y has to be bound as well, even though the length being stored goes to X.
    Result halfBound;
    Invert(Operator("MultiplyDistOp", {{"X", "length"}}), object, &given, halfBound, true, 0);
    EXPECT_FALSE(halfBound.ok);
}

TEST_F(BindingFunctionsTest, SymbolIdsComeFromTheUvMapNameRegistry) {
    FbxObject* object = Object();
    const FbxPropertyRef text = AddProperty(object, "uv", FbxKStringDataType, FbxCharString("map1"));
    FbxBindingOperator* op = Operator("SymbolIDOp", {{"StringEntry", "uv"}});
    int32_t expected = 0;
    // The id is asked for before the evaluation here but after the inverse below, so a name must
    // keep its id whoever asks for it first.
    FbxNamePairRegistry::IdOf(expected, "map1", "UVMapName");
    Result result;
    Evaluate(op, object, result);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.type, FbxValueType::Integer);
    EXPECT_EQ(result.AsInt(), expected);

    const int32_t channel = 3;
    Result inverse;
    Invert(op, object, &channel, inverse);
    ASSERT_TRUE(inverse.ok);
    int32_t id = 0;
    FbxNamePairRegistry::IdOf(id, "UVChannel_3", "UVMapName");
    EXPECT_EQ(inverse.AsInt(), id);
    // The text written back ends in the registry's id for "UVChannel_3", not in the channel number
    // 3 that was passed in.
    EXPECT_EQ(std::string(text.GetStringValue().Text()), "UVChannel_" + std::to_string(id));
}

TEST_F(BindingFunctionsTest, SpotDistributionMapsOneToFour) {
    FbxObject* object = Object();
    const FbxPropertyRef x = AddProperty(object, "x", FbxIntegerDataType, int32_t{0});
    FbxBindingOperator* op = Operator("SpotDistributionChooser", {{"X", "x"}});
    // 1 becomes 4 and the other values tried pass unchanged. As 1 and 4 share a result, the input
    // can't be recovered from it, which fits this function's place in the list of those without an
    // inverse.
    for (auto [input, expected] : {std::pair{1, 4}, std::pair{0, 0}, std::pair{2, 2}, std::pair{4, 4}}) {
        x.SetValueTyped(&input, FbxValueType::Integer, false);
        Result result;
        Evaluate(op, object, result);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.AsInt(), expected) << input;
    }
}

TEST_F(BindingFunctionsTest, SceneAndNodeFunctionsFailWithoutTheirScene) {
    FbxObject* object = Object();
    FbxObject* node = Object("node");
    FbxPropertyRef::CreateDynamic(object, FbxObjectDataType, "target", "", true, nullptr)
        .ConnectSourceObject(node, 0);
    for (const char* function : {"IsSceneYUp", "NodePosition", "NodeDirection"}) {
        Result result;
        // One set of entries serves all three functions, since the node functions look for the
        // entry that bears their own name. The target here is a plain object, not an FbxNode, and
        // the evaluated object was not created in a scene.
        Evaluate(Operator(function, {{"NodePosition", "target"}, {"NodeDirection", "target"}}), object,
                 result);
        EXPECT_FALSE(result.ok) << function;
    }
}

// A scene of one parent and one child; the child is what the object's
// properties point at.
class NodeBindingTest : public BindingFunctionsTest {
protected:
    void SetUp() override {
        BindingFunctionsTest::SetUp();
        mScene = FbxScene::Create(mManager, "scene");
        // The parent's scaling is uniform and it has no rotation. Uneven scaling above a rotated
        // child would shear the global transform, and the child's angles could no longer be
        // expected back unchanged.
        mParent = AddNode("parent", mScene->GetRootNode(), FbxVec4(10.0, 0.0, 0.0, 0.0), FbxVec4(),
                          FbxVec4(2.0, 2.0, 2.0, 0.0));
        mChild = AddNode("child", mParent, FbxVec4(1.0, 2.0, 3.0, 0.0), FbxVec4(10.0, 20.0, 30.0, 0.0),
                         FbxVec4(1.0, 1.5, 2.0, 0.0));
    }

    // Creates the node in the scene and hangs it under parent, which is what brings the parent's
    // transform into its global one. The Vector properties take three doubles, so the fourth
    // component of t, r and s is dropped.
    FbxNode* AddNode(const char* name, FbxNode* parent, const FbxVec4& t, const FbxVec4& r,
                     const FbxVec4& s) {
        FbxNode* node = FbxNode::CreateInContainer(mScene, name);
        parent->AddChild(node);
        for (auto [property, value] : {std::pair<FbxPropertyRef, FbxVec4>{node->LclTranslation, t},
                                       {node->LclRotation, r},
                                       {node->LclScaling, s}}) {
            const double xyz[3] = {value[0], value[1], value[2]};
            EXPECT_TRUE(property.SetValueTyped(xyz, FbxValueType::Vector, false));
        }
        return node;
    }

    // Connects the sources in the order given, which matters to the functions that pick the first
    // node among them. An empty list leaves a property that exists but has nothing connected.
    static FbxPropertyRef Link(FbxObject* object, const char* name, const FbxDataTypeRef& type,
                               std::initializer_list<FbxObject*> sources) {
        const FbxPropertyRef property = FbxPropertyRef::CreateDynamic(object, type, name, "", true, nullptr);
        for (FbxObject* source : sources) property.ConnectSourceObject(source, 0);
        return property;
    }

    // A failed ASSERT returns from this helper, not from the calling test, which carries on. It
    // does keep the cast below from reading a value that is missing or of another type.
    static void ExpectVector4(const Result& result, const FbxVec4& expected, const char* what) {
        ASSERT_TRUE(result.ok) << what;
        ASSERT_EQ(result.type, FbxValueType::Vector4) << what;
        const FbxVec4& got = *static_cast<const FbxVec4*>(result.value);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << what << " " << i;
    }

    FbxScene* mScene = nullptr;
    FbxNode* mParent = nullptr;
    FbxNode* mChild = nullptr;
};

TEST_F(NodeBindingTest, NodeFunctionsAnswerTheGlobalTransformAtTimeZero) {
    FbxObject* object = Object();
    // The first node among the sources counts, whatever comes before it.
    Link(object, "target", FbxObjectDataType, {Object("not a node"), mChild, mParent});
    Result position;
    Evaluate(Operator("NodePosition", {{"NodePosition", "target"}}), object, position);
    // The parent doubles the child's offset and moves it by 10 along X.
    ExpectVector4(position, FbxVec4(12.0, 4.0, 6.0, 0.0), "position");
    // The parent's and the child's scaling are divided out; the angles stay.
    Result direction;
    // Despite the name, the answer is a set of rotation angles in degrees, not a direction vector.
    Evaluate(Operator("NodeDirection", {{"NodeDirection", "target"}}), object, direction);
    ExpectVector4(direction, FbxVec4(10.0, 20.0, 30.0, 0.0), "direction");

    // A curve moves a sibling: time 0 is asked for, not the static pose.
    FbxNode* moving =
        AddNode("moving", mParent, FbxVec4(1.0, 2.0, 3.0, 0.0), FbxVec4(), FbxVec4(1.0, 1.0, 1.0, 0.0));
    FbxAnimLayer* layer =
        FbxAnimLayer::CreateInContainer(FbxAnimStack::CreateInContainer(mScene, "stack"), "base");
    auto* curveNode = dynamic_cast<FbxAnimCurveNode*>(moving->LclTranslation.FindCurveNode(layer, true));
    ASSERT_NE(curveNode, nullptr);
    FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "");
    // X is 4 at time 0 and 8 one second later. Through the parent that gives 4 * 2 + 10 = 18 at
    // time 0, against 12 for the static pose and 26 at one second, so the expected 18 singles out
    // time 0. Y and Z have no curve and keep their static 2 and 3.
    curve->SetKey(0, FbxTimeValue(0), 4.0f, eKFInterpolationLinear);
    curve->SetKey(1, FbxTimeValue(FbxTimeValue::kTicksPerSecond), 8.0f, eKFInterpolationLinear);
    ASSERT_TRUE(curveNode->AttachCurve(curve, 0));
    Link(object, "moving", FbxObjectDataType, {moving});
    Result moved;
    Evaluate(Operator("NodePosition", {{"NodePosition", "moving"}}), object, moved);
    ExpectVector4(moved, FbxVec4(18.0, 4.0, 6.0, 0.0), "animated position");
}

TEST_F(NodeBindingTest, NodeFunctionsFailWithoutTheirEntryPropertyOrNode) {
    FbxObject* object = Object();
    Link(object, "target", FbxObjectDataType, {mChild});
    Link(object, "reference", FbxReferenceDataType, {mChild});
    Link(object, "empty", FbxObjectDataType, {});
    Link(object, "plain", FbxObjectDataType, {Object("not a node")});
    struct Case {
        const char* what;
        bool ownName;  // the entry's destination is the function's name
        const char* source;
        const char* kind;
    };
    // Each row spoils one condition of an operator that otherwise works: the entry's name, its
    // kind, the property's existence or type, or what is connected. The reference property is
    // connected to the same child as the working one, so its type alone makes it fail.
    const Case cases[] = {
        {"entry under another name", false, "target", kFbxPropertyEntry},
        {"constant entry", true, "target", kFbxConstantEntry},
        {"operator entry", true, "target", kFbxOperatorEntry},
        {"no such property", true, "missing", kFbxPropertyEntry},
        {"reference property", true, "reference", kFbxPropertyEntry},
        {"nothing connected", true, "empty", kFbxPropertyEntry},
        {"no node connected", true, "plain", kFbxPropertyEntry},
    };
    for (const char* function : {"NodePosition", "NodeDirection"}) {
        // Shows first that the function succeeds with a proper entry, so that the failures below
        // can be put down to what each case changes.
        Result reachable;
        Evaluate(Operator(function, {{function, "target"}}), object, reachable);
        EXPECT_TRUE(reachable.ok) << function;
        for (const Case& c : cases) {
            Result result;
            Evaluate(Operator(function, {{c.ownName ? function : "X", c.source, c.kind}}), object, result);
            EXPECT_FALSE(result.ok) << function << ": " << c.what;
        }
    }
}

TEST_F(BindingFunctionsTest, IsSceneYUpReadsTheScenesUpAxis) {
    FbxScene* scene = FbxScene::Create(mManager, "scene");
    // Created inside the scene, because the function takes no arguments and has to reach the
    // global settings through the object it is evaluated on.
    FbxObject* object = FbxObject::Create(scene, "object");
    FbxBindingOperator* op = Operator("IsSceneYUp", {});
    struct Case {
        int32_t up;
        bool expected;
    };
    // The answer is not a plain comparison with axis 2: an up axis of 1 also counts as Y up, while
    // 3 gives false with either sign.
    for (const Case& c : {Case{3, false}, Case{2, true}, Case{1, true}, Case{-3, false}}) {
        scene->GetGlobalSettings()->SetAxisFrame(FbxAxisFrame(c.up, 1, FbxAxisFrame::RightHanded));
        Result result;
        Evaluate(op, object, result);
        ASSERT_TRUE(result.ok) << c.up;
        EXPECT_EQ(result.type, FbxValueType::Bool);
        EXPECT_EQ(*static_cast<const bool*>(result.value), c.expected) << c.up;
    }
}

}  // namespace
}  // namespace vuvuvu
