#pragma once
// The events the FBX readers post around a document read, and the one their
// References sections send for each document a file names.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/objects/FbxEventObject.h"

namespace vuvuvu {

class FbxDocument;

// Carries the document about to be read.
class FbxEventPreImport final : public FbxEventObject {
public:
    explicit FbxEventPreImport(FbxDocument* document) : mDocument(document) {}
    static int32_t GetStaticTypeId();
    int32_t GetTypeId() const override { return GetStaticTypeId(); }
    const char* GetEventName() const override { return "FbxEventPreImport"; }
    FbxDocument* GetDocument() const { return mDocument; }

private:
    FbxDocument* mDocument;
};

// Carries the document a read has just filled.
class FbxEventPostImport final : public FbxEventObject {
public:
    explicit FbxEventPostImport(FbxDocument* document) : mDocument(document) {}
    static int32_t GetStaticTypeId();
    int32_t GetTypeId() const override { return GetStaticTypeId(); }
    const char* GetEventName() const override { return "FbxEventPostImport"; }
    FbxDocument* GetDocument() const { return mDocument; }

private:
    FbxDocument* mDocument;
};

// A document another file holds, named by its innermost name under its parent path.
class FbxEventReferencedDocument final : public FbxEventObject {
public:
    static int32_t GetStaticTypeId();
    int32_t GetTypeId() const override { return GetStaticTypeId(); }
    const char* GetEventName() const override { return "FbxEventReferencedDocument"; }

    FbxCharString documentName;
    FbxCharString objectType;
    FbxCharString parentPath;
    FbxCharString filePathUrl;
};

}  // namespace vuvuvu
