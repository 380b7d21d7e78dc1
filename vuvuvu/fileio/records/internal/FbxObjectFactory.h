#pragma once
// Turns the type, subtype and name an FBX file gives an object into an object of a
// registered class: reused or instanced where the file refers to an object of
// another document, created otherwise, and started from its class's template. The
// FBX 7 reader and the FBX 6 reader share these operations.

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/objects/FbxClassHandle.h"

namespace vuvuvu {

class FbxObject;
class FbxObjectManager;
class FbxObjectTemplateMap;

// The class of a (type, subtype) pair, first found: a legacy type's fixed class, the
// class registered for exactly the pair, the class named like the subtype, the class
// named like the type. Else a class "type_subtype" is registered at run time below
// the parent, with the parent's allocator, and later objects of the pair find it;
// a later manager of the process takes the same record again.
FbxClassHandle ResolveReadClassOf(const FbxCharString& typeName, const FbxCharString& subtype,
                                  FbxObjectManager& manager, FbxClassHandle parent,
                                  FbxClassAllocator allocator);

template <typename P>
FbxClassHandle ResolveReadClass(const FbxCharString& typeName, const FbxCharString& subtype,
                                FbxObjectManager& manager) {
    return ResolveReadClassOf(typeName, subtype, manager, P::ClassId, P::Allocate);
}

// An object of the wanted class or one derived from it, with the template applied,
// or null. A referenced object of the wanted class is instanced (a copy that refers
// to it, named after the file's record, *instanced set true) when its content is
// there or loadable, else it is the result itself; otherwise the object is made by
// the named class when one is given and registered, else by the wanted class.
FbxObject* CreateOrReuseReadObjectOf(FbxClassHandle wanted, FbxObjectManager& manager, const char* name,
                                     FbxObject* referenced, const FbxObjectTemplateMap& templates,
                                     bool* instanced = nullptr, const char* className = nullptr);

template <typename T>
T* CreateOrReuseReadObject(FbxObjectManager& manager, const char* name, FbxObject* referenced,
                           const FbxObjectTemplateMap& templates, bool* instanced = nullptr,
                           const char* className = nullptr) {
    return static_cast<T*>(
        CreateOrReuseReadObjectOf(T::ClassId, manager, name, referenced, templates, instanced, className));
}

// As above, with the class given: the referenced object's class is not tested, and
// creation instantiates the class through its allocator (null unless the result is an
// object).
FbxObject* CreateOrReuseReadObjectByClass(FbxObjectManager& manager, const char* name, FbxObject* referenced,
                                          FbxClassHandle objectClass, const FbxObjectTemplateMap& templates,
                                          bool* instanced = nullptr);

}  // namespace vuvuvu
