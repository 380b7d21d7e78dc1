/*
 * Runs the steps that follow the reading of a document, as listed in a table of passes.
 * FbxRunDocumentPasses walks the table in order, asks Applies whether a pass suits the context,
 * and calls its function. The passes share nothing but the context, which carries the document,
 * scene, file, settings and status. A pass returns false to mark the import as failed, and from
 * then on only passes flagged ePassEvenAfterFailure are run.
 */
#include "vuvuvu/fileio/records/internal/FbxDocumentPasses.h"

#include <optional>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImportEvents.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/internal/FbxNameCodecs.h"
#include "vuvuvu/fileio/internal/FbxTextureLayerConverter.h"
#include "vuvuvu/fileio/internal/FbxTrimNurbsRepair.h"
#include "vuvuvu/fileio/records/internal/FbxDocumentReadSupport.h"
#include "vuvuvu/fileio/records/internal/FbxRiggingRecordReads.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu {
namespace {

// Each flag in pass.when adds a condition and all of them must hold, so a pass with neither flags
// nor option applies to every context.
bool Applies(const FbxDocumentPass& pass, const FbxDocumentPassContext& context) {
    const uint32_t when = pass.when;
    if ((when & ePassSceneOnly) && !context.scene) return false;
    if ((when & ePassStrictOnly) && !context.strict) return false;
    if ((when & ePassEarlyLayout) && !context.earlyLayout) return false;
    if ((when & ePassLaterLayout) && context.earlyLayout) return false;
    if ((when & ePassWithTakes) && !(context.takes && context.takes->Count() > 0)) return false;
    // Unsigned, as the file stores it: a damaged negative version is not old.
    const uint32_t version = context.file ? static_cast<uint32_t>(context.file->FileVersion()) : 0u;
    // Version 7300 fails this test but meets the next one. Without a file the version is 0, which
    // meets both.
    if ((when & ePassUpTo7200) && version > 7200u) return false;
    if ((when & ePassUpTo7400) && version > 7400u) return false;
    // An option can only switch a pass off: with no settings, or with the option not set, the pass
    // runs.
    if (pass.option && context.settings && !context.settings->GetBoolOption(pass.option, true)) return false;
    return true;
}

}  // namespace

// The result starts from the caller's ok and can only turn false, so a later pass that succeeds
// does not hide an earlier failure.
bool FbxRunDocumentPasses(std::span<const FbxDocumentPass> passes, FbxDocumentPassContext& context, bool ok) {
    for (const FbxDocumentPass& pass : passes) {
        if (!ok && !(pass.when & ePassEvenAfterFailure)) continue;
        if (!Applies(pass, context)) continue;
        // Noted before the run, so the trace also names a pass that fails.
        if (pass.name) context.trace.Append(pass.name);
        if (!pass.run(context)) ok = false;
    }
    return ok;
}

// Uses the validator of the context if there is one, else a local one that lives until this
// function returns.
bool FbxPassValidate(FbxDocumentPassContext& context) {
    std::optional<FbxSceneValidator> own;
    FbxSceneValidator* validator = context.validator;
    if (!validator) validator = &own.emplace(context.scene, &context.status, nullptr);
    // Cycles are checked first and are the only finding that fails the pass; the results of the
    // two later checks are not passed on.
    if (!validator->Validate(FbxSceneValidator::eCycles, false)) return false;
    validator->Validate(FbxSceneValidator::eReaderObjectChecks, true);
    validator->CheckMaterialIndices();
    return true;
}

// Dereferences the scene without a test, as several passes below do, so its table entry needs
// ePassSceneOnly or a context known to have a scene.
bool FbxPassDefaultAttributes(FbxDocumentPassContext& context) {
    FbxDefaultAttributeIndices(*context.scene);
    return true;
}

bool FbxPassSkeletonInheritTypes(FbxDocumentPassContext& context) {
    context.scene->FixSkeletonInheritTypes(context.scene->GetRootNode());
    return true;
}

bool FbxPassTrimNurbsSurfaces(FbxDocumentPassContext& context) {
    FixTrimNurbsSurfaces(*context.scene);
    return true;
}

bool FbxPassTextureLayerIndices(FbxDocumentPassContext& context) {
    context.scene->ResolveTextureLayerReferences();
    return true;
}

bool FbxPassTextureLayers(FbxDocumentPassContext& context) {
    FbxTextureLayerConverter converter(&context.manager);
    // The file must be set before the conversion, as RefusedByAccount is asked about that run
    // afterwards.
    converter.ChargeTo(context.file);
    converter.ConvertScene(context.scene);
    if (!converter.RefusedByAccount()) return true;
    // Named, so that a caller can tell the file's allowance from memory running out.
    context.status.SetCodeAndMessage(eFbxInsufficientMemory,
                                     "texture stacks past the memory the file allows");
    return false;
}

// Only FBX 5 has its own codec here; FBX 6 and FBX 7 names both go through the V6 one.
bool FbxPassNameCodec(FbxDocumentPassContext& context) {
    if (context.format == FbxDocumentFormat::eFbx5) {
        FbxNameCodecV5().DecodeScene(context.scene);
    } else {
        FbxNameCodecV6().DecodeScene(context.scene);
    }
    return true;
}

bool FbxPassLightAngles(FbxDocumentPassContext& context) {
    FbxMoveLegacyLightAngles(*context.scene);
    return true;
}

// Only FBX 7 passes eAsRead for the character version; the other formats pass eUnstored.
bool FbxPassCharacters(FbxDocumentPassContext& context) {
    FbxUpgradeSceneCharacters(*context.scene, context.format == FbxDocumentFormat::eFbx7
                                                  ? FbxCharacterVersionOrigin::eAsRead
                                                  : FbxCharacterVersionOrigin::eUnstored);
    return true;
}

bool FbxPassConstraintLinks(FbxDocumentPassContext& context) {
    FbxReverseConstrainedObjectLinks(*context.scene);
    return true;
}

bool FbxPassProducerCameraPositions(FbxDocumentPassContext& context) {
    FbxPlaceProducerCameraNodes(*context.scene);
    return true;
}

bool FbxPassStripDocumentNamePrefix(FbxDocumentPassContext& context) {
    FbxStripDocumentNamePrefix(&context.document);
    return true;
}

// With no file there is no account to check, so the pass succeeds.
bool FbxPassAccountKept(FbxDocumentPassContext& context) {
    return !context.file || FbxFieldReadProtocol::CheckAccountKept(*context.file);
}

bool FbxPassMediaMade(FbxDocumentPassContext& context) {
    return !context.file || FbxFieldReadProtocol::CheckMediaMade(*context.file);
}

// The check runs in either mode, before the status is looked at, but an invalid-file code fails
// the import only in strict mode.
bool FbxPassStrictCorruption(FbxDocumentPassContext& context) {
    if (context.file) FbxFieldReadProtocol::CheckValuesIntact(*context.file);
    return !(context.strict && context.status.Code() == eFbxInvalidFile);
}

// Reports only and returns true, so it does not change the outcome.
bool FbxPassRefusedValueSaid(FbxDocumentPassContext& context) {
    if (context.file && context.status.Code() == eFbxInvalidFile)
        FbxFieldReadProtocol::SayRefusedValue(*context.file);
    return true;
}

bool FbxPassPostImportEvent(FbxDocumentPassContext& context) {
    FbxEventPostImport postImport(&context.document);  // no listener list takes it yet
    (void)postImport;
    return true;
}

// An empty folder returns early, so no document info is created just to hold an empty URL.
void FbxKeepMediaFolderUrl(FbxDocumentPassContext& context, const FbxCharString& folder) {
    if (folder.IsEmpty()) return;
    FbxDocument& document = context.document;
    if (!document.GetInfo()) document.SetInfo(FbxDocumentInfo::Create(&context.manager, ""));
    document.GetInfo()->DocumentEmbeddedUrl().SetValueTyped(&folder, FbxValueType::String, false);
}

}  // namespace vuvuvu
