#pragma once
// The functions a binding operator can name in "FunctionName". Each is a stateless
// object made by a static creator held in the operator's process-wide registry;
// only the built-in creators are ever registered by the library, and nothing is
// loaded from outside to fill it.

#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/objects/FbxValueType.h"

namespace vuvuvu {

class FbxBindingOperator;
class FbxObject;

class FbxBindingFunction {
public:
    virtual ~FbxBindingFunction() = default;

    // The result for the object: a new value of *outType that the caller releases
    // with FbxBindingOperator::ReleaseValue. False when a pointer is null or an
    // argument fails.
    virtual bool Compute(const FbxBindingOperator* bindingOperator, const FbxObject* object,
                         FbxValueType* outType, void** outValue) const = 0;
    // The argument that gives the input as result; with writeBack, also stored into
    // the property the argument reads. Functions without an inverse answer false.
    virtual bool ComputeInverse(const FbxBindingOperator* bindingOperator, const FbxObject* object,
                                const void* input, void** outValue, FbxValueType* outType, bool writeBack,
                                int32_t mode) const;
};

class FbxBindingFunctionCreator {
public:
    virtual ~FbxBindingFunctionCreator() = default;
    virtual const char* Name() const = 0;
    virtual FbxOwned<FbxBindingFunction> CreateFunction() const = 0;
};

// The eighteen built-in creators, in their order of registration.
int32_t FbxBuiltInBindingFunctionCount();
const FbxBindingFunctionCreator& FbxBuiltInBindingFunctionAt(int32_t index);

}  // namespace vuvuvu
