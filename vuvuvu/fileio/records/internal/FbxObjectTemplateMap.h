#pragma once
// The property templates of a file's Definitions, one per class: every object the
// readers create starts from its class's template before its own property block is
// read, so that block only states what differs. The map owns its template objects;
// they are never in the manager's lists. A template makes its properties anew on
// every object of its class, so a short file can ask for many times its size: with a
// file to charge, each application is paid for from the read's account before it is
// made (FbxBuiltForm::eTemplateProperty, eTemplateValueByte).

#include <cstdint>

#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/objects/FbxClassHandle.h"

namespace vuvuvu {

class FbxFieldFile;
class FbxObject;
class FbxPropertyRef;

class FbxObjectTemplateMap {
public:
    // The 23 property flag bits a template may set for its objects.
    static constexpr int32_t kTemplateFlagBits = 23;

    FbxObjectTemplateMap() = default;
    ~FbxObjectTemplateMap() { Clear(); }
    FbxObjectTemplateMap(const FbxObjectTemplateMap&) = delete;
    FbxObjectTemplateMap& operator=(const FbxObjectTemplateMap&) = delete;

    // Takes the template, its properties read. True when the class has a template
    // afterwards: the first template of a class stays in force and a later one is
    // destroyed. False, the template destroyed, for an empty class handle.
    bool Add(FbxClassHandle objectClass, FbxObject* templateObject);
    // The template of exactly this class (parents are not searched), or null.
    FbxObject* Find(FbxClassHandle objectClass) const;
    // The file whose account pays for every application from now on (null: none);
    // Clear forgets it.
    void ChargeTo(FbxFieldFile* file) { mPayer = file; }
    int32_t Count() const { return mTemplates.Count(); }

    // Brings the template of the object's runtime class onto it, inside one property
    // batch: properties the object lacks are created like the template's, values the
    // object still takes from its class default become the template's, and flag bits
    // the object does not set itself follow the template's own. False for a null
    // object or a class without template, and, applying nothing, when the account
    // cannot pay for what it would make: the properties the class lacks and the texts
    // and blobs it copies (the refusal is then the account's, set on the file).
    bool ApplyTemplate(FbxObject* object) const;
    // Destroys every template and empties the map.
    void Clear();

    // Whether the property sets any of the template flag bits itself.
    static bool HasOverriddenFlags(const FbxPropertyRef& property);

    // The map charges the file for the scope's life (a reader's document read), and
    // the file it charged before once the scope ends (a read inside a read).
    class ChargeScope {
    public:
        ChargeScope(FbxObjectTemplateMap& map, FbxFieldFile* file) : mMap(map), mBefore(map.mPayer) {
            map.ChargeTo(file);
        }
        ~ChargeScope() { mMap.ChargeTo(mBefore); }
        ChargeScope(const ChargeScope&) = delete;
        ChargeScope& operator=(const ChargeScope&) = delete;

    private:
        FbxObjectTemplateMap& mMap;
        FbxFieldFile* mBefore;
    };

private:
    struct Entry {
        FbxObject* templateObject = nullptr;
        // What one application makes at most: properties its class lacks, and bytes
        // of the texts and blobs it copies.
        int64_t madeProperties = 0;
        int64_t copiedBytes = 0;
    };
    FbxRedBlackMap<FbxClassInfo*, Entry> mTemplates;
    FbxFieldFile* mPayer = nullptr;
};

}  // namespace vuvuvu
