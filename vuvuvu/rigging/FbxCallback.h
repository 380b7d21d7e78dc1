#pragma once
// The base of the library's callback objects: a list of registered functions, each
// with its own data, and a call context the caller sets just before a call. Objects
// exist only as a derived class (FbxEmbeddedFileCallback).

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxCallback : public FbxObject {
public:
    // A registered function: its own data, the call context, then the event's name
    // and, through the two pointers, its data and byte count (read by an event that
    // hands bytes over, written by one that asks for them). The answer is the event's.
    using Function = int32_t (*)(void* functionData, void* callContext, const char* name, const void** data,
                                 uint64_t* size);

    static FbxClassHandle ClassId;

    FbxCallback(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void TearDown(bool recursive) override;

    void SetCallContext(void* context) { mCallContext = context; }
    void* GetCallContext() const { return mCallContext; }
    int32_t GetFunctionCount() const { return mFunctions.Count(); }

protected:
    // Stores the function with its data at the index, or appends it for -1; returns
    // the index it went to.
    int32_t StoreFunction(int32_t index, Function function, void* functionData);
    // 0 for an index without a function.
    int32_t Call(int32_t index, const char* name, const void** data, uint64_t* size) const;
    void CopyCallbackFrom(const FbxCallback& other);

private:
    FbxDynArray<Function> mFunctions;
    FbxDynArray<void*> mFunctionData;  // one per function
    void* mCallContext = nullptr;
};

}  // namespace vuvuvu
