/*
 * Keeps one template object for each class and lays its settings on objects as they are made. Add
 * takes ownership of a template and works out in advance what applying it costs; ApplyTemplate
 * charges that to mPayer, if there is one, and then walks the template's properties. ApplyProperty
 * handles one property at a time, changes only what the object has not set itself, and creates
 * properties the object lacks. Clear destroys the templates and forgets the payer.
 */
#include "vuvuvu/fileio/records/internal/FbxObjectTemplateMap.h"

#include "vuvuvu/fileio/records/internal/FbxBuiltForms.h"
#include "vuvuvu/objects/FbxBlobValue.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {
namespace {

void ApplyProperty(const FbxPropertyRef& objectRoot, const FbxPropertyRef& templateRoot,
                   const FbxPropertyRef& source) {
    const bool ownValue = source.IsNotDirectlyInherited();
    const bool ownFlags = FbxObjectTemplateMap::HasOverriddenFlags(source);
    // A property that sets neither a value nor a flag itself has nothing to pass on.
    if (!ownValue && !ownFlags) return;
    const FbxCharString path = source.GetHierarchicalName();
    const FbxPropertyRef target = objectRoot.FindByPath(path.Text(), "|", FbxNameMatch::eExact);
    if (target.IsValid()) {
        // A value the object sets itself wins over the template's.
        if (ownValue && !target.IsNotDirectlyInherited()) target.CopyValueFrom(source);
        if (!ownFlags) return;
        for (int32_t bit = 0; bit < FbxObjectTemplateMap::kTemplateFlagBits; ++bit) {
            const uint32_t flag = uint32_t(1) << bit;
            // Flags are decided bit by bit: one the object has modified stays, while another on
            // the same property can still come from the template.
            if (!target.IsFlagModified(flag) && source.IsFlagModified(flag))
                target.SetFlag(flag, source.TestFlag(flag));
        }
        return;
    }
    const FbxPropertyRef sourceParent = source.GetParent();
    // From here on the object lacks the property, and it can be created only under the counterpart
    // of its parent. The template's root corresponds directly to the object's root; other parents
    // are looked up by path.
    if (!sourceParent.IsValid()) return;
    // The walk visits parents first, so a parent created a moment ago is found here.
    const FbxPropertyRef parent =
        sourceParent.IsSameAs(templateRoot)
            ? objectRoot
            : objectRoot.FindByPath(sourceParent.GetHierarchicalName().Text(), "|", FbxNameMatch::eExact);
    if (!parent.IsValid()) return;
    const FbxPropertyRef created = FbxPropertyRef::CreateLike(parent, source, false);
    // The value is copied even if the template overrides only flags, because the property is new
    // to this object.
    if (created.IsValid()) created.CopyValueFrom(source);
}

}  // namespace

// Takes over templateObject whatever the outcome. With no class it is destroyed and the result is
// false. If the class already has an entry, the earlier one stays, the new template is destroyed
// and the result is still true.
bool FbxObjectTemplateMap::Add(FbxClassHandle objectClass, FbxObject* templateObject) {
    if (!objectClass) {
        FbxObject::Destroy(templateObject);
        return false;
    }
    Entry entry;
    entry.templateObject = templateObject;
    if (templateObject) {
        // Made on an object: what its class does not declare (the table the
        // template's own is an instance of), among what the template sets.
        const FbxPropertyTable* table = templateObject->GetPropertyTable();
        const FbxPropertyTable* declared = table ? table->GetTemplate() : nullptr;
        const FbxPropertyRef root = templateObject->RootProperty();
        for (FbxPropertyRef source = root.GetFirstDescendant(); source.IsValid();
             source = root.GetNextDescendant(source)) {
            const bool ownValue = source.IsNotDirectlyInherited();
            if (!ownValue && !HasOverriddenFlags(source)) continue;
            // Without a declaring table every overriding property counts as one to be made.
            if (!declared || !declared->Holds(source.GetId())) ++entry.madeProperties;
            if (!ownValue) continue;
            if (source.GetValueType() == FbxValueType::String) {
                // One more than the length is counted for each string, so "abc" adds 4. Widening
                // before the addition keeps the sum out of int range trouble.
                entry.copiedBytes += int64_t(source.GetStringValue().Length()) + 1;
            } else if (source.GetValueType() == FbxValueType::Blob) {
                entry.copiedBytes += source.GetBlob().GetSize();
            }
        }
    }
    if (!mTemplates.Insert(objectClass.Info(), entry).inserted) FbxObject::Destroy(templateObject);
    return true;
}

FbxObject* FbxObjectTemplateMap::Find(FbxClassHandle objectClass) const {
    const auto* node = mTemplates.Find(objectClass.Info());
    return node ? node->value.templateObject : nullptr;
}

bool FbxObjectTemplateMap::ApplyTemplate(FbxObject* object) const {
    if (!object) return false;
    const FbxClassHandle objectClass = object->GetRuntimeClassHandle();
    if (!objectClass) return false;
    // Only the object's exact runtime class is looked up; a template stored for a base class is
    // not applied.
    const auto* node = mTemplates.Find(objectClass.Info());
    if (!node || !node->value.templateObject) return false;
    const Entry& entry = node->value;
    // Payment comes before the first change, so a refusal leaves the object untouched. If the
    // first charge is refused, the second is not attempted.
    if (mPayer &&
        (!SpendBuilt(*mPayer, FbxBuiltForm::eTemplateProperty, entry.madeProperties, entry.copiedBytes) ||
         !SpendBuilt(*mPayer, FbxBuiltForm::eTemplateValueByte, entry.copiedBytes))) {
        return false;
    }
    const FbxObject* templateObject = entry.templateObject;
    const FbxPropertyRef objectRoot = object->RootProperty();
    const FbxPropertyRef templateRoot = templateObject->RootProperty();
    // The batch has to be closed again, so nothing between here and EndBatch may return early.
    objectRoot.BeginBatch();
    for (FbxPropertyRef source = templateRoot.GetFirstDescendant(); source.IsValid();
         source = templateRoot.GetNextDescendant(source)) {
        ApplyProperty(objectRoot, templateRoot, source);
    }
    objectRoot.EndBatch();
    return true;
}

void FbxObjectTemplateMap::Clear() {
    for (auto& entry : mTemplates) FbxObject::Destroy(entry.value.templateObject);
    mTemplates.Clear();
    mPayer = nullptr;
}

// One lookup for all bits: a property sets some of them itself exactly when it sets
// any one of them.
bool FbxObjectTemplateMap::HasOverriddenFlags(const FbxPropertyRef& property) {
    // The mask has the lowest kTemplateFlagBits bits set: with 4 bits it would be 16 - 1 = 15,
    // which covers bits 0 to 3.
    return property.IsFlagModified((uint32_t(1) << kTemplateFlagBits) - 1);
}

}  // namespace vuvuvu
