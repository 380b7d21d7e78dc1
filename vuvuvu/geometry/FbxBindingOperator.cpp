/*
 * Computes an operator's result by running the function its "FunctionName" property names.
 * EvaluateFunction makes that function on first use and calls it; the function then comes back to
 * the operator for its arguments, which are read from a property, a constant or another operator's
 * result. Creators come from a process-wide registry that has to be filled before an evaluation
 * can find them. A successful evaluation gives the caller a new value, to be freed with
 * ReleaseValue and the type returned beside it.
 */
#include "vuvuvu/geometry/FbxBindingOperator.h"

#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/geometry/FbxImplementation.h"
#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

// Initialized at compile time, so code that runs during static initialization never meets it
// unconstructed.
constinit FbxClassHandle FbxBindingOperator::ClassId;

namespace {

using FunctionRegistry = FbxRedBlackMap<FbxCharString, const FbxBindingFunctionCreator*>;

// Constructed on first use, so creators can be registered at any point of start-up without
// depending on the order of static objects.
FunctionRegistry& Registry() {
    static FunctionRegistry registry;
    return registry;
}

// How deep operators are evaluating within each other on this thread.
thread_local int32_t tNestingDepth = 0;

// Counts one level for as long as it lives, so every return path restores the depth. Copying is
// forbidden because a copy would count down without having counted up.
class NestingGuard {
public:
    NestingGuard() { ++tNestingDepth; }
    ~NestingGuard() { --tNestingDepth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    // The guard has already counted its own level, so exactly kMaxNestingDepth levels may run and
    // the next one is refused.
    bool TooDeep() const { return tNestingDepth > FbxBindingOperator::kMaxNestingDepth; }
};

}  // namespace

FbxObject* FbxBindingOperator::Allocate(FbxObjectManager* manager, const char* name,
                                        const FbxObject* source) {
    return AllocateAs<FbxBindingOperator>(manager, name, source);
}

FbxBindingOperator* FbxBindingOperator::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxBindingOperator*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxBindingOperator::BuildPropertyTable(const FbxObject* source) {
    FbxBindingTableBase::BuildPropertyTable(source);
    // The function was made from the old "FunctionName". Dropping it makes the next evaluation
    // look the name up again.
    mFunction.reset();
}

void FbxBindingOperator::DeclareProperties(bool firstInstance) {
    FbxBindingTableBase::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    const FbxCharString empty;
    mFunctionName = FbxDeclareProperty(root, "FunctionName", FbxKStringDataType, firstInstance, &empty,
                                       FbxValueType::String);
    mTargetName = FbxDeclareProperty(root, "TargetName", FbxKStringDataType, firstInstance, &empty,
                                     FbxValueType::String);
}

void FbxBindingOperator::TearDown(bool recursive) {
    // The function goes before the base class takes the properties apart.
    mFunction.reset();
    FbxBindingTableBase::TearDown(recursive);
}

// --- The function registry ---

void FbxBindingOperator::RegisterBuiltInFunctions() {
    for (int32_t i = 0; i < FbxBuiltInBindingFunctionCount(); ++i) {
        RegisterFunctionCreator(FbxBuiltInBindingFunctionAt(i));
    }
}

void FbxBindingOperator::UnregisterBuiltInFunctions() {
    for (int32_t i = 0; i < FbxBuiltInBindingFunctionCount(); ++i) {
        UnregisterFunctionCreator(FbxBuiltInBindingFunctionAt(i));
    }
}

// The name is copied into the key but the creator is kept by address, so it must stay alive until
// it is unregistered.
void FbxBindingOperator::RegisterFunctionCreator(const FbxBindingFunctionCreator& creator) {
    Registry().Insert(FbxCharString(creator.Name()), &creator);
}

void FbxBindingOperator::UnregisterFunctionCreator(const FbxBindingFunctionCreator& creator) {
    // Looked up by the text itself: teardown makes no string that could fail.
    Registry().Remove(creator.Name());
}

// Null for a null name as well as for one that isn't registered.
const FbxBindingFunctionCreator* FbxBindingOperator::FindFunctionCreator(const char* name) {
    if (!name) return nullptr;
    const auto* node = Registry().Find(FbxCharString(name));
    return node ? node->value : nullptr;
}

// --- Evaluation ---

void FbxBindingOperator::InstantiateFunction() const {
    const FbxCharString name = mFunctionName.GetStringValue();
    // An unknown name leaves mFunction empty, so the next evaluation tries again and can succeed
    // once a creator has been registered. A function found is kept, and later evaluations don't
    // read the name again until it is reset.
    if (const FbxBindingFunctionCreator* creator = FindFunctionCreator(name.Text())) {
        mFunction = creator->CreateFunction();
    }
}

bool FbxBindingOperator::EvaluateFunction(const FbxObject* object, FbxValueType* outType,
                                          void** outValue) const {
    if (!object || !outType || !outValue) return false;
    // Operators can name each other as arguments, even in a circle. The depth limit ends such a
    // chain with false instead of exhausting the stack.
    const NestingGuard nesting;
    if (nesting.TooDeep()) return false;
    if (!mFunction) InstantiateFunction();
    if (!mFunction) return false;
    return mFunction->Compute(this, object, outType, outValue);
}

FbxImplementation* FbxBindingOperator::Implementation(int32_t index) const {
    // Without a class handle there is nothing to filter by, so the answer is null.
    if (!FbxImplementation::ClassId) return nullptr;
    const FbxFilterHandle filter = FbxObjectFilter::ForClass(FbxImplementation::ClassId);
    return static_cast<FbxImplementation*>(RootProperty().GetDestinationMatching(filter, index));
}

// Follows a path whose parts are separated by "|", so "a|b" is the property b under a. An invalid
// start, a path that leads nowhere and a property of data type "Reference" all give an invalid
// property.
FbxPropertyRef FbxBindingOperator::ReadableProperty(const FbxPropertyRef& start, const FbxCharString& path) {
    if (!start.IsValid()) return {};
    const FbxPropertyRef property = start.FindByPath(path.Text(), "|", FbxNameMatch::eExact);
    if (!property.IsValid()) return {};
    if (FbxCharString(property.GetDataType().GetNameText()) == "Reference") return {};
    return property;
}

FbxPropertyRef FbxBindingOperator::ArgumentProperty(const FbxObject* object,
                                                    const FbxBindingTableEntry& entry) const {
    const FbxCharString kind(entry.GetEntryType(FbxBindingSide::eSource));
    // A property entry is looked up on the object being evaluated, a constant entry on the
    // operator's first implementation. An operator entry has no property and falls through to the
    // invalid result.
    if (kind == kFbxPropertyEntry) return ReadableProperty(object->RootProperty(), entry.GetSource());
    if (kind == kFbxConstantEntry) {
        const FbxImplementation* implementation = Implementation(0);
        if (!implementation) return {};
        return ReadableProperty(implementation->ConstantsProperty(), entry.GetSource());
    }
    return {};
}

bool FbxBindingOperator::EvaluateToValue(const FbxObject* object, const char* argument, FbxValueType* outType,
                                         void** outValue) const {
    if (!object || !outType || !outValue) return false;
    const FbxBindingTableEntry* entry = FindEntryByName(argument);
    if (!entry) return false;
    // The same object is passed on, so the other operator reads its own arguments from it. Its
    // result becomes this one's without a copy.
    if (FbxCharString(entry->GetEntryType(FbxBindingSide::eSource)) == kFbxOperatorEntry) {
        const FbxImplementation* implementation = Implementation(0);
        const FbxBindingOperator* other =
            implementation ? implementation->FindBindingOperator(entry->GetSource().Text()) : nullptr;
        return other && other->EvaluateFunction(object, outType, outValue);
    }
    const FbxPropertyRef property = ArgumentProperty(object, *entry);
    if (!property.IsValid()) return false;
    // The value keeps the property's own type, without conversion, so callers must look at outType
    // before casting. The outputs are set last and stay unchanged if the property or its storage
    // is missing.
    const FbxValueType type = property.GetValueType();
    void* value = TypedValueAlloc(type);
    if (!value) return false;
    property.GetValueTyped(value, type);
    *outType = type;
    *outValue = value;
    return true;
}

// Finds where an argument is stored instead of its value, which is what write-back needs. It fails
// for an argument computed by another operator, and leaves out unchanged on failure.
bool FbxBindingOperator::ResolveEntryProperty(const FbxObject* object, const char* argument,
                                              FbxPropertyRef* out) const {
    if (!object || !out) return false;
    const FbxBindingTableEntry* entry = FindEntryByName(argument);
    if (!entry) return false;
    const FbxPropertyRef property = ArgumentProperty(object, *entry);
    if (!property.IsValid()) return false;
    *out = property;
    return true;
}

void FbxBindingOperator::ReleaseValue(FbxValueType type, void* value) {
    // Lets a caller that started with a null pointer release it without first asking whether the
    // evaluation succeeded.
    if (!value) return;
    // A heap value is destroyed through the cell that points at it.
    TypedValueDestroy(type, &value, 0);
}

}  // namespace vuvuvu
