/*
 * Defines a node attribute with two properties, a size and a look, and creates it through the
 * object manager. The defaults appear both in the declaration and in Reset, which share
 * kDefaultSize and eCross so that they cannot drift apart.
 */
#include "vuvuvu/scenegraph/FbxNull.h"

#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxNull::ClassId;

namespace {

// Indexed by the Look values, so the order must follow the enum: eCross is 1 and names "Cross".
const char* const kLooks[] = {"None", "Cross"};
constexpr double kDefaultSize = 100.0;

}  // namespace

FbxObject* FbxNull::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxNull>(manager, name, source);
}

FbxNull* FbxNull::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxNull*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxNull* FbxNull::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxNull*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxNull::BuildPropertyTable(const FbxObject* source) {
    FbxNodeAttribute::BuildPropertyTable(source);
    // Defaults are stored only when there is no source object to build from.
    if (!source) Reset();
}

void FbxNull::DeclareProperties(bool firstInstance) {
    FbxNodeAttribute::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer d(RootProperty(), firstInstance);
    Size = d.Number("Size", kDefaultSize);
    LookProperty = d.Enum("Look", eCross, kLooks);
}

void FbxNull::Reset() {
    FbxStoreDouble(Size, kDefaultSize);
    FbxStoreInt(LookProperty, eCross);
}

FbxObject& FbxNull::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    // Must come before the base copy; run afterwards, it would replace copied values with
    // defaults. An object of another class has already been turned away unchanged.
    Reset();
    return FbxNodeAttribute::CopyFrom(other);
}

void FbxNull::ListTypeFlags(FbxTextList& flags) const {
    flags.Add("Null", 0);
}

}  // namespace vuvuvu
