#pragma once
// The FBX 7 reader's state, which every section reader works on: the open field
// file, the id maps, the templates, the scene being read, the progress and stop
// flags and the reading switches.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxObjectCountList.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7KindReaders.h"
#include "vuvuvu/fileio/internal/FbxReaderFieldFile.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTemplateMap.h"
#include "vuvuvu/fileio/records/internal/FbxSceneExtraReads.h"
#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxOwnedObject.h"

namespace vuvuvu {

class FbxDocument;
class FbxDocumentInfo;
class FbxGlobalSettings;
class FbxImporter;
class FbxObject;
class FbxProgressMeter;
class FbxReferenceTable;
class FbxScene;
class FbxTakeRecord;

using FbxDefinitionCounts = FbxReaderObjectCountList;

struct FbxFileReaderV7Private {
    FbxReaderFieldFile fieldFile;
    // A caller's file object, open for as long as the field file reads it.
    FbxOwned<FbxDiskFile> fileObject;
    FbxObjectManager* manager = nullptr;
    FbxImporter* importer = nullptr;
    FbxErrorState* status = nullptr;
    // Every object of a file is found by its id; hashed, since a tree keyed by
    // address misses the cache at every level once a file holds a million objects.
    FbxHandlerUnorderedMap<int64_t, FbxObject*> idToObject;
    // The map from object to id is asked for a few objects of a read at most, so a
    // registration only joins a list; the map takes the ones it has not seen
    // whenever it is asked, in order, and keeps the first id of an object.
    struct Registration {
        const FbxObject* object;
        int64_t id;
    };
    FbxDynArray<Registration> registrations;
    int32_t registrationsMapped = 0;
    FbxHandlerUnorderedMap<const FbxObject*, int64_t> objectToId;
    void MapRegisteredObjects() {
        for (; registrationsMapped < registrations.Count(); ++registrationsMapped) {
            const Registration& registration = registrations[registrationsMapped];
            objectToId.try_emplace(registration.object, registration.id);
        }
    }
    // A read starts with no ids: objects of an earlier read may be gone.
    void ForgetObjectIds() {
        idToObject.clear();
        objectToId.clear();
        registrations.Free();
        registrationsMapped = 0;
    }
    bool parseGlobalSettings = false;
    FbxOwnedObject<FbxGlobalSettings> temporaryGlobalSettings;
    bool globalSettingsParsed = false;  // the file's settings reached the temporary ones
    bool parseDefinitions = true;
    FbxOwned<FbxDefinitionCounts> statistics;
    FbxObjectTemplateMap templates;
    // The container template files the read parsed, each once.
    FbxParsedTemplates containerTemplates;
    FbxScene* scene = nullptr;
    FbxOwningArray<FbxTakeRecord> takeInfo;  // owned records
    FbxProgressMeter* progress = nullptr;
    bool progressSuppressed = true;
    bool stop = false;
    bool strict = true;
    FbxReadSwitches options;

    // ---- the document read
    FbxDynArray<const char*> passTrace;  // static texts
    // The scene information of the file's header, until a read hands it to its document.
    FbxOwnedObject<FbxDocumentInfo> headerSceneInfo;
    // A copy of it for the importer, renewed whenever the read options are filled.
    FbxOwnedObject<FbxDocumentInfo> sceneInfoCopy;
    FbxOwned<FbxSceneValidator> validator;
    bool cycleRefused = false;  // a link that would have made a node its own ancestor
    // The read-object name table: the ids of the nodes that this read's "Model"
    // records made, in record order. Ids rather than nodes, so that a node gone
    // since is simply not found.
    FbxDynArray<int64_t> readModelIds;

    // Records come type by type, mostly of one subtype: the dispatch looks a type and
    // a subtype up once, then compares with the last ones.
    struct DispatchCache {
        FbxCharString type, subtype;
        const FbxObjectKindRow* typeRows = nullptr;  // null: a type without rows
        int32_t typeRowCount = 0;
        const FbxObjectKindRow* row = nullptr;  // null: the generic row
        bool valid = false;
    } dispatchCache;

    // A property record's data type, with what its records ask of it each time.
    struct RecordDataType {
        FbxDataTypeRef ref;
        FbxValueType valueType{};  // of a property the record makes
        bool carriesValue = false;
    };
    // The texts of the property record being read, in buffers reused record after
    // record, and the data types the last two pairs of type names gave: a compound
    // and its members take turns object after object.
    struct RecordTexts {
        FbxDynArray<char> name, typeName, dataTypeName, parentPath;
        FbxCharString lastTypeName, lastDataTypeName;
        RecordDataType lastDataType;
        FbxCharString earlierTypeName, earlierDataTypeName;
        RecordDataType earlierDataType;
    } recordTexts;
};

}  // namespace vuvuvu
