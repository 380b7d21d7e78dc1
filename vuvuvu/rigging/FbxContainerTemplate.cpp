#include "vuvuvu/rigging/FbxContainerTemplate.h"

#include <libxml/tree.h>

#include <cstring>
#include <new>

#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxContainer.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxContainerTemplate::ClassId;

namespace {

bool IsElementNamed(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// libxml2 refuses entities nested deeper than this; a document it read holds none.
constexpr int kMaxEntityDepth = 40;

// Appends the text of the pieces of an attribute's value (or of an internal entity's),
// each internal entity they reference substituted in turn; an external one is never
// read (libxml2 refuses a value that references one). Each piece and each byte spends
// from the budget, so a value made of entities many times over costs what it gives;
// false once the budget is spent.
bool AppendValuePieces(const xmlDoc* document, const xmlNode* piece, int depth, int64_t& budget,
                       FbxCharString& text) {
    for (; piece; piece = piece->next) {
        if (--budget < 0) return false;
        if (piece->type == XML_TEXT_NODE && piece->content) {
            budget -= int64_t(std::strlen(reinterpret_cast<const char*>(piece->content)));
            if (budget < 0) return false;
            text += reinterpret_cast<const char*>(piece->content);
        } else if (piece->type == XML_ENTITY_REF_NODE && piece->name) {
            const xmlEntity* entity = xmlGetDocEntity(document, piece->name);
            if (!entity || entity->etype != XML_INTERNAL_GENERAL_ENTITY) continue;
            if (depth >= kMaxEntityDepth ||
                !AppendValuePieces(document, entity->children, depth + 1, budget, text))
                return false;
        }
    }
    return true;
}

// The text of the element's "template" attribute, empty when it is missing, its
// internal entities substituted; false once the budget is spent.
bool TemplateAttribute(const xmlDoc* document, const xmlNode* element, int64_t& budget, FbxCharString& text) {
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        if (attribute->name && std::strcmp(reinterpret_cast<const char*>(attribute->name), "template") == 0)
            return AppendValuePieces(document, attribute->children, 0, budget, text);
    }
    return true;
}

}  // namespace

FbxParsedTemplateFile::FbxParsedTemplateFile(FbxXmlDocOwned document)
    : FbxRefCounted(1), mDocument(static_cast<FbxXmlDocOwned&&>(document)) {
    xmlNode* root = xmlDocGetRootElement(mDocument.get());
    if (!root || !IsElementNamed(root, "templates")) return;
    mTemplatesRoot = true;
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

FbxHeld<FbxParsedTemplateFile> FbxParsedTemplateFile::Parse(const char* path, FbxErrorState& status,
                                                            int64_t maxTreeBytes, FbxXmlTreeSize* tree) {
    const FbxXmlReadBounds bounds{FbxContainerTemplate::kMaxTemplateBytes,
                                  FbxContainerTemplate::kMaxTemplateAttributes, maxTreeBytes};
    FbxXmlDocOwned document = FbxReadXmlFileBounded(path, bounds, status, tree);
    if (!document) return nullptr;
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
    if (mOwner) mOwner->ForgetTemplate(this);
    mOwner = nullptr;
    mDocument.reset();
    mExtendNames.reset();
    FbxObject::TearDown(recursive);
}

int32_t FbxContainerTemplate::GetExtendTemplateCount() const {
    return mExtendNames ? mExtendNames->ExtendNames().Count() : 0;
}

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
    if (refused.Code() == eFbxInsufficientMemory) throw std::bad_alloc();
    UseParsedFile(parsed.get());
    if (!parsed || !parsed->HasTemplatesRoot()) return;
    for (const FbxCharString* name : parsed->ExtendNames()) names.Append(FbxMakeOwned<FbxCharString>(*name));
}

void FbxContainerTemplate::UseParsedFile(FbxParsedTemplateFile* parsed) {
    mDocument = parsed ? parsed->Share() : nullptr;
    if (parsed && parsed->HasTemplatesRoot()) mExtendNames = parsed->Share();
}

}  // namespace vuvuvu
