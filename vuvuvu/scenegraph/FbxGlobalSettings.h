#pragma once
// The settings of a whole scene: axis system, unit, ambient colour, default
// camera, time mode, protocol and snapping, the default timeline, a custom frame
// rate and named time markers. Each scene has one, named "GlobalSettings".

#include <cstdint>

#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxRgba.h"
#include "vuvuvu/objects/FbxUnitScale.h"
#include "vuvuvu/scenegraph/FbxAxisFrame.h"
#include "vuvuvu/scenegraph/FbxTimeMarker.h"

namespace vuvuvu {

class FbxErrorState;

class FbxGlobalSettings : public FbxObject {
public:
    // The items of "SnapOnFrameMode".
    enum SnapOnFrameMode : int32_t {
        eNoSnap = 0,
        eSnapOnFrame = 1,
        ePlayOnFrame = 2,
        eSnapAndPlayOnFrame = 3,
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxGlobalSettings* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxGlobalSettings* CreateInContainer(FbxObject* container, const char* name);

    FbxGlobalSettings(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: property values, then what the source's getters answer (so
    // a default time mode arrives resolved), its markers and its current marker.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;

    // --- Axis system and unit ---
    // From the six axis properties: an axis outside 0..2 reads as X, a negative
    // sign as -1 and any other as 1; the axes are not checked against each other.
    FbxAxisFrame GetAxisFrame();
    void SetAxisFrame(const FbxAxisFrame& frame);
    // "UnitScaleFactor" with multiplier 1; the multiplier is never stored.
    FbxUnitScale GetUnitScale() const;
    void SetUnitScale(const FbxUnitScale& unit);

    // --- Colour and camera ---
    // Each component clamped to [0, 1], alpha 1; alpha is never stored.
    FbxRgba GetAmbientColor() const;
    void SetAmbientColor(const FbxRgba& color);
    FbxCharString GetDefaultCamera() const;
    // False for null.
    bool SetDefaultCamera(const char* camera);

    // --- Time ---
    // The default mode (0) resolves to the process default, or 30 frames.
    int32_t GetTimeMode() const;
    void SetTimeMode(int32_t mode);
    // The default protocol (2) resolves to the process default, or frame count.
    int32_t GetTimeProtocol() const;
    void SetTimeProtocol(int32_t protocol);
    int32_t GetSnapOnFrameMode() const;
    void SetSnapOnFrameMode(int32_t mode);
    FbxTimeSpan GetTimelineSpan() const;
    void SetTimelineSpan(const FbxTimeSpan& span);
    // -1 unless the time mode is the custom one.
    double GetCustomFrameRate() const;
    void SetCustomFrameRate(double rate);

    // --- Time markers: children of "TimeMarker" named "0", "1" ... holding
    // "name|ticks|loop" ---
    int32_t GetTimeMarkerCount();
    // The empty marker with code 4 outside the markers, code 1 for a text that
    // does not read as a marker or a time beyond the 64-bit tick range.
    FbxTimeMarker GetTimeMarker(int32_t index, FbxErrorState* status = nullptr) const;
    // With append the marker goes after the last (the index is ignored);
    // otherwise it replaces marker index. Code 4 for a bad index, 1 when the
    // marker cannot be stored. The status is only touched on failure.
    bool SetTimeMarker(int32_t index, const FbxTimeMarker& marker, FbxErrorState* status = nullptr,
                       bool append = false);
    bool AddTimeMarker(const FbxTimeMarker& marker, FbxErrorState* status = nullptr);
    void RemoveAllTimeMarkers();
    // -1 (none) up to the marker count - 1; code 4 otherwise.
    bool SetCurrentTimeMarker(int32_t index, FbxErrorState* status = nullptr);
    int32_t GetCurrentTimeMarkerIndex() const;

    // Every property back to its class default, the cached axis frame written to
    // the axis properties, no markers.
    void ResetToDefaults();

    FbxPropertyRef UpAxis, UpAxisSign, FrontAxis, FrontAxisSign, CoordAxis, CoordAxisSign;
    FbxPropertyRef OriginalUpAxis, OriginalUpAxisSign, UnitScaleFactor, OriginalUnitScaleFactor;
    FbxPropertyRef AmbientColor, DefaultCamera, TimeMode, TimeProtocol, SnapOnFrameMode;
    FbxPropertyRef TimeSpanStart, TimeSpanStop, CustomFrameRate;
    FbxPropertyRef TimeMarker, CurrentTimeMarker;

private:
    void RefreshAxisFrame();
    void WriteAxisFrame();
    void AddMarkersOf(FbxGlobalSettings& source);

    FbxAxisFrame mAxisFrame;
    int32_t mTimeMarkerCount = 0;  // 0: not counted yet
};

}  // namespace vuvuvu
