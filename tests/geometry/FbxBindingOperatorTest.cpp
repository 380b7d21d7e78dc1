/*
 * Exercises binding operators, which look up a function by name and run it on arguments taken from
 * an object's properties, from constants or from other operators. A test wires argument names to
 * sources through the fixture's Operator helper, evaluates against an object and gets back a value
 * type plus a value that ReleaseValue frees. The first evaluation picks the function and the
 * operator then holds on to it, so the order of renaming, copying and evaluating matters. Operator
 * and constant arguments are found through the implementation an operator is connected to, and
 * nesting depth is limited. The function registry lives and dies with the manager.
 */
#include <cmath>
#include <string>

#include "FbxBindingTestSupport.h"
#include "vuvuvu/objects/FbxLength.h"

namespace vuvuvu {
namespace {

using BindingOperatorTest = BindingTest;

// The arguments have different types, a double 1.5 and an int32 2, yet the result is one float:
// 1.5 + 2 = 3.5. GetFunction is checked after the evaluation, because that is what fills it in. A
// null object makes the call fail even though the function is already there.
TEST_F(BindingOperatorTest, AddOpSumsTwoPropertyArguments) {
    FbxObject* object = Object();
    AddProperty(object, "A", FbxNumberDataType, 1.5);
    AddProperty(object, "B", FbxIntegerDataType, int32_t{2});
    FbxBindingOperator* op = Operator("AddOp", {{"X", "A"}, {"Y", "B"}});
    FbxValueType type{};
    void* value = nullptr;
    ASSERT_TRUE(op->EvaluateFunction(object, &type, &value));
    EXPECT_EQ(type, FbxValueType::Float);
    EXPECT_FLOAT_EQ(*static_cast<float*>(value), 3.5f);
    // The value comes back as an untyped pointer, so the type from the same call has to go with it
    // when it is released.
    FbxBindingOperator::ReleaseValue(type, value);
    EXPECT_NE(op->GetFunction(), nullptr);
    EXPECT_FALSE(op->EvaluateFunction(nullptr, &type, &value));
}

// Lookup needs the exact name including case, so "addop" fails just like an unknown or empty name.
// The out pointer stays null and the operator keeps no function after the failed attempt.
TEST_F(BindingOperatorTest, UnknownOrEmptyFunctionNameFailsAndKeepsNoFunction) {
    FbxObject* object = Object();
    AddFloat(object, "A", 1.0f);
    for (const char* name : {"NoSuchOp", "", "addop"}) {
        FbxBindingOperator* op = Operator(name, {{"X", "A"}, {"Y", "A"}});
        FbxValueType type{};
        void* value = nullptr;
        EXPECT_FALSE(op->EvaluateFunction(object, &type, &value)) << name;
        EXPECT_EQ(value, nullptr);
        EXPECT_EQ(op->GetFunction(), nullptr);
    }
}

// The name matters only until a function has been found. The original goes on subtracting after
// the rename, 4 - 2 = 2, while the copy starts without a function and resolves the copied name
// "AddOp" afresh, giving 4 + 2 = 6.
TEST_F(BindingOperatorTest, TheFunctionIsKeptWhenTheNameChangesAndNotCopied) {
    FbxObject* object = Object();
    AddFloat(object, "A", 4.0f);
    AddFloat(object, "B", 2.0f);
    FbxBindingOperator* op = Operator("SubstractOp", {{"X", "A"}, {"Y", "B"}});
    // This evaluation has to come before the rename: it is the one that fixes the subtracting
    // function in the operator.
    EXPECT_FLOAT_EQ(FloatResult(op, object), 2.0f);
    const FbxCharString add("AddOp");
    op->FunctionName().SetValueTyped(&add, FbxValueType::String, false);
    EXPECT_FLOAT_EQ(FloatResult(op, object), 2.0f);

    FbxBindingOperator* copy = FbxBindingOperator::Create(mManager, "copy");
    copy->CopyFrom(*op);
    // Checked before the copy is evaluated, since its first evaluation would give it a function of
    // its own.
    EXPECT_EQ(copy->GetFunction(), nullptr);
    EXPECT_EQ(copy->EntryCount(), 2u);
    EXPECT_FLOAT_EQ(FloatResult(copy, object), 6.0f);
}

TEST_F(BindingOperatorTest, TypedEvaluatorsConvertArguments) {
    FbxObject* object = Object();
    AddProperty(object, "number", FbxNumberDataType, -2.7);
    AddProperty(object, "text", FbxKStringDataType, FbxCharString("  42abc"));
    AddProperty(object, "negative", FbxKStringDataType, FbxCharString("-7"));
    AddProperty(object, "word", FbxKStringDataType, FbxCharString("True"));
    AddProperty(object, "yes", FbxKStringDataType, FbxCharString("true"));
    const double vector[3] = {1.0, 2.0, 3.0};
    FbxPropertyRef::CreateDynamic(object, FbxVectorDataType, "vector", "", true, nullptr)
        .SetValueTyped(vector, FbxValueType::Vector, false);
    AddProperty(object, "distance", FbxDistanceDataType, FbxLength(2.54f, "cm"));
    AddProperty(object, "flag", FbxBoolDataType, true);
    AddProperty(object, "huge", FbxNumberDataType, 1e300);
    AddProperty(object, "nan", FbxNumberDataType, std::nan(""));
    AddProperty(object, "count", FbxIntegerDataType, int32_t{-5});
    AddProperty(object, "wide", FbxLongLongDataType, int64_t{0x100000003});
    // Each argument has the same name as the property it reads, so the case tables below can use
    // one string for both. AssignOp's function is not run here; the typed evaluators read the
    // arguments directly.
    FbxBindingOperator* op = Operator("AssignOp", {{"number", "number"},
                                                   {"text", "text"},
                                                   {"negative", "negative"},
                                                   {"word", "word"},
                                                   {"yes", "yes"},
                                                   {"vector", "vector"},
                                                   {"distance", "distance"},
                                                   {"flag", "flag"},
                                                   {"huge", "huge"},
                                                   {"nan", "nan"},
                                                   {"count", "count"},
                                                   {"wide", "wide"}});

    // One argument name and the int32 it must read as.
    struct IntCase {
        const char* argument;
        int32_t expected;
    };
    // Doubles are cut toward zero (-2.7 gives -2), values too large clamp to INT32_MAX, and NaN
    // gives 0. Text skips leading blanks and stops at the first character that is not a digit, so
    // "  42abc" gives 42. The 64-bit 0x100000003 keeps its low 32 bits, which is 3.
    for (const IntCase& c : {IntCase{"number", -2}, IntCase{"text", 42}, IntCase{"negative", -7},
                             IntCase{"vector", 99}, IntCase{"flag", 1}, IntCase{"huge", INT32_MAX},
                             IntCase{"nan", 0}, IntCase{"count", -5}, IntCase{"wide", 3}}) {
        // The starting 99 is also what the "vector" case expects: a vector has no int reading, so
        // the call returns true but leaves the value as it was.
        int32_t value = 99;
        EXPECT_TRUE(op->EvaluateAsInt(object, c.argument, &value)) << c.argument;
        EXPECT_EQ(value, c.expected) << c.argument;
    }

    // One argument name and the bool it must read as.
    struct BoolCase {
        const char* argument;
        bool expected;
    };
    // Text is true for "true" in lower case, while "True" reads as false. Numbers are true when
    // they differ from zero, which includes -2.7, -5 and NaN.
    for (const BoolCase& c : {BoolCase{"word", false}, BoolCase{"yes", true}, BoolCase{"number", true},
                              BoolCase{"nan", true}, BoolCase{"count", true}}) {
        // Starting from the opposite of the expected result makes a call that writes nothing fail
        // the check.
        bool value = !c.expected;
        EXPECT_TRUE(op->EvaluateAsBool(object, c.argument, &value)) << c.argument;
        EXPECT_EQ(value, c.expected) << c.argument;
    }

    // A distance read as a plain float comes out in inches: 2.54 cm is 1.0.
    float inches = 0.0f;
    EXPECT_TRUE(op->EvaluateAsFloat(object, "distance", &inches));
    EXPECT_FLOAT_EQ(inches, 1.0f);
    float wide = -1.0f;
    // There is no float reading for a 64-bit integer. The call still reports success and the -1
    // stays, so true does not prove that a value was written.
    EXPECT_TRUE(op->EvaluateAsFloat(object, "wide", &wide));
    EXPECT_EQ(wide, -1.0f);

    double triple[3] = {0, 0, 0};
    // A single number is spread over all three components, whereas the vector below fills them one
    // by one.
    EXPECT_TRUE(op->EvaluateAsDouble3(object, "number", triple));
    EXPECT_EQ(triple[0], -2.7);
    EXPECT_EQ(triple[2], -2.7);
    EXPECT_TRUE(op->EvaluateAsDouble3(object, "vector", triple));
    EXPECT_EQ(triple[1], 2.0);

    struct TextCase {
        const char* argument;
        const char* expected;
    };
    // Floating values print with six decimals, vectors join their components with commas, and a
    // distance adds its unit. The 64-bit value is again narrowed to 32 bits and prints "3". Text
    // comes through whole, blanks included.
    for (const TextCase& c :
         {TextCase{"number", "-2.700000"}, TextCase{"flag", "true"},
          TextCase{"vector", "1.000000,2.000000,3.000000"}, TextCase{"distance", "2.540000 cm"},
          TextCase{"count", "-5"}, TextCase{"wide", "3"}, TextCase{"text", "  42abc"}}) {
        FbxCharString value;
        EXPECT_TRUE(op->EvaluateAsString(object, c.argument, &value)) << c.argument;
        EXPECT_STREQ(value.Text(), c.expected) << c.argument;
    }

    FbxLength length;
    EXPECT_TRUE(op->EvaluateAsDistance(object, "distance", &length));
    EXPECT_FLOAT_EQ(length.GetValue(), 2.54f);
    // A plain number is not turned into a distance. The call returns true and the length still
    // holds the 2.54 read just before.
    EXPECT_TRUE(op->EvaluateAsDistance(object, "number", &length));
    EXPECT_FLOAT_EQ(length.GetValue(), 2.54f);

    int32_t untouched = 5;
    // An argument name without an entry is a real failure, unlike the unsupported conversions
    // above that return true. The output is untouched in both situations.
    EXPECT_FALSE(op->EvaluateAsInt(object, "missing", &untouched));
    EXPECT_EQ(untouched, 5);
}

// Every argument here fails for its own reason: "link" is a reference, "missing" names no
// property, "other" and "constant" need an implementation this operator is not connected to,
// "semantic" and "untyped" have kinds that are not read although property A exists, and "absent"
// has no entry at all.
TEST_F(BindingOperatorTest, ArgumentsThatCannotBeReadFail) {
    FbxObject* object = Object();
    FbxObject* other = Object("other");
    FbxPropertyRef::CreateDynamic(object, FbxReferenceDataType, "link", "", true, nullptr)
        .ConnectSourceObject(other, 0);
    AddFloat(object, "A", 1.0f);
    FbxBindingOperator* op = Operator("AssignOp", {{"link", "link"},
                                                   {"missing", "NoSuchProperty"},
                                                   {"other", "sum", kFbxOperatorEntry},
                                                   {"constant", "A", kFbxConstantEntry},
                                                   {"semantic", "A", "FbxSemanticEntry"},
                                                   {"untyped", "A", kFbxUnknownEntry}});
    for (const char* argument : {"link", "missing", "other", "constant", "semantic", "untyped", "absent"}) {
        FbxValueType type{};
        void* value = nullptr;
        EXPECT_FALSE(op->EvaluateToValue(object, argument, &type, &value)) << argument;
        EXPECT_EQ(value, nullptr);
        FbxPropertyRef property;
        // Resolving the property behind the entry fails for the same names, so neither route gives
        // a partial result.
        EXPECT_FALSE(op->ResolveEntryProperty(object, argument, &property)) << argument;
    }
}

// The inner operator computes 3 * 2 = 6 from property A and the constant "Two"; the outer one adds
// A to that, 6 + 3 = 9.
TEST_F(BindingOperatorTest, OperatorAndConstantArgumentsGoThroughTheImplementation) {
    FbxObject* object = Object();
    AddFloat(object, "A", 3.0f);
    FbxImplementation* implementation = FbxImplementation::Create(mManager, "impl");
    const FbxPropertyRef constants = implementation->ConstantsProperty();
    const float two = 2.0f;
    // Constants are children of the implementation's constants property, and the entry's source
    // text "Two" is matched against the child's name.
    FbxPropertyRef::CreateChildWithLabel(constants, "Two", FbxFloatDataType, "")
        .SetValueTyped(&two, FbxValueType::Float, false);

    FbxBindingOperator* inner =
        Operator("MultiplyOp", {{"X", "A"}, {"Y", "Two", kFbxConstantEntry}}, "twice");
    FbxBindingOperator* outer = Operator("AddOp", {{"X", "twice", kFbxOperatorEntry}, {"Y", "A"}});
    inner->ConnectToDestination(implementation);
    // Connecting the inner operator is not enough. The outer one searches its own implementation
    // for "twice", and until it is connected too the evaluation fails, which FloatResult reports
    // as NaN.
    EXPECT_TRUE(std::isnan(FloatResult(outer, object)));
    outer->ConnectToDestination(implementation);
    EXPECT_EQ(outer->Implementation(0), implementation);
    EXPECT_FLOAT_EQ(FloatResult(outer, object), 9.0f);

    FbxPropertyRef property;
    EXPECT_TRUE(inner->ResolveEntryProperty(object, "Y", &property));
    EXPECT_STREQ(property.GetNameText(), "Two");
    // X is fed by an operator's result, so there is no property to hand out, though the argument
    // itself evaluates.
    EXPECT_FALSE(outer->ResolveEntryProperty(object, "X", &property));
}

TEST_F(BindingOperatorTest, OperatorsNestedTooDeepFailInsteadOfRecursingForever) {
    FbxObject* object = Object();
    AddFloat(object, "A", 1.0f);
    FbxImplementation* implementation = FbxImplementation::Create(mManager, "impl");
    // A cycle: "loop" assigns itself.
    FbxBindingOperator* loop = Operator("AssignOp", {{"X", "loop", kFbxOperatorEntry}}, "loop");
    // The connection is what lets the operator find "loop", its own target name, and so closes the
    // cycle. The nesting limit then ends the evaluation with a failure and a null value.
    loop->ConnectToDestination(implementation);
    FbxValueType type{};
    void* value = nullptr;
    EXPECT_FALSE(loop->EvaluateFunction(object, &type, &value));
    EXPECT_EQ(value, nullptr);

    // A chain of operators each assigning the next: 32 deep evaluates, 33 does not.
    auto chain = [&](int depth, const char* prefix) {
        // Remembers the head of the chain. With depth 2 and prefix "ok", ok0 reads the result of
        // ok1 and ok1 reads property A, so evaluating ok0 walks through both.
        FbxBindingOperator* first = nullptr;
        for (int i = 0; i < depth; ++i) {
            const std::string target = prefix + std::to_string(i);
            const std::string next = prefix + std::to_string(i + 1);
            FbxBindingOperator* op =
                i + 1 < depth ? Operator("AssignOp", {{"X", next.c_str(), kFbxOperatorEntry}}, target.c_str())
                              : Operator("AssignOp", {{"X", "A"}}, target.c_str());
            // All links share one implementation, because each operator looks up the next by
            // target name there.
            op->ConnectToDestination(implementation);
            if (!first) first = op;
        }
        return first;
    };
    // The two chains use different prefixes so that their target names cannot meet in the shared
    // implementation.
    EXPECT_FLOAT_EQ(FloatResult(chain(FbxBindingOperator::kMaxNestingDepth, "ok"), object), 1.0f);
    EXPECT_TRUE(std::isnan(FloatResult(chain(FbxBindingOperator::kMaxNestingDepth + 1, "deep"), object)));
}

// Built-in creators are reachable by position and by name, and both ways must give the same
// object. Positions follow the order of this list, so "AddOp" is number 4.
TEST_F(BindingOperatorTest, RegistryHoldsTheBuiltInsOnlyWhileClassesAreRegistered) {
    const char* const names[] = {"AssignOp",
                                 "ConditionalOperator",
                                 "SwitchOperator",
                                 "TRSToMatrix",
                                 "AddOp",
                                 "SubstractOp",
                                 "MultiplyOp",
                                 "MultiplyDistOp",
                                 "OneOverXOp",
                                 "PowerOp",
                                 "DegreeToRadian",
                                 "VectorDegreeToVectorRadian",
                                 "SphericalToCartesian",
                                 "IsSceneYUp",
                                 "SymbolIDOp",
                                 "SpotDistributionChooser",
                                 "NodePosition",
                                 "NodeDirection"};
    ASSERT_EQ(FbxBuiltInBindingFunctionCount(), 18);
    for (int32_t i = 0; i < 18; ++i) {
        EXPECT_STREQ(FbxBuiltInBindingFunctionAt(i).Name(), names[i]);
        EXPECT_EQ(FbxBindingOperator::FindFunctionCreator(names[i]), &FbxBuiltInBindingFunctionAt(i));
    }
    EXPECT_EQ(FbxBindingOperator::FindFunctionCreator("LoadLibrary"), nullptr);

    // A second creator under a taken name does not replace the first.
    struct Impostor final : FbxBindingFunctionCreator {
        const char* Name() const override { return "AddOp"; }
        // Creates nothing, so AddOp would stop working if this creator took over the name.
        FbxOwned<FbxBindingFunction> CreateFunction() const override { return nullptr; }
    } impostor;
    FbxBindingOperator::RegisterFunctionCreator(impostor);
    EXPECT_EQ(FbxBindingOperator::FindFunctionCreator("AddOp"), &FbxBuiltInBindingFunctionAt(4));

    // Destroying the manager empties the registry, and creating one fills it again. The new
    // manager must be stored in mManager, since TearDown destroys whatever that points to.
    mManager->Destroy();
    EXPECT_EQ(FbxBindingOperator::FindFunctionCreator("AddOp"), nullptr);
    mManager = FbxObjectManager::Create();
    EXPECT_NE(FbxBindingOperator::FindFunctionCreator("NodeDirection"), nullptr);
}

}  // namespace
}  // namespace vuvuvu
