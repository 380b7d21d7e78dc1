/*
 * Ties each import switch to the path of its option in one table and fills a set of switches from
 * the settings. The same table answers the reverse question, which path belongs to a switch.
 */
#include "vuvuvu/fileio/records/internal/FbxReadSwitches.h"

#include <cassert>

#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"

namespace vuvuvu {
namespace {

using Read = FbxReadSwitches;

constexpr Read::Row kSwitchRows[] = {
    {Read::eAnimation, kFbxImportAnimation},
    {Read::eAudio, kFbxImportAudio},
    {Read::eShape, kFbxImportShape},
    {Read::eNormal, kFbxImportNormal},
    {Read::eBinormal, kFbxImportBinormal},
    {Read::eTangent, kFbxImportTangent},
    {Read::eVertexColor, kFbxImportVertexColor},
    {Read::ePolygroup, kFbxImportPolygroup},
    {Read::eSmoothing, kFbxImportSmoothing},
    {Read::eUserData, kFbxImportUserData},
    {Read::eVisibility, kFbxImportVisibility},
    {Read::eEdgeCrease, kFbxImportEdgeCrease},
    {Read::eVertexCrease, kFbxImportVertexCrease},
    {Read::eHole, kFbxImportHole},
    {Read::eCalculateLegacyShapeNormal, kFbxImportLegacyShapeNormal},
    {Read::eLink, kFbxImportLink},
    {Read::eConstraint, kFbxImportConstraint},
    {Read::eExtractEmbeddedData, kFbxImportExtractEmbeddedData},
    {Read::eMaterial, kFbxImportMaterial},
    {Read::eTexture, kFbxImportTexture},
};
// Checked at compile time, so a table that breaks the rule does not build. FromSettings asserts
// the same for the rows a caller hands in.
static_assert(Read::NamesEachSwitchOnce(kSwitchRows));

}  // namespace

std::span<const FbxReadSwitches::Row> FbxReadSwitches::Rows() {
    return kSwitchRows;
}

FbxReadSwitches FbxReadSwitches::FromSettings(const FbxIOSettings* settings, std::span<const Row> rows) {
    assert(NamesEachSwitchOnce(rows));
    FbxReadSwitches switches;
    // Null settings give the switches in their default-constructed state, with no option looked
    // up.
    if (!settings) return switches;
    // The second argument is the fallback, so an option the settings cannot supply counts as on.
    for (const Row& row : rows) switches.on[row.which] = settings->GetBoolOption(row.path, true);
    return switches;
}

// Searches the built-in table, not rows passed to FromSettings, and gives null for a switch
// without a row.
const char* FbxReadSwitches::PathOf(Switch which) {
    for (const Row& row : kSwitchRows) {
        if (row.which == which) return row.path;
    }
    return nullptr;
}

}  // namespace vuvuvu
