/*
 * Keeps functions and their data in two parallel arrays, so that an index given by StoreFunction
 * picks a function together with its data when Call runs it with the current call context.
 */
#include "vuvuvu/rigging/FbxCallback.h"

namespace vuvuvu {

constinit FbxClassHandle FbxCallback::ClassId;

void FbxCallback::TearDown(bool recursive) {
    mFunctions.Free();
    mFunctionData.Free();
    mCallContext = nullptr;
    FbxObject::TearDown(recursive);
}

// An index outside the stored range appends, not just -1: with two functions stored, index 5 adds
// a third and returns 2.
int32_t FbxCallback::StoreFunction(int32_t index, Function function, void* functionData) {
    if (index >= 0 && index < mFunctions.Count()) {
        mFunctions[index] = function;
        mFunctionData[index] = functionData;
        return index;
    }
    mFunctionData.Append(functionData);
    return mFunctions.Append(function);
}

int32_t FbxCallback::Call(int32_t index, const char* name, const void** data, uint64_t* size) const {
    if (index < 0 || index >= mFunctions.Count() || !mFunctions[index]) return 0;
    return mFunctions[index](mFunctionData[index], mCallContext, name, data, size);
}

void FbxCallback::CopyCallbackFrom(const FbxCallback& other) {
    mFunctions.Assign(other.mFunctions);
    mFunctionData.Assign(other.mFunctionData);
    mCallContext = other.mCallContext;
}

}  // namespace vuvuvu
