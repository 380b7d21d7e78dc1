/*
 * Picks the precision for a channel from node names and restores the shared settings to a
 * reducer's defaults.
 */
#include "vuvuvu/animation/FbxKeyReducerSettings.h"

#include <cstring>

#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"

namespace vuvuvu {

namespace {

bool NamedEither(const KFCurveChannelNode& node, const char* shortName, const char* longName) {
    // A missing parent or a null name counts as no match, so a root node is judged by its own name
    // alone.
    const auto named = [&](const KFCurveChannelNode* n) {
        const char* name = n ? n->Name() : nullptr;
        return name && (std::strcmp(name, shortName) == 0 || std::strcmp(name, longName) == 0);
    };
    return named(&node) || named(node.ParentNode());
}

}  // namespace

FbxKeyReducerSettings::PrecisionKind FbxKeyReducerSettings::PrecisionKindOf(const KFCurveChannelNode& node) {
    // The order decides mixed cases: a node "T" under a parent "R" takes the rotation precision,
    // because rotation is tested first.
    if (NamedEither(node, "R", "Lcl Rotation")) return PrecisionKind::eRotation;
    if (NamedEither(node, "S", "Lcl Scaling")) return PrecisionKind::eScaling;
    if (NamedEither(node, "T", "Lcl Translation")) return PrecisionKind::eTranslation;
    return PrecisionKind::eOther;
}

double FbxKeyReducerSettings::PrecisionFor(PrecisionKind kind) const {
    switch (kind) {
        case PrecisionKind::eTranslation:
            return mPrecisions.translation;
        case PrecisionKind::eRotation:
            return mPrecisions.rotation;
        case PrecisionKind::eScaling:
            return mPrecisions.scaling;
        default:
            return mPrecisions.other;
    }
}

void FbxKeyReducerSettings::RestoreDefaultSettings(const FbxKeyReducerPrecisions& defaults) {
    mPrecisions = defaults;
    // Reset along with the table, since it is a separate copy that would otherwise keep its old
    // value.
    mCurrentPrecision = defaults.other;
    mKeepEnds = false;
    mKeepFirstKey = false;
    mFlatAutoTest = true;
}

}  // namespace vuvuvu
