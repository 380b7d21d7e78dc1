/*
 * Turns the media handler calls for embedded files into calls of registered functions and maps
 * their integer answers to the handler's enums. Setting a function stores it through the base
 * class and keeps the entry number, which the invoke methods use to call it. The handler methods
 * first store the caller's user data as the call context, so that context is state of the object
 * and the next call replaces it.
 */
#include "vuvuvu/rigging/FbxEmbeddedFileCallback.h"

#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {

constinit FbxClassHandle FbxEmbeddedFileCallback::ClassId;

FbxObject* FbxEmbeddedFileCallback::Allocate(FbxObjectManager* manager, const char* name,
                                             const FbxObject* source) {
    return AllocateAs<FbxEmbeddedFileCallback>(manager, name, source);
}

FbxEmbeddedFileCallback* FbxEmbeddedFileCallback::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxEmbeddedFileCallback*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxEmbeddedFileCallback::BuildPropertyTable(const FbxObject* source) {
    // -1 stands for no function stored, the state in which an event is answered with 0.
    mExtractEntry = -1;
    mReadEntry = -1;
    FbxCallback::BuildPropertyTable(source);
}

FbxObject& FbxEmbeddedFileCallback::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    FbxCallback::CopyFrom(other);
    const auto& callback = static_cast<const FbxEmbeddedFileCallback&>(other);
    // The entry numbers refer to the functions held by the base class, so they mean something only
    // together with the functions copied just below.
    mExtractEntry = callback.mExtractEntry;
    mReadEntry = callback.mReadEntry;
    CopyCallbackFrom(callback);
    return *this;
}

void FbxEmbeddedFileCallback::SetExtractFunction(Function function, void* functionData) {
    mExtractEntry = StoreFunction(mExtractEntry, function, functionData);
}

void FbxEmbeddedFileCallback::SetReadFunction(Function function, void* functionData) {
    mReadEntry = StoreFunction(mReadEntry, function, functionData);
}

int32_t FbxEmbeddedFileCallback::InvokeExtract(const char* fileName, const void* data, uint64_t size) const {
    // The function gets the addresses of this method's own parameters, so a pointer or count it
    // writes there does not reach the caller. InvokeRead passes on the caller's variables instead,
    // which is how the bytes come back.
    return Call(mExtractEntry, fileName, &data, &size);
}

int32_t FbxEmbeddedFileCallback::InvokeRead(const char* fileName, const void*& data, uint64_t& size) const {
    return Call(mReadEntry, fileName, &data, &size);
}

FbxEmbeddedFileHandler::Extraction FbxEmbeddedFileCallback::EmbeddedFile(void* userData, const char* name,
                                                                         const void* data, uint64_t size) {
    SetCallContext(userData);
    switch (InvokeExtract(name, data, size)) {
        case 1:
            return Extraction::eWriteFile;
        case 2:
            return Extraction::eHandled;
        default:
            // Any other answer is no answer: the file is refused.
            return Extraction::eNotHandled;
    }
}

FbxEmbeddedFileHandler::DataSource FbxEmbeddedFileCallback::FileData(void* userData, const char* path,
                                                                     const void*& data, uint64_t& size) {
    SetCallContext(userData);
    // The function fills locals, so the caller's data and size stay untouched unless the answer is
    // 2 and the bytes are accepted.
    const void* bytes = nullptr;
    uint64_t count = 0;
    switch (InvokeRead(path, bytes, count)) {
        case 1:
            return DataSource::eFromDisk;
        case 2:
            // Bytes in memory must be there to be read.
            if (!bytes && count > 0) return DataSource::eNone;
            data = bytes;
            size = count;
            return DataSource::eInMemory;
        default:
            return DataSource::eNone;
    }
}

}  // namespace vuvuvu
