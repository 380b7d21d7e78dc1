#pragma once
// A document read as one ordered table of passes: each row names its pass (the name
// the read traces, or none), says when it runs, and what it calls. The runner keeps
// the order and the result; the passes every FBX generation runs alike are here, the
// others beside their reader.

#include <cstdint>
#include <span>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"

namespace vuvuvu {

class FbxDocument;
class FbxErrorState;
class FbxFieldFile;
class FbxIOSettings;
class FbxObjectManager;
class FbxScene;
class FbxSceneValidator;
class FbxTakeRecord;

enum class FbxDocumentFormat : uint8_t { eFbx7, eFbx6, eFbx5 };

// When a pass runs, as flags of its row; without any, whenever the read is still
// going well.
enum FbxPassWhen : uint32_t {
    ePassAlways = 0,
    ePassSceneOnly = 1u << 0,         // the document read is a scene
    ePassStrictOnly = 1u << 1,        // the read is strict (no relaxed check)
    ePassEarlyLayout = 1u << 2,       // FBX 5 files of the early layout only
    ePassLaterLayout = 1u << 3,       // every layout but the early one
    ePassWithTakes = 1u << 4,         // the file lists at least one take
    ePassUpTo7200 = 1u << 5,          // file version 7200 or below, compared unsigned
    ePassUpTo7400 = 1u << 6,          // file version 7400 or below, compared unsigned
    ePassEvenAfterFailure = 1u << 7,  // also once an earlier pass has failed
};

// What every pass sees of a read; a reader's own passes reach their reader through
// the context it derives from this one.
struct FbxDocumentPassContext {
    FbxDocumentFormat format;
    FbxDocument& document;
    FbxScene* scene;     // null: the document is no scene
    FbxFieldFile* file;  // null: no file to read
    FbxErrorState& status;
    FbxObjectManager& manager;
    const FbxIOSettings* settings;
    bool strict;
    bool earlyLayout;
    const FbxOwningArray<FbxTakeRecord>* takes;  // the reader's take information
    FbxSceneValidator* validator;                // null: the validation makes its own
    FbxDynArray<const char*>& trace;             // the names of the passes run
};

struct FbxDocumentPass {
    const char* name;    // traced when the pass runs; null: not traced
    uint32_t when;       // FbxPassWhen flags
    const char* option;  // a boolean import option (on by default) the pass waits for; null: none
    bool (*run)(FbxDocumentPassContext& context);  // false fails the read
};

// Runs the passes in order, from `ok` on: a pass that answers false fails the read, and
// from then on only passes marked ePassEvenAfterFailure run. Answers whether the read
// is still good.
bool FbxRunDocumentPasses(std::span<const FbxDocumentPass> passes, FbxDocumentPassContext& context,
                          bool ok = true);

// ---- passes every generation shares
// The cycle test, then the checks and repairs of the objects read and the material
// indices; only a cycle fails the read.
bool FbxPassValidate(FbxDocumentPassContext& context);
bool FbxPassDefaultAttributes(FbxDocumentPassContext& context);
bool FbxPassSkeletonInheritTypes(FbxDocumentPassContext& context);
bool FbxPassTrimNurbsSurfaces(FbxDocumentPassContext& context);
bool FbxPassTextureLayerIndices(FbxDocumentPassContext& context);
// Per-layer texture elements into materials and layered textures, spent from the
// file's account first; a refusal fails the read with code 2 and a message that
// names it.
bool FbxPassTextureLayers(FbxDocumentPassContext& context);
// Names decoded by the codec of the context's format.
bool FbxPassNameCodec(FbxDocumentPassContext& context);
bool FbxPassLightAngles(FbxDocumentPassContext& context);
// Characters brought up to date: from the version an FBX 7 file stored, from version
// 0 for the older formats, which store none.
bool FbxPassCharacters(FbxDocumentPassContext& context);
bool FbxPassConstraintLinks(FbxDocumentPassContext& context);
bool FbxPassProducerCameraPositions(FbxDocumentPassContext& context);
bool FbxPassStripDocumentNamePrefix(FbxDocumentPassContext& context);
// Arrays past the file's account were left out, whatever the read did then.
bool FbxPassAccountKept(FbxDocumentPassContext& context);
// A media file that could not be made, written or named fails the read, whatever
// code later findings left: the scene would name a file missing, short or stale.
bool FbxPassMediaMade(FbxDocumentPassContext& context);
// A section reader that met damaged data and went on fails a strict read; so do
// values the file could not give back (arrays that do not decode), whatever code
// later findings left.
bool FbxPassStrictCorruption(FbxDocumentPassContext& context);
// A read that stopped on damaged data names the first value it refused, as one that
// went on to its end does; it runs after a failure too, and fails nothing.
bool FbxPassRefusedValueSaid(FbxDocumentPassContext& context);
// The read's end, told to whoever listens.
bool FbxPassPostImportEvent(FbxDocumentPassContext& context);
// The folder the file's media went to, kept as the document's embedded URL (an empty
// folder leaves the document as it is).
void FbxKeepMediaFolderUrl(FbxDocumentPassContext& context, const FbxCharString& folder);

}  // namespace vuvuvu
