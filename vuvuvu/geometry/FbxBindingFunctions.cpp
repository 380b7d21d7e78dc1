// The eighteen built-in binding functions and their inverses.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/text/FbxNamePairRegistry.h"
#include "vuvuvu/geometry/FbxBindingFunction.h"
#include "vuvuvu/geometry/FbxBindingOperator.h"
#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxLength.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/scenegraph/FbxAxisFrame.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

// The default for a function without an inverse: it reads nothing and leaves both outputs
// untouched, so a caller must not release a value after this false.
bool FbxBindingFunction::ComputeInverse(const FbxBindingOperator*, const FbxObject*, const void*, void**,
                                        FbxValueType*, bool, int32_t) const {
    return false;
}

namespace {

// Two precisions of the same factors: the float pair serves the single float maps, the double pair
// serves the vector conversion, so a vector keeps its full precision.
constexpr float kDegreeToRadianFloat = 0.017453292f;
constexpr float kRadianToDegreeFloat = 57.29578f;
constexpr double kDegreeToRadian = 0.017453292519943295;
constexpr double kRadianToDegree = 57.29577951308232;
constexpr int32_t kZAxis = 2;

// A new value of the type holding the given one.
template <typename T>
void* NewValue(FbxValueType type, const T& value) {
    // The type and T must agree, because nothing here checks that the storage made for the type
    // really holds a T. Integer goes with int32_t, Float with float, Matrix with FbxAffineMatrix.
    void* storage = TypedValueAlloc(type);
    *static_cast<T*>(storage) = value;
    return storage;
}

// Sets both outputs together and answers true, so a function can end with it. The previous
// outValue is overwritten without being released; it must not still own anything.
template <typename T>
bool Produce(FbxValueType type, const T& value, FbxValueType& outType, void*& outValue) {
    outValue = NewValue(type, value);
    outType = type;
    return true;
}

// The array counterpart of Produce, needed because a plain array can't be assigned. The parameter
// is a reference to an array and not a pointer, so sizeof value covers all three doubles, 24 bytes
// where a double has 8.
bool ProduceDouble3(const double (&value)[3], FbxValueType& outType, void*& outValue) {
    void* storage = TypedValueAlloc(FbxValueType::Vector);
    std::memcpy(storage, value, sizeof value);
    outType = FbxValueType::Vector;
    outValue = storage;
    return true;
}

// Stores the value into the property the argument reads; whether there was one.
bool WriteBack(const FbxBindingOperator& op, const FbxObject& object, const char* argument, const void* value,
               FbxValueType type) {
    FbxPropertyRef property;
    // An argument can resolve to a property of the object or to a constant of the implementation,
    // and the write goes to whichever it is. An argument computed by another operator has no
    // property, so it answers false and nothing is stored.
    if (!op.ResolveEntryProperty(&object, argument, &property)) return false;
    property.SetValueTyped(value, type, false);
    return true;
}

// Exact comparison without a tolerance: 0.1 and 0.1000001 differ, and a NaN component equals
// nothing, itself included. Both pointers must lead to three doubles.
bool SameDouble3(const void* a, const void* b) {
    const auto* x = static_cast<const double*>(a);
    const auto* y = static_cast<const double*>(b);
    return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
}

// Gives the argument name for a case: 2 makes "case_2", and a negative index keeps its sign, as in
// "case_-1". The longest int32_t text needs 17 characters with its terminator, so the buffer has
// room.
FbxCharString CaseName(int32_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "case_%d", index);
    return FbxCharString(name);
}

// Checks the pointers once; the functions below see references only.
class BuiltInFunction : public FbxBindingFunction {
public:
    // Final, so that no function below can bypass the pointer checks; a subclass supplies Evaluate
    // and, if it has an inverse, Invert.
    bool Compute(const FbxBindingOperator* op, const FbxObject* object, FbxValueType* outType,
                 void** outValue) const final {
        if (!op || !object || !outType || !outValue) return false;
        return Evaluate(*op, *object, *outType, *outValue);
    }
    // The input has no type tag with it. Each Invert casts it to the type it expects, so the
    // caller has to pass a pointer to exactly that type, for instance a float for the float maps
    // and three doubles for the vector functions.
    bool ComputeInverse(const FbxBindingOperator* op, const FbxObject* object, const void* input,
                        void** outValue, FbxValueType* outType, bool writeBack, int32_t mode) const final {
        if (!op || !object || !input || !outValue || !outType) return false;
        return Invert(*op, *object, input, *outValue, *outType, writeBack, mode);
    }

protected:
    virtual bool Evaluate(const FbxBindingOperator& op, const FbxObject& object, FbxValueType& outType,
                          void*& outValue) const = 0;
    // Optional, unlike Evaluate: a function that doesn't override it reports that it has no
    // inverse.
    virtual bool Invert(const FbxBindingOperator&, const FbxObject&, const void*, void*&, FbxValueType&, bool,
                        int32_t) const {
        return false;
    }
};

// Passes its argument through with whatever type it has, without conversion. The value made for
// "X" becomes the result, so ownership moves on to the caller.
class AssignOp final : public BuiltInFunction {
    bool Evaluate(const FbxBindingOperator& op, const FbxObject& object, FbxValueType& outType,
                  void*& outValue) const override {
        return op.EvaluateToValue(&object, "X", &outType, &outValue);
    }
};

class ConditionalOperator final : public BuiltInFunction {
    bool Evaluate(const FbxBindingOperator& op, const FbxObject& object, FbxValueType& outType,
                  void*& outValue) const override {
        bool predicate = false;
        if (!op.EvaluateAsBool(&object, "predicate", &predicate)) return false;
        // Just the chosen branch is evaluated. A missing or failing "ifFalse" therefore does no
        // harm while the predicate is true, and the result type can differ between the branches.
        return op.EvaluateToValue(&object, predicate ? "ifTrue" : "ifFalse", &outType, &outValue);
    }
    bool Invert(const FbxBindingOperator& op, const FbxObject& object, const void* input, void*& outValue,
                FbxValueType& outType, bool writeBack, int32_t) const override {
        // The input is read as an int32_t and handed back as the predicate's value. The stored
        // value is an Integer too, and the result is true whether or not "predicate" led to a
        // property that could be written.
        const int32_t value = *static_cast<const int32_t*>(input);
        Produce(FbxValueType::Integer, value, outType, outValue);
        if (writeBack) WriteBack(op, object, "predicate", &value, FbxValueType::Integer);
        return true;
    }
};

// Chooses one of the arguments "case_0", "case_1" and so on by an integer, and can search the
// cases for a value to find the integer again.
class SwitchOperator final : public BuiltInFunction {
    bool Evaluate(const FbxBindingOperator& op, const FbxObject& object, FbxValueType& outType,
                  void*& outValue) const override {
        int32_t index = 0;
        if (!op.EvaluateAsInt(&object, "switch", &index)) return false;
        // The fallback covers a case that exists but fails to evaluate as well as one that is
        // absent. With "switch" at 7 and no entry "case_7", the result is that of "default"; when
        // that is missing too, the function fails.
        if (op.EvaluateToValue(&object, CaseName(index).Text(), &outType, &outValue)) return true;
        return op.EvaluateToValue(&object, "default", &outType, &outValue);
    }
    bool Invert(const FbxBindingOperator& op, const FbxObject& object, const void* input, void*& outValue,
                FbxValueType& outType, bool writeBack, int32_t) const override {
        FbxPropertyRef firstCase;
        // The data type of case 0 decides how the input is read and how the cases are compared, so
        // without a property behind "case_0" there is no inverse.
        if (!op.ResolveEntryProperty(&object, "case_0", &firstCase)) return false;
        const FbxCharString dataType(firstCase.GetDataType().GetNameText());
        // Zero is also the answer when no later case matches, which is why the search can start at
        // 1 and case 0 is never compared. A data type other than Vector or Float skips the search
        // and gives 0.
        int32_t result = 0;
        const bool vectors = dataType == "Vector";
        if (vectors || dataType == "Float") {
            const FbxValueType wanted = vectors ? FbxValueType::Vector : FbxValueType::Float;
            // The entry count is an upper bound for the case numbers, as the table also holds
            // entries such as "switch". With "switch", "default" and three cases there are five
            // entries, so 1 to 4 are tried; 3 and 4 find no entry and simply don't match. The
            // INT32_MAX test keeps the cast below in range.
            for (uint64_t index = 1; index < op.EntryCount() && index <= INT32_MAX; ++index) {
                FbxValueType type{};
                void* candidate = nullptr;
                bool equal = false;
                // The type is tested before the comparison because the candidate is cast to the
                // wanted type. A case of another type counts as unequal instead of being read
                // wrongly.
                if (op.EvaluateToValue(&object, CaseName(static_cast<int32_t>(index)).Text(), &type,
                                       &candidate) &&
                    type == wanted) {
                    equal = vectors
                                ? SameDouble3(candidate, input)
                                : *static_cast<const float*>(candidate) == *static_cast<const float*>(input);
                }
                // Runs for every candidate, whether equal, unequal or of the wrong type, and
                // before the break, so no value outlives its turn. A failed evaluation can leave
                // the pointer null, which ReleaseValue accepts.
                FbxBindingOperator::ReleaseValue(type, candidate);
                if (equal) {
                    result = static_cast<int32_t>(index);
                    break;
                }
            }
        }
        Produce(FbxValueType::Integer, result, outType, outValue);
        // A "switch" argument without a writable property doesn't turn the result into a failure;
        // the index found is still returned.
        if (writeBack) WriteBack(op, object, "switch", &result, FbxValueType::Integer);
        return true;
    }
};

// Builds one matrix from a translation, a rotation and a scaling. All three arguments must
// evaluate; a missing "S" is a failure and isn't taken as a scaling of 1.
class TRSToMatrix final : public BuiltInFunction {
    bool Evaluate(const FbxBindingOperator& op, const FbxObject& object, FbxValueType& outType,
                  void*& outValue) const override {
        double t[3] = {0, 0, 0};
        double r[3] = {0, 0, 0};
        double s[3] = {0, 0, 0};
        if (!op.EvaluateAsDouble3(&object, "T", t) || !op.EvaluateAsDouble3(&object, "R", r) ||
            !op.EvaluateAsDouble3(&object, "S", s)) {
            return false;
        }
        // The arguments have three components and the matrix is built from four, so each fourth
        // component is filled with 0.
        const FbxAffineMatrix matrix = FbxAffineMatrix::FromTRS(
            {t[0], t[1], t[2], 0.0}, {r[0], r[1], r[2], 0.0}, {s[0], s[1], s[2], 0.0});
        return Produce(FbxValueType::Matrix, matrix, outType, outValue);
    }
};

// The functions of two float arguments.
template <float (*Combine)(float, float)>
class FloatPair final : public BuiltInFunction {
    bool Evaluate(const FbxBindingOperator& op, const FbxObject& object, FbxValueType& outType,
                  void*& outValue) const override {
        float x = 0.0f;
        float y = 0.0f;
        if (!op.EvaluateAsFloat(&object, "X", &x) || !op.EvaluateAsFloat(&object, "Y", &y)) return false;
        return Produce(FbxValueType::Float, Combine(x, y), outType, outValue);
    }
};

float Add(float x, float y) {
    return x + y;
}
float Subtract(float x, float y) {
    return x - y;
}
float Multiply(float x, float y) {
    return x * y;
}
// Goes through the logarithm in double precision and narrows at the end: for 2 and 3 it takes
// 0.6931 * 3 = 2.0794, whose exponential is 8. This form is meant for a positive x; a negative one
// has no real logarithm and gives NaN.
float Power(float x, float y) {
    return static_cast<float>(std::exp(std::log(static_cast<double>(x)) * static_cast<double>(y)));
}

// Multiplies a length by a plain factor. The length is brought to metres first, so the result
// doesn't depend on the unit in which X is stored: 250 cm times 2 gives 5.
class MultiplyDistOp final : public BuiltInFunction {
    bool Evaluate(const FbxBindingOperator& op, const FbxObject& object, FbxValueType& outType,
                  void*& outValue) const override {
        FbxLength x;
        float y = 0.0f;
        if (!op.EvaluateAsDistance(&object, "X", &x) || !op.EvaluateAsFloat(&object, "Y", &y)) return false;
        return Produce(FbxValueType::Float, x.ValueIn(FbxUnitScale::m) * y, outType, outValue);
    }
    bool Invert(const FbxBindingOperator& op, const FbxObject& object, const void* input, void*& outValue,
                FbxValueType& outType, bool writeBack, int32_t mode) const override {
        const float one = 1.0f;
        // The mode tells what the input points at: an FbxLength for 0, a float in metres for 1.
        // Passing the wrong one would misread memory, as nothing else marks the type.
        if (mode == 0) {
            const FbxLength& distance = *static_cast<const FbxLength*>(input);
            Produce(FbxValueType::Distance, distance, outType, outValue);
            if (!writeBack) return true;
            // The whole length goes into X and Y becomes 1, so that the product gives the same
            // length back. Both writes are made before the results are combined; a direct &&
            // between the calls would skip Y whenever X failed.
            const bool wroteX = WriteBack(op, object, "X", &distance, FbxValueType::Distance);
            const bool wroteY = WriteBack(op, object, "Y", &one, FbxValueType::Float);
            return wroteX && wroteY;
        }
        if (mode == 1) {
            FbxLength x;
            // X is needed here even without write-back, because its present unit decides how the
            // metres are expressed.
            if (!op.EvaluateAsDistance(&object, "X", &x)) return false;
            const double metres = *static_cast<const float*>(input);
            // With X in centimetres, an input of 2.5 becomes 250. The result is that bare number
            // as a Float, while the write-back below stores 250 cm as a Distance, which the
            // forward function turns into 2.5 again when Y is 1.
            const float inUnit = static_cast<float>(metres * FbxUnitScale::m.RatioTo(x.GetUnit()));
            Produce(FbxValueType::Float, inUnit, outType, outValue);
            if (!writeBack) return true;
            const FbxLength distance = FbxLength::FromUnit(inUnit, x.GetUnit());
            const bool wroteX = WriteBack(op, object, "X", &distance, FbxValueType::Distance);
            const bool wroteY = WriteBack(op, object, "Y", &one, FbxValueType::Float);
            return wroteX && wroteY;
        }
        return true;
    }
};

// The functions of one float argument whose inverse is another such function.
template <float (*Forward)(float), float (*Backward)(float)>
class FloatMap final : public BuiltInFunction {
    bool Evaluate(const FbxBindingOperator& op, const FbxObject& object, FbxValueType& outType,
                  void*& outValue) const override {
        float x = 0.0f;
        if (!op.EvaluateAsFloat(&object, "X", &x)) return false;
        return Produce(FbxValueType::Float, Forward(x), outType, outValue);
    }
    bool Invert(const FbxBindingOperator& op, const FbxObject& object, const void* input, void*& outValue,
                FbxValueType& outType, bool writeBack, int32_t) const override {
        const float x = Backward(*static_cast<const float*>(input));
        Produce(FbxValueType::Float, x, outType, outValue);
        // The value has already been made at this point. If the write-back finds no property the
        // answer is false, but outValue still holds a new value that has to be released.
        return !writeBack || WriteBack(op, object, "X", &x, FbxValueType::Float);
    }
};

// There is no test for zero; with IEEE floats an x of 0 gives an infinity, not a failure.
float OneOver(float x) {
    return 1.0f / x;
}
float DegreesToRadians(float x) {
    return x * kDegreeToRadianFloat;
}
float RadiansToDegrees(float x) {
    return x * kRadianToDegreeFloat;
}

// Converts each component by itself, in doubles: (180, 90, 0) becomes about (3.1416, 1.5708, 0).
// The inverse takes radians and, on request, stores the degrees in "X".
class VectorDegreeToVectorRadian final : public BuiltInFunction {
    bool Evaluate(const FbxBindingOperator& op, const FbxObject& object, FbxValueType& outType,
                  void*& outValue) const override {
        double x[3] = {0, 0, 0};
        if (!op.EvaluateAsDouble3(&object, "X", x)) return false;
        const double radians[3] = {x[0] * kDegreeToRadian, x[1] * kDegreeToRadian, x[2] * kDegreeToRadian};
        return ProduceDouble3(radians, outType, outValue);
    }
    bool Invert(const FbxBindingOperator& op, const FbxObject& object, const void* input, void*& outValue,
                FbxValueType& outType, bool writeBack, int32_t) const override {
        const double* radians = static_cast<const double*>(input);
        const double degrees[3] = {radians[0] * kRadianToDegree, radians[1] * kRadianToDegree,
                                   radians[2] * kRadianToDegree};
        ProduceDouble3(degrees, outType, outValue);
        return !writeBack || WriteBack(op, object, "X", degrees, FbxValueType::Vector);
    }
};

// Turns a radius and two angles in radians into a point. Phi is measured from the up axis and
// theta turns around it; "YUp" selects which axis that is.
class SphericalToCartesian final : public BuiltInFunction {
    bool Evaluate(const FbxBindingOperator& op, const FbxObject& object, FbxValueType& outType,
                  void*& outValue) const override {
        float rho = 0.0f;
        float theta = 0.0f;
        float phi = 0.0f;
        bool yUp = false;
        if (!op.EvaluateAsFloat(&object, "rho", &rho) || !op.EvaluateAsFloat(&object, "theta", &theta) ||
            !op.EvaluateAsFloat(&object, "phi", &phi) || !op.EvaluateAsBool(&object, "YUp", &yUp)) {
            return false;
        }
        // The arguments arrive as floats, and the trigonometry is done in doubles because the
        // result is a vector of doubles.
        const double r = rho;
        const double sinPhi = std::sin(static_cast<double>(phi));
        const double cosPhi = std::cos(static_cast<double>(phi));
        const double sinTheta = std::sin(static_cast<double>(theta));
        const double cosTheta = std::cos(static_cast<double>(theta));
        if (yUp) {
            // This is the Z-up point (x, y, z) rearranged as (x, z, -y), a rotation that keeps the
            // frame's handedness. A rho of 2 with phi 0 gives (0, 2, 0) here and (0, 0, 2) in the
            // form below.
            const double point[3] = {r * sinPhi * cosTheta, r * cosPhi, -r * sinPhi * sinTheta};
            return ProduceDouble3(point, outType, outValue);
        }
        const double point[3] = {r * sinPhi * cosTheta, r * sinPhi * sinTheta, r * cosPhi};
        return ProduceDouble3(point, outType, outValue);
    }
    // Kept as callers have always had it, though it undoes neither forward form;
    // nothing is written back.
    bool Invert(const FbxBindingOperator&, const FbxObject&, const void* input, void*& outValue,
                FbxValueType& outType, bool, int32_t) const override {
        const double* point = static_cast<const double*>(input);
        const float x = static_cast<float>(point[0]);
        const float y = static_cast<float>(point[1]);
        const float z = static_cast<float>(point[2]);
        const float planar = x * x + y * y;
        const float full = planar + z * z;
        const double spherical[3] = {std::sqrt(static_cast<double>(full)), std::atan2(point[0], point[1]),
                                     std::atan2(point[2], std::sqrt(static_cast<double>(planar)))};
        return ProduceDouble3(spherical, outType, outValue);
    }
};

// Takes no arguments and asks the scene that holds the object. It fails for an object without a
// scene or a scene without global settings, rather than assuming an axis.
class IsSceneYUp final : public BuiltInFunction {
    bool Evaluate(const FbxBindingOperator&, const FbxObject& object, FbxValueType& outType,
                  void*& outValue) const override {
        // A dynamic_cast of a null pointer gives null, so an object outside any scene needs no
        // test of its own.
        const auto* scene = dynamic_cast<const FbxScene*>(object.GetScene());
        FbxGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
        if (!settings) return false;
        // The question is put as "not Z", so an up axis of X would also give true.
        const bool yUp = settings->GetAxisFrame().UpAxis() != kZAxis;
        return Produce(FbxValueType::Bool, yUp, outType, outValue);
    }
};

// Both directions of SymbolIDOp get their numbers here under the one key "UVMapName", so they draw
// on the same names.
int32_t UvMapId(const char* text) {
    int32_t id = 0;
    return FbxNamePairRegistry::IdOf(id, text, "UVMapName");
}

class SymbolIDOp final : public BuiltInFunction {
    bool Evaluate(const FbxBindingOperator& op, const FbxObject& object, FbxValueType& outType,
                  void*& outValue) const override {
        FbxCharString text;
        if (!op.EvaluateAsString(&object, "StringEntry", &text)) return false;
        return Produce(FbxValueType::Integer, UvMapId(text.Text()), outType, outValue);
    }
    bool Invert(const FbxBindingOperator& op, const FbxObject& object, const void* input, void*& outValue,
                FbxValueType& outType, bool writeBack, int32_t) const override {
        // The input is a channel number and not yet an id. It is made into a name first, 3 into
        // "UVChannel_3", and the result is the id the registry gives for that name.
        FbxCharString channel("UVChannel_");
        channel.AppendInt(*static_cast<const int32_t*>(input));
        const int32_t id = UvMapId(channel.Text());
        Produce(FbxValueType::Integer, id, outType, outValue);
        if (!writeBack) return true;
        FbxCharString stored("UVChannel_");
        stored.AppendInt(id);
        return WriteBack(op, object, "StringEntry", &stored, FbxValueType::String);
    }
};

// Changes 1 into 4 and passes every other number through as it is, so 0 stays 0 and 4 stays 4.
// Both 1 and 4 end as 4, so the input can't be told from the result, and there is no inverse.
class SpotDistributionChooser final : public BuiltInFunction {
    bool Evaluate(const FbxBindingOperator& op, const FbxObject& object, FbxValueType& outType,
                  void*& outValue) const override {
        int32_t x = 0;
        if (!op.EvaluateAsInt(&object, "X", &x)) return false;
        return Produce(FbxValueType::Integer, x == 1 ? 4 : x, outType, outValue);
    }
};

// The node that the function's own entry names: the first node connected to
// the object's property at the entry's source path. Null when any piece is missing.
FbxNode* EntryNode(const FbxBindingOperator& op, const FbxObject& object, const char* name) {
    const FbxBindingTableEntry* entry = op.FindEntryByName(name);
    // ResolveEntryProperty would accept a constant entry as well. This test limits the search to
    // properties of the object itself.
    if (!entry || FbxCharString(entry->GetEntryType(FbxBindingSide::eSource)) != kFbxPropertyEntry) {
        return nullptr;
    }
    FbxPropertyRef property;
    if (!op.ResolveEntryProperty(&object, name, &property)) return nullptr;
    // The filter lets through objects of the node class, which is what makes the static_cast
    // valid. Index 0 takes the first match; further connected nodes are ignored.
    return static_cast<FbxNode*>(property.GetSourceObject(FbxObjectFilter::ForClass(FbxNode::ClassId), 0));
}

// One part of the node's global transform at time 0, as (x, y, z, 0); fails
// without a node or without an evaluator to place it.
class NodeTransformFunction : public BuiltInFunction {
protected:
    using Part = FbxVec4 (FbxAffineMatrix::*)() const;
    // The name is kept as a bare pointer, so it has to outlive the function; the subclasses pass
    // string literals. The part is a member function of the matrix, which lets position and
    // direction share one Evaluate.
    NodeTransformFunction(const char* name, Part part) : mName(name), mPart(part) {}
    bool Evaluate(const FbxBindingOperator& op, const FbxObject& object, FbxValueType& outType,
                  void*& outValue) const override {
        FbxNode* node = EntryNode(op, object, mName);
        if (!node) return false;
        // The transform is empty when the node can't be evaluated, so it has to be tested before
        // mPart is called on it.
        const std::optional<FbxAffineMatrix> global = node->EvaluateTransformAt(FbxTimeValue(0));
        if (!global) return false;
        return Produce(FbxValueType::Vector4, ((*global).*mPart)(), outType, outValue);
    }

private:
    const char* mName;
    Part mPart;
};

// Its argument bears the same name as the function: the operator needs an entry called
// "NodePosition" that leads to the node. NodeDirection follows the same pattern.
class NodePosition final : public NodeTransformFunction {
public:
    NodePosition() : NodeTransformFunction("NodePosition", &FbxAffineMatrix::ExtractTranslation) {}
};

// Euler XYZ degrees with the scaling divided out.
class NodeDirection final : public NodeTransformFunction {
public:
    NodeDirection() : NodeTransformFunction("NodeDirection", &FbxAffineMatrix::ExtractRotation) {}
};

// Joins a registry name to a function class. Each CreateFunction call makes a new object that the
// caller owns; the creator keeps just the name pointer, which must stay valid as long as the
// creator does.
template <typename Function>
class Creator final : public FbxBindingFunctionCreator {
public:
    explicit constexpr Creator(const char* name) : mName(name) {}
    const char* Name() const override { return mName; }
    FbxOwned<FbxBindingFunction> CreateFunction() const override { return FbxMakeOwned<Function>(); }

private:
    const char* mName;
};

// The creators are made on the first call and then live until the program ends. The registry
// stores their addresses, so they must not be temporaries or be rebuilt for each call.
const FbxBindingFunctionCreator* const* Creators() {
    static const Creator<AssignOp> assign("AssignOp");
    static const Creator<ConditionalOperator> conditional("ConditionalOperator");
    static const Creator<SwitchOperator> switcher("SwitchOperator");
    static const Creator<TRSToMatrix> trs("TRSToMatrix");
    static const Creator<FloatPair<Add>> add("AddOp");
    // These strings are the registry keys, spelling included. An operator finds this function by
    // the name "SubstractOp", so changing the text would break the lookup for operators that carry
    // it.
    static const Creator<FloatPair<Subtract>> subtract("SubstractOp");
    static const Creator<FloatPair<Multiply>> multiply("MultiplyOp");
    static const Creator<MultiplyDistOp> multiplyDistance("MultiplyDistOp");
    static const Creator<FloatMap<OneOver, OneOver>> oneOver("OneOverXOp");
    static const Creator<FloatPair<Power>> power("PowerOp");
    static const Creator<FloatMap<DegreesToRadians, RadiansToDegrees>> degreeToRadian("DegreeToRadian");
    static const Creator<VectorDegreeToVectorRadian> vectorDegree("VectorDegreeToVectorRadian");
    static const Creator<SphericalToCartesian> spherical("SphericalToCartesian");
    static const Creator<IsSceneYUp> sceneYUp("IsSceneYUp");
    static const Creator<SymbolIDOp> symbolId("SymbolIDOp");
    static const Creator<SpotDistributionChooser> spot("SpotDistributionChooser");
    static const Creator<NodePosition> nodePosition("NodePosition");
    static const Creator<NodeDirection> nodeDirection("NodeDirection");
    // The order here is the order of registration. A new function needs a creator above, its
    // address in this list and a higher kBuiltInCount.
    static const FbxBindingFunctionCreator* const creators[] = {
        &assign,         &conditional,  &switcher,         &trs,      &add,
        &subtract,       &multiply,     &multiplyDistance, &oneOver,  &power,
        &degreeToRadian, &vectorDegree, &spherical,        &sceneYUp, &symbolId,
        &spot,           &nodePosition, &nodeDirection,
    };
    return creators;
}

// Must equal the length of the creator list. A larger number would make the registration loops
// read past the end of the array, and a smaller one would leave the last functions unregistered.
constexpr int32_t kBuiltInCount = 18;

}  // namespace

int32_t FbxBuiltInBindingFunctionCount() {
    return kBuiltInCount;
}

// The index isn't checked; it has to be from 0 to one below FbxBuiltInBindingFunctionCount.
const FbxBindingFunctionCreator& FbxBuiltInBindingFunctionAt(int32_t index) {
    return *Creators()[index];
}

}  // namespace vuvuvu
