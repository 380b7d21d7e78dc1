#pragma once
// An operator computes a value for a scene object from named arguments: its
// entries, whose destinations are the argument names and whose sources say where
// each value comes from (a property of the object, another operator of the same
// implementation, or one of the implementation's constants). "FunctionName"
// selects a function from the registry of built-in functions.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/geometry/FbxBindingFunction.h"
#include "vuvuvu/geometry/FbxBindingTableBase.h"

namespace vuvuvu {

class FbxImplementation;
class FbxLength;

class FbxBindingOperator : public FbxBindingTableBase {
public:
    // Operators reach each other through "FbxOperatorEntry" arguments; an
    // evaluation nested deeper than this fails, so a cycle ends instead of
    // exhausting the stack.
    static constexpr int32_t kMaxNestingDepth = 32;

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxBindingOperator* Create(FbxObjectManager* manager, const char* name);

    FbxBindingOperator(FbxObjectManager* manager, const char* name) : FbxBindingTableBase(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void TearDown(bool recursive) override;

    const FbxPropertyRef& FunctionName() const { return mFunctionName; }
    const FbxPropertyRef& TargetName() const { return mTargetName; }

    // The function's result for the object (a new value the caller releases). The
    // function object is made on the first evaluation that finds it registered
    // and kept until teardown.
    bool EvaluateFunction(const FbxObject* object, FbxValueType* outType, void** outValue) const;
    // One argument as a new typed value.
    bool EvaluateToValue(const FbxObject* object, const char* argument, FbxValueType* outType,
                         void** outValue) const;
    // One argument converted; a value of a type without conversion leaves the
    // variable as it was and still answers true.
    bool EvaluateAsInt(const FbxObject* object, const char* argument, int32_t* out) const;
    bool EvaluateAsFloat(const FbxObject* object, const char* argument, float* out) const;
    bool EvaluateAsDouble3(const FbxObject* object, const char* argument, double out[3]) const;
    bool EvaluateAsDistance(const FbxObject* object, const char* argument, FbxLength* out) const;
    bool EvaluateAsString(const FbxObject* object, const char* argument, FbxCharString* out) const;
    bool EvaluateAsBool(const FbxObject* object, const char* argument, bool* out) const;
    // The property an argument reads: only property and constant arguments have one.
    bool ResolveEntryProperty(const FbxObject* object, const char* argument, FbxPropertyRef* out) const;

    // The index-th destination that is an implementation, or null.
    FbxImplementation* Implementation(int32_t index) const;
    const FbxBindingFunction* GetFunction() const { return mFunction.get(); }
    void InstantiateFunction() const;

    // Nothing for a null value.
    static void ReleaseValue(FbxValueType type, void* value);

    // The registry: the class registry fills it with the built-in functions and
    // empties it again; a name already present keeps its first creator.
    static void RegisterBuiltInFunctions();
    static void UnregisterBuiltInFunctions();
    static void RegisterFunctionCreator(const FbxBindingFunctionCreator& creator);
    static void UnregisterFunctionCreator(const FbxBindingFunctionCreator& creator);
    static const FbxBindingFunctionCreator* FindFunctionCreator(const char* name);

private:
    // The property a path names below the start; invalid when missing or when it
    // holds an object reference.
    static FbxPropertyRef ReadableProperty(const FbxPropertyRef& start, const FbxCharString& path);
    FbxPropertyRef ArgumentProperty(const FbxObject* object, const FbxBindingTableEntry& entry) const;

    FbxPropertyRef mFunctionName;
    FbxPropertyRef mTargetName;
    mutable FbxOwned<FbxBindingFunction> mFunction;
};

}  // namespace vuvuvu
