#pragma once
// What the document reads of every FBX generation share: the password check of the
// open file, the field file's read context for the length of a read, the binding of
// reference entries to the objects of the manager's other documents, and the removal
// of document-name prefixes after a read.

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

class FbxDocument;
class FbxErrorState;
class FbxFieldFile;
class FbxFolderLookup;
class FbxIOSettings;
class FbxObjectManager;
class FbxReferenceTable;
class FbxScene;

// True when the file waits for no password or takes this one (null is empty).
bool FbxCheckReadPassword(FbxFieldFile& file, const char* password);
// The same with the settings' password (none: empty); a refused one sets the status
// to "Wrong password".
bool FbxCheckSettingsPassword(FbxFieldFile& file, const FbxIOSettings* settings, FbxErrorState& status);

// Gives the field file the context for the guard's life and its own back after,
// whatever path leaves the read.
class FbxFieldFileScope {
public:
    FbxFieldFileScope(FbxFieldFile* file, FbxFolderLookup* context);
    ~FbxFieldFileScope();
    FbxFieldFileScope(const FbxFieldFileScope&) = delete;
    FbxFieldFileScope& operator=(const FbxFieldFileScope&) = delete;

private:
    FbxFieldFile* mFile;
    FbxFolderLookup* mPrevious = nullptr;
};

// Binds the table's entries to the members of the manager's documents outside the
// document's own root document.
void FbxResolveReferencesInManager(FbxObjectManager& manager, FbxDocument* document,
                                   FbxReferenceTable& table);

// Below every document owned by another (sub-documents first), a member whose name
// without class prefix begins with the document's name and "::" loses that much.
// Iterative: a file may chain documents thousands deep.
void FbxStripDocumentNamePrefix(FbxDocument* document);

// Spot lights of older files give "HotSpot" and "Cone angle" in place of the inner and
// outer angles; a light that set the new ones itself keeps them.
void FbxMoveLegacyLightAngles(FbxScene& scene);

// A node that carries attributes answers one of them as its own, as attaching one
// would have made it; files that leave the index out would otherwise lose it.
void FbxDefaultAttributeIndices(FbxScene& scene);

// A producer camera's node stands where its camera does, unless the node's
// translation is animated on the current stack.
void FbxPlaceProducerCameraNodes(FbxScene& scene);

}  // namespace vuvuvu
