#pragma once
// The template a container was made from: its names, and the template description
// file (XML) that lists the templates it extends. Template files come out of scene
// files, so they are read with the library's safe XML options and bounds
// (base/xml/FbxXmlBoundedRead.h).

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/memory/FbxRefCounted.h"
#include "vuvuvu/base/xml/FbxXmlBoundedRead.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxContainer;

// A template file parsed once: its document and, when its root is "templates", the
// "template" attribute of every "extends" element of every "template" element below
// it, in document order (empty for a missing attribute), internal entities
// substituted. Every container template
// that takes it (FbxContainerTemplate::UseParsedFile) holds the same one, so a file
// that many containers name is parsed and kept once. Counted holders, one thread.
class FbxParsedTemplateFile : public FbxRefCounted<FbxParsedTemplateFile> {
public:
    // The file read under the template bounds (FbxContainerTemplate::kMaxTemplateBytes
    // and kMaxTemplateAttributes), its tree held to maxTreeBytes: null, with the reason
    // in `status` (FbxReadXmlFileBounded), when it is missing, refused, does not parse
    // or memory ran out, or when its names with their entities substituted pass 4 MB.
    // `tree` tells what the parse built.
    static FbxHeld<FbxParsedTemplateFile> Parse(const char* path, FbxErrorState& status,
                                                int64_t maxTreeBytes = INT64_MAX,
                                                FbxXmlTreeSize* tree = nullptr);
    // The same for a file the caller opened for reading; a closed one is missing.
    static FbxHeld<FbxParsedTemplateFile> Parse(FbxDiskFile& file, FbxErrorState& status,
                                                int64_t maxTreeBytes = INT64_MAX,
                                                FbxXmlTreeSize* tree = nullptr);

    bool HasTemplatesRoot() const { return mTemplatesRoot; }
    const FbxOwningArray<FbxCharString>& ExtendNames() const { return mExtendNames; }
    // Another holder of the same parse.
    FbxHeld<FbxParsedTemplateFile> Share() {
        AddReference();
        return FbxHeld<FbxParsedTemplateFile>(this);
    }

    // Made by Parse, one holder counted.
    explicit FbxParsedTemplateFile(FbxXmlDocOwned document);

private:
    // The names of one file, their entities substituted, hold no more bytes than a
    // template file may (FbxContainerTemplate::kMaxTemplateBytes): a short text can
    // reference one entity many times over.
    static constexpr int64_t kMaxNameBytes = int64_t(4) << 20;

    // The parse of a read, or null as Parse answers.
    static FbxHeld<FbxParsedTemplateFile> FromDocument(FbxXmlDocOwned document, FbxErrorState& status);

    FbxXmlDocOwned mDocument;
    bool mTemplatesRoot = false;
    bool mNamesPastBound = false;
    FbxOwningArray<FbxCharString> mExtendNames;
};

class FbxContainerTemplate : public FbxObject {
public:
    // A template file larger than this, or with an element of more attributes, is
    // not parsed.
    static constexpr int64_t kMaxTemplateBytes = int64_t(4) << 20;
    static constexpr int32_t kMaxTemplateAttributes = 1000;

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxContainerTemplate* Create(FbxObjectManager* manager, const char* name);

    FbxContainerTemplate(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void TearDown(bool recursive) override;

    // Parses the file, keeping its document, and appends to names the "template"
    // attribute of every "extends" element of every "template" element below a root
    // named "templates", in document order (empty for a missing attribute). A missing
    // file, a failed parse or another root leaves names as it was; memory running out
    // throws std::bad_alloc. The template's own
    // list holds the names of its last parse.
    void ParseTemplateFile(const char* path, FbxOwningArray<FbxCharString>& names);
    // ParseTemplateFile with the file parsed already: the template holds that parse
    // (null: none) instead of a document of its own, and its list is the parse's names
    // when the parse has a "templates" root. Appends nothing to any list.
    void UseParsedFile(FbxParsedTemplateFile* parsed);

    // The template's own list of extended names.
    int32_t GetExtendTemplateCount() const;
    FbxCharString GetExtendTemplateName(int32_t index) const;

    bool HasParsedDocument() const { return mDocument != nullptr; }

    const FbxPropertyRef& ContainerTemplateName() const { return mTemplateName; }
    const FbxPropertyRef& ContainerTemplatePath() const { return mTemplatePath; }
    const FbxPropertyRef& ContainerTemplatePackageName() const { return mPackageName; }
    const FbxPropertyRef& ContainerTemplateVersion() const { return mVersion; }

private:
    friend class FbxContainer;
    // The parse it holds read out (internal/FbxContainerTemplateReads.h).
    friend class FbxContainerTemplateReads;

    FbxPropertyRef mTemplateName;
    FbxPropertyRef mTemplatePath;
    FbxPropertyRef mPackageName;
    FbxPropertyRef mVersion;
    // The last parse, and the last one with a "templates" root, whose names are the
    // template's list: the same parse, unless the last had another root.
    FbxHeld<FbxParsedTemplateFile> mDocument;
    FbxHeld<FbxParsedTemplateFile> mExtendNames;
    FbxContainer* mOwner = nullptr;  // the container holding this template, if any
};

}  // namespace vuvuvu
