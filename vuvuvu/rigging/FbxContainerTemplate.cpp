/*
 * Reads XML template descriptions and keeps, on a container template, the names of the templates
 * it extends. Both Parse overloads do a bounded read and pass the tree to FromDocument, where the
 * constructor walks it and collects the names. ParseTemplateFile parses a path and hands the
 * result to UseParsedFile, which can equally take a parse made beforehand, so several templates
 * may hold one counted object. TearDown has to cut the tie to the owning container before the
 * object goes.
 */
#include "vuvuvu/rigging/FbxContainerTemplate.h"

#include <libxml/tree.h>

#include <cstring>
#include <new>
#include <string>

#include "vuvuvu/base/xml/internal/FbxXmlAttributeValue.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxContainer.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxContainerTemplate::ClassId;

namespace {

// The type test comes first because an element's child list also holds text and comment nodes,
// such as the whitespace between tags. The match is exact and case-sensitive.
bool IsElementNamed(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The text of the element's "template" attribute, empty when it is missing, its
// internal entities substituted; false once the budget is spent.
bool TemplateAttribute(const xmlDoc* document, const xmlNode* element, int64_t& budget, FbxCharString& text) {
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        if (!attribute->name || std::strcmp(reinterpret_cast<const char*>(attribute->name), "template") != 0)
            continue;
        // The value is a list of child nodes, text and entity references, so it is put together
        // here while the budget is charged for what is appended.
        std::string value;
        if (!FbxXmlAppendValue(document, attribute->children, budget, &value)) return false;
        text = value.c_str();
        break;
    }
    return true;
}

}  // namespace

// A constructor cannot answer failure, so a file whose names pass the bound is only marked here,
// and FromDocument turns the mark into an error and drops the object.
FbxParsedTemplateFile::FbxParsedTemplateFile(FbxXmlDocOwned document)
    : FbxRefCounted(1), mDocument(static_cast<FbxXmlDocOwned&&>(document)) {
    xmlNode* root = xmlDocGetRootElement(mDocument.get());
    // Another root still makes a valid parse: the document is kept, HasTemplatesRoot stays false
    // and the name list stays empty.
    if (!root || !IsElementNamed(root, "templates")) return;
    mTemplatesRoot = true;
    // One budget of 4,194,304 bytes serves the whole file and is passed on from name to name, so
    // many moderate names can spend it just as one huge name can.
    int64_t budget = kMaxNameBytes;
    for (xmlNode* element = root->children; element; element = element->next) {
        if (!IsElementNamed(element, "template")) continue;
        for (xmlNode* extends = element->children; extends; extends = extends->next) {
            if (!IsElementNamed(extends, "extends")) continue;
            FbxCharString name;
            if (!TemplateAttribute(mDocument.get(), extends, budget, name)) {
                mNamesPastBound = true;
                return;
            }
            mExtendNames.Append(FbxMakeOwned<FbxCharString>(static_cast<FbxCharString&&>(name)));
        }
    }
}

namespace {

// The template bounds of a read, with the tree's.
FbxXmlReadBounds TemplateBounds(int64_t maxTreeBytes) {
    return FbxXmlReadBounds{FbxContainerTemplate::kMaxTemplateBytes,
                            FbxContainerTemplate::kMaxTemplateAttributes, maxTreeBytes};
}

}  // namespace

FbxHeld<FbxParsedTemplateFile> FbxParsedTemplateFile::Parse(const char* path, FbxErrorState& status,
                                                            int64_t maxTreeBytes, FbxXmlTreeSize* tree) {
    return FromDocument(FbxReadXmlFileBounded(path, TemplateBounds(maxTreeBytes), status, tree), status);
}

FbxHeld<FbxParsedTemplateFile> FbxParsedTemplateFile::Parse(FbxDiskFile& file, FbxErrorState& status,
                                                            int64_t maxTreeBytes, FbxXmlTreeSize* tree) {
    return FromDocument(FbxReadXmlFileBounded(file, TemplateBounds(maxTreeBytes), status, tree), status);
}

FbxHeld<FbxParsedTemplateFile> FbxParsedTemplateFile::FromDocument(FbxXmlDocOwned document,
                                                                   FbxErrorState& status) {
    if (!document) return nullptr;
    // The constructor starts the count at one, and this holder takes over that reference; adding
    // another here would leak the parse.
    FbxHeld<FbxParsedTemplateFile> parsed(
        FbxNew<FbxParsedTemplateFile>(static_cast<FbxXmlDocOwned&&>(document)));
    if (parsed->mNamesPastBound) {
        status.SetCodeAndMessage(eFbxInvalidFile,
                                 "gives names of more than 4 MB with its entities substituted");
        return nullptr;
    }
    return parsed;
}

FbxObject* FbxContainerTemplate::Allocate(FbxObjectManager* manager, const char* name,
                                          const FbxObject* source) {
    return AllocateAs<FbxContainerTemplate>(manager, name, source);
}

FbxContainerTemplate* FbxContainerTemplate::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxContainerTemplate*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxContainerTemplate::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    mDocument.reset();
}

void FbxContainerTemplate::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer declare(RootProperty(), firstInstance);
    mTemplateName = declare.String("containerTemplateName", "");
    mTemplatePath = declare.String("containerTemplatePath", "");
    mPackageName = declare.String("containerTemplatePackageName", "");
    mVersion = declare.String("containerTemplateVersion", "");
}

void FbxContainerTemplate::TearDown(bool recursive) {
    // The container owns this object, so it must release its pointer without destroying it;
    // otherwise its own later reset would reach a template already gone.
    if (mOwner) mOwner->ForgetTemplate(this);
    mOwner = nullptr;
    mDocument.reset();
    mExtendNames.reset();
    FbxObject::TearDown(recursive);
}

int32_t FbxContainerTemplate::GetExtendTemplateCount() const {
    return mExtendNames ? mExtendNames->ExtendNames().Count() : 0;
}

// The range check also covers a template with no list, where the count is 0 and mExtendNames is
// null. An empty result can therefore mean a bad index or an "extends" element without the
// attribute.
FbxCharString FbxContainerTemplate::GetExtendTemplateName(int32_t index) const {
    if (index < 0 || index >= GetExtendTemplateCount()) return FbxCharString();
    return *mExtendNames->ExtendNames()[index];
}

void FbxContainerTemplate::ParseTemplateFile(const char* path, FbxOwningArray<FbxCharString>& names) {
    // The document held until now goes before the next is parsed.
    mDocument.reset();
    // A file that is missing, refused or does not parse leaves the names alone.
    FbxErrorState refused;
    const FbxHeld<FbxParsedTemplateFile> parsed = FbxParsedTemplateFile::Parse(path, refused);
    // Thrown before UseParsedFile, so the template is left without a document but with its earlier
    // list of names.
    if (refused.Code() == eFbxInsufficientMemory) throw std::bad_alloc();
    UseParsedFile(parsed.get());
    if (!parsed || !parsed->HasTemplatesRoot()) return;
    // The names belong to the parse, which other templates may share, so the caller gets copies of
    // its own.
    for (const FbxCharString* name : parsed->ExtendNames()) names.Append(FbxMakeOwned<FbxCharString>(*name));
}

void FbxContainerTemplate::UseParsedFile(FbxParsedTemplateFile* parsed) {
    mDocument = parsed ? parsed->Share() : nullptr;
    // Only a "templates" root replaces the list. After file A with that root and then file B with
    // another, mDocument holds B while mExtendNames still holds A and keeps it alive.
    if (parsed && parsed->HasTemplatesRoot()) mExtendNames = parsed->Share();
}

}  // namespace vuvuvu
