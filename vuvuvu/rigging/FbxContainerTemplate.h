#pragma once
// The template a container was made from: its names, and the template description
// file (XML) that lists the templates it extends. Template files come out of scene
// files, so they are read with the library's safe XML options and bounds
// (base/FbxXmlLimits.h).

#include <cstdint>

#include "vuvuvu/base/FbxCharString.h"
#include "vuvuvu/base/FbxOwningArray.h"
#include "vuvuvu/base/FbxXmlLimits.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxContainer;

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
    // file, a failed parse or another root leaves names as it was. The template's own
    // list holds the names of its last parse.
    void ParseTemplateFile(const char* path, FbxOwningArray<FbxCharString>& names);

    // The template's own list of extended names.
    int32_t GetExtendTemplateCount() const { return mExtendNames.Count(); }
    FbxCharString GetExtendTemplateName(int32_t index) const;

    bool HasParsedDocument() const { return mDocument != nullptr; }

    const FbxPropertyRef& ContainerTemplateName() const { return mTemplateName; }
    const FbxPropertyRef& ContainerTemplatePath() const { return mTemplatePath; }
    const FbxPropertyRef& ContainerTemplatePackageName() const { return mPackageName; }
    const FbxPropertyRef& ContainerTemplateVersion() const { return mVersion; }

private:
    friend class FbxContainer;

    FbxPropertyRef mTemplateName;
    FbxPropertyRef mTemplatePath;
    FbxPropertyRef mPackageName;
    FbxPropertyRef mVersion;
    FbxXmlDocOwned mDocument;
    FbxOwningArray<FbxCharString> mExtendNames;
    FbxContainer* mOwner = nullptr;  // the container holding this template, if any
};

}  // namespace vuvuvu
