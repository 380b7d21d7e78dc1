#pragma once
// What an application installs as the field file's media handler to take embedded
// files over: one registered function answers when an embedded file is extracted,
// one when an embedded file's bytes are read. Answers: 0 refused, 1 the field file
// handles the file as without a handler, 2 the function handled it. Without a
// function for an event the answer is 0.

#include <cstdint>

#include "vuvuvu/fieldfile/FbxEmbeddedFileHandler.h"
#include "vuvuvu/rigging/FbxCallback.h"

namespace vuvuvu {

class FbxEmbeddedFileCallback : public FbxCallback, public FbxEmbeddedFileHandler {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxEmbeddedFileCallback* Create(FbxObjectManager* manager, const char* name);

    FbxEmbeddedFileCallback(FbxObjectManager* manager, const char* name) : FbxCallback(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: the entries, the functions with their data and the call context.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;

    // The function called for each extraction (data and size point at the bytes and
    // their count) and for each read (it stores the bytes and count through them).
    void SetExtractFunction(Function function, void* functionData);
    void SetReadFunction(Function function, void* functionData);
    int32_t GetExtractEntry() const { return mExtractEntry; }
    int32_t GetReadEntry() const { return mReadEntry; }

    int32_t InvokeExtract(const char* fileName, const void* data, uint64_t size) const;
    int32_t InvokeRead(const char* fileName, const void*& data, uint64_t& size) const;

    // The field file's side: the user data of the call becomes the call context.
    Extraction EmbeddedFile(void* userData, const char* name, const void* data, uint64_t size) override;
    DataSource FileData(void* userData, const char* path, const void*& data, uint64_t& size) override;

private:
    int32_t mExtractEntry = -1;
    int32_t mReadEntry = -1;
};

}  // namespace vuvuvu
