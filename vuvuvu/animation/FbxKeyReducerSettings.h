#pragma once
// The settings both constant key reducers share, the keyed-curve one and the
// animation-curve one: a precision per kind of channel, the precision in use, and
// the flags that decide which keys may go.

#include <cstdint>

namespace vuvuvu {

class KFCurveChannelNode;

// One precision per kind of channel.
struct FbxKeyReducerPrecisions {
    double translation;
    double rotation;
    double scaling;
    double other;
};

class FbxKeyReducerSettings {
public:
    // Which precision a node's curves take: rotation when the node or its
    // parent is named "R" or "Lcl Rotation", else scaling for "S" or "Lcl
    // Scaling", else translation for "T" or "Lcl Translation", else other.
    enum class PrecisionKind { eTranslation, eRotation, eScaling, eOther };
    static PrecisionKind PrecisionKindOf(const KFCurveChannelNode& node);
    double PrecisionFor(PrecisionKind kind) const;

    // The precision a curve is reduced with: the other precision unless a node
    // walk has chosen another for its curves.
    double CurrentPrecision() const { return mCurrentPrecision; }
    void SetCurrentPrecision(double precision) { mCurrentPrecision = precision; }
    double TranslationPrecision() const { return mPrecisions.translation; }
    double RotationPrecision() const { return mPrecisions.rotation; }
    double ScalingPrecision() const { return mPrecisions.scaling; }
    double OtherPrecision() const { return mPrecisions.other; }
    void SetTranslationPrecision(double precision) { mPrecisions.translation = precision; }
    void SetRotationPrecision(double precision) { mPrecisions.rotation = precision; }
    void SetScalingPrecision(double precision) { mPrecisions.scaling = precision; }
    void SetOtherPrecision(double precision) { mPrecisions.other = precision; }
    // Keeps the first and last keys of the span.
    bool KeepEnds() const { return mKeepEnds; }
    void SetKeepEnds(bool on) { mKeepEnds = on; }
    // A curve whose keys all go keeps its first key.
    bool KeepFirstKey() const { return mKeepFirstKey; }
    void SetKeepFirstKey(bool on) { mKeepFirstKey = on; }
    // Cubic keys must be flat automatic keys (each reducer says what flat means
    // to it).
    bool FlatAutoTest() const { return mFlatAutoTest; }
    void SetFlatAutoTest(bool on) { mFlatAutoTest = on; }

protected:
    explicit FbxKeyReducerSettings(const FbxKeyReducerPrecisions& defaults) {
        RestoreDefaultSettings(defaults);
    }
    ~FbxKeyReducerSettings() = default;

    // The precisions and flags of a new reducer.
    void RestoreDefaultSettings(const FbxKeyReducerPrecisions& defaults);

    // Runs reduce() with the precision of the kind, then puts the current one back.
    template <typename Reduce>
    bool WithPrecisionOf(PrecisionKind kind, Reduce reduce) {
        const double previous = mCurrentPrecision;
        mCurrentPrecision = PrecisionFor(kind);
        const bool result = reduce();
        mCurrentPrecision = previous;
        return result;
    }

private:
    FbxKeyReducerPrecisions mPrecisions;
    double mCurrentPrecision;
    bool mKeepEnds;
    bool mKeepFirstKey;
    bool mFlatAutoTest;
};

}  // namespace vuvuvu
