/*
 * Gives binding tests a fresh object manager and short helpers for building objects, entries and
 * operators. A test adds properties to an object, wires an operator's arguments to them and reads
 * the outcome with FloatResult. Objects are created in mManager, so they belong to the test's own
 * manager.
 */
#pragma once
// One manager per test, and objects that carry the properties operator arguments
// read.

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>

#include "vuvuvu/geometry/FbxBindingOperator.h"
#include "vuvuvu/geometry/FbxImplementation.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

// A property's value as text.
inline std::string Text(const FbxPropertyRef& property) {
    return property.GetStringValue().Text();
}

// One entry in the order it reads at the call: {"X", "A"} feeds argument X from property A. The
// source is a property unless a kind is given.
struct BindingArgument {
    const char* destination;
    const char* source;
    const char* kind = kFbxPropertyEntry;
};

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override { mManager = FbxObjectManager::Create(); }
    // Destroys the manager mManager points to at that moment, so a test that destroys it early has
    // to store a new one.
    void TearDown() override { mManager->Destroy(); }

    FbxObject* Object(const char* name = "object") { return FbxObject::Create(mManager, name); }

    template <typename T>
    static FbxPropertyRef AddProperty(FbxObject* object, const char* name, const FbxDataTypeRef& type,
                                      const T& value) {
        const FbxPropertyRef property = FbxPropertyRef::CreateDynamic(object, type, name, "", true, nullptr);
        // Only an address and a value type are passed on, so T must match the data type: double
        // for FbxNumberDataType, int32_t for FbxIntegerDataType.
        property.SetValueTyped(&value, type.GetValueType(), false);
        return property;
    }
    static FbxPropertyRef AddFloat(FbxObject* object, const char* name, float value) {
        return AddProperty(object, name, FbxFloatDataType, value);
    }

    // Appends in the given order and keeps repeated destinations. The kind is set on the source
    // side; the destination side keeps its default.
    static void AddEntries(FbxBindingTableBase* table, std::initializer_list<BindingArgument> arguments) {
        for (const BindingArgument& argument : arguments) {
            FbxBindingTableEntry* entry = table->AppendEntry();
            entry->SetSource(argument.source);
            entry->SetEntryType(argument.kind, FbxBindingSide::eSource);
            entry->SetDestination(argument.destination);
        }
    }

    // The function name also serves as the object's name. Other operators refer to this one by
    // targetName, once both are connected to the same implementation.
    FbxBindingOperator* Operator(const char* function, std::initializer_list<BindingArgument> arguments,
                                 const char* targetName = "") {
        FbxBindingOperator* op = FbxBindingOperator::Create(mManager, function);
        const FbxCharString name(function);
        const FbxCharString target(targetName);
        op->FunctionName().SetValueTyped(&name, FbxValueType::String, false);
        op->TargetName().SetValueTyped(&target, FbxValueType::String, false);
        AddEntries(op, arguments);
        return op;
    }

    // The operator's result as one float; NaN when it fails or is not a float.
    static float FloatResult(const FbxBindingOperator* op, const FbxObject* object) {
        FbxValueType type{};
        void* value = nullptr;
        float result = std::numeric_limits<float>::quiet_NaN();
        if (op->EvaluateFunction(object, &type, &value) && type == FbxValueType::Float) {
            result = *static_cast<float*>(value);
        }
        // Runs after a failed evaluation too, then with a null value unless the call set one. The
        // float is copied out above because the value must not be read after this.
        FbxBindingOperator::ReleaseValue(type, value);
        return result;
    }

    FbxObjectManager* mManager = nullptr;
};

}  // namespace vuvuvu
