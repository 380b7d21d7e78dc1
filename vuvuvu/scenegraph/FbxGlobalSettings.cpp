/*
 * Keeps scene-wide settings as typed properties on one object and converts between them and the
 * value types callers use. DeclareProperties binds the property handles that the other methods
 * read and write, so it has to run before any of them. Two members shadow the properties: the axis
 * frame, which its getter rebuilds from six properties, and the marker count, which is taken on
 * demand. Time markers are text children of one compound property; MarkerText and ParseMarker turn
 * them into text and back. Building from a source and copying both replay the source's markers
 * through the normal append path.
 */
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/time/FbxTimeMode.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxGlobalSettings::ClassId;

namespace {

// DeclareProperties passes the length of this list as a literal 19, so adding or removing an entry
// means changing that number too; a larger count would read past the array.
const char* const kTimeModeItems[] = {"Default",        "Frames120",      "Frames100",    "Frames60",
                                      "Frames50",       "Frames48",       "Frames30",     "Frames30_DROP",
                                      "NTSC_DropFrame", "NTSC_FullFrame", "PAL",          "Frames24",
                                      "Frames1000",     "Film_FullFrame", "Custom",       "Frames96",
                                      "Frames72",       "Frames5994",     "TimeModeCount"};
// The default comes last here, at position 2, while the time mode list has its default at position
// 0.
const char* const kTimeProtocolItems[] = {"SMPTE", "FrameCount", "DefaultProtocol"};
const char* const kSnapOnFrameItems[] = {"NoSnap", "SnapOnFrame", "PlayOnFrame", "SnapAndPlayOnFrame"};

constexpr int32_t kNoMarker = -1;

void SetStatus(FbxErrorState* status, int32_t code) {
    if (status != nullptr) status->SetCodeDefault(code);
}

// The child of "TimeMarker" that holds marker index.
FbxPropertyRef MarkerChild(const FbxPropertyRef& parent, int32_t index) {
    // Sixteen bytes are enough for any 32-bit index: the longest text, "-2147483648", takes 11
    // characters and the terminator.
    char name[16];
    std::snprintf(name, sizeof name, "%d", static_cast<int>(index));
    return parent.FindChildByName(name, FbxNameMatch::eExact);
}

// The ticks of a marker text: written as a whole number, read back exactly;
// other numbers are accepted when they lie within the 64-bit tick range.
bool ParseTicks(const char* begin, const char* end, int64_t& ticks) {
    // The integer read comes first because a double cannot hold every tick count above 2^53. It
    // counts only if it uses up the whole text: "12.5" stops at the point, goes on to the double
    // read and ends as 12 ticks.
    const auto whole = std::from_chars(begin, end, ticks);
    if (whole.ec == std::errc() && whole.ptr == end) return true;
    double value = 0.0;
    const auto number = std::from_chars(begin, end, value);
    // Empty or non-numeric text fails here, and so do infinities and NaN, which from_chars accepts
    // as numbers.
    if (number.ec != std::errc() || !std::isfinite(value)) return false;
    // [-2^63, 2^63): both bounds are exact doubles.
    if (value < -9223372036854775808.0 || value >= 9223372036854775808.0) return false;
    // The cast drops the fraction. It needs the range check above, since converting a double
    // outside the 64-bit range is undefined; "9223372036854775808" overflows the integer read,
    // becomes exactly 2^63 and is refused there.
    ticks = static_cast<int64_t>(value);
    return true;
}

// Splits from the right, so a name may itself contain bars: "a|b|1000|1" gives loop 1, then ticks
// 1000, and leaves "a|b" as the name. The marker is written only after the ticks have been read,
// so a failed parse leaves it as it was.
bool ParseMarker(const FbxCharString& text, FbxTimeMarker& marker) {
    const int32_t loopBar = text.LastIndexOfChar('|');
    // Four characters is the shortest complete text, an empty name with one digit of time and the
    // flag, as in "|5|0".
    if (text.Length() < 4 || loopBar < 0) return false;
    const char* chars = text.Text();
    // from_chars leaves its target alone when it finds no number, so a missing or unreadable flag
    // counts as not looping. Of the numbers, only 1 means looping.
    int32_t loop = 0;
    std::from_chars(chars + loopBar + 1, chars + text.Length(), loop);
    const FbxCharString rest = text.HeadChars(loopBar);
    const int32_t timeBar = rest.LastIndexOfChar('|');
    if (timeBar < 0) return false;
    int64_t ticks = 0;
    if (!ParseTicks(rest.Text() + timeBar + 1, rest.Text() + rest.Length(), ticks)) return false;
    marker.name = rest.HeadChars(timeBar);
    marker.time = FbxTimeValue(ticks);
    marker.loop = loop == 1;
    return true;
}

FbxCharString MarkerText(const FbxTimeMarker& marker) {
    // The longest tail needs 24 bytes: two bars, 20 characters for the lowest 64-bit tick count,
    // one digit for the flag and the terminator.
    char tail[48];
    std::snprintf(tail, sizeof tail, "|%" PRId64 "|%d", marker.time.Ticks(), marker.loop ? 1 : 0);
    return FbxCharString::ConcatText(marker.name, tail);
}

}  // namespace

FbxObject* FbxGlobalSettings::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxGlobalSettings>(manager, name, source);
}

FbxGlobalSettings* FbxGlobalSettings::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxGlobalSettings*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxGlobalSettings* FbxGlobalSettings::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxGlobalSettings*>(
        container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxGlobalSettings::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    // Each lambda pairs a data type with the value type under which the pointed-to default is
    // read, so the C++ type behind the pointer must match: int32_t for integers and enums, double
    // for numbers, FbxTimeValue for times.
    const auto integer = [&](const char* name, int32_t value) {
        return FbxDeclareProperty(root, name, FbxIntegerDataType, firstInstance, &value,
                                  FbxValueType::Integer);
    };
    const auto number = [&](const char* name, double value) {
        return FbxDeclareProperty(root, name, FbxNumberDataType, firstInstance, &value, FbxValueType::Number);
    };
    const auto enumeration = [&](const char* name, int32_t value, const char* const* items, int32_t count) {
        const FbxPropertyRef property =
            FbxDeclareProperty(root, name, FbxEnumDataType, firstInstance, &value, FbxValueType::Enum);
        FbxDeclareEnumItems(property, items, count);
        return property;
    };
    const auto time = [&](const char* name, int64_t ticks) {
        const FbxTimeValue value(ticks);
        return FbxDeclareProperty(root, name, FbxTimeDataType, firstInstance, &value, FbxValueType::Time);
    };

    // The declared axes are Y up (1), Z front (2) and X as the third (0), all positive. The two
    // "Original" axis properties take no part in the axis frame, so -1 can stand there without
    // being read as X.
    UpAxis = integer("UpAxis", 1);
    UpAxisSign = integer("UpAxisSign", 1);
    FrontAxis = integer("FrontAxis", 2);
    FrontAxisSign = integer("FrontAxisSign", 1);
    CoordAxis = integer("CoordAxis", 0);
    CoordAxisSign = integer("CoordAxisSign", 1);
    OriginalUpAxis = integer("OriginalUpAxis", -1);
    OriginalUpAxisSign = integer("OriginalUpAxisSign", 1);
    UnitScaleFactor = number("UnitScaleFactor", 1.0);
    OriginalUnitScaleFactor = number("OriginalUnitScaleFactor", 1.0);
    const double black[3] = {0.0, 0.0, 0.0};
    AmbientColor = FbxDeclareProperty(root, "AmbientColor", FbxColorDataType, firstInstance, black,
                                      FbxValueType::Vector);
    const FbxCharString camera("Producer Perspective");
    DefaultCamera = FbxDeclareProperty(root, "DefaultCamera", FbxKStringDataType, firstInstance, &camera,
                                       FbxValueType::String);
    TimeMode = enumeration("TimeMode", kFbxTimeModeDefault, kTimeModeItems, 19);
    TimeProtocol = enumeration("TimeProtocol", kFbxTimeProtocolDefault, kTimeProtocolItems, 3);
    SnapOnFrameMode = enumeration("SnapOnFrameMode", eNoSnap, kSnapOnFrameItems, 4);
    TimeSpanStart = time("TimeSpanStart", 0);
    // The default timeline runs from zero to exactly one second.
    TimeSpanStop = time("TimeSpanStop", FbxTimeValue::kTicksPerSecond);
    CustomFrameRate = number("CustomFrameRate", -1.0);
    // The marker parent alone is not declared as the class's own.
    bool found = false;
    TimeMarker = FbxPropertyRef::FindOrCreate(root, FbxCompoundDataType, "TimeMarker", "", true, &found);
    CurrentTimeMarker = integer("CurrentTimeMarker", kNoMarker);
}

void FbxGlobalSettings::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    // Must be set before ResetToDefaults runs below, because that method writes this cached frame
    // into the axis properties.
    mAxisFrame = FbxAxisFrame::DefaultFrame;
    mTimeMarkerCount = 0;
    if (source == nullptr) {
        ResetToDefaults();
        return;
    }
    // A source of another class contributes nothing beyond what the base call did; the default
    // frame and a zero marker count stay.
    if (!source->RuntimeClassInherits(ClassId)) return;
    // Read through the source's getters, which refresh its caches.
    auto& settings = const_cast<FbxGlobalSettings&>(static_cast<const FbxGlobalSettings&>(*source));
    mAxisFrame = settings.mAxisFrame;
    // The range check inside counts the marker children this object already shows and so fills
    // mTimeMarkerCount. Without the reset that follows, three markers from the source would be
    // appended at 3, 4 and 5 instead of 0, 1 and 2.
    SetCurrentTimeMarker(settings.GetCurrentTimeMarkerIndex());
    // The table built on the source's shows its marker children already; adding
    // from index 0 makes them this object's own instead of listing them twice.
    mTimeMarkerCount = 0;
    AddMarkersOf(settings);
}

FbxObject& FbxGlobalSettings::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    auto& source = const_cast<FbxGlobalSettings&>(static_cast<const FbxGlobalSettings&>(other));
    // The base copy runs first, since the setters below replace some of the copied values with
    // what the source's getters answer. Properties without a setter call here, such as the time
    // protocol and the unit, keep what the base copy gave them.
    FbxObject::CopyFrom(other);
    mAxisFrame = source.mAxisFrame;
    SetAmbientColor(source.GetAmbientColor());
    SetDefaultCamera(source.GetDefaultCamera().Text());
    SetTimeMode(source.GetTimeMode());
    SetTimelineSpan(source.GetTimelineSpan());
    // The getter answers -1 unless the source's mode is custom, so a rate of 12.5 stored beside
    // the PAL mode arrives here as -1.
    SetCustomFrameRate(source.GetCustomFrameRate());
    RemoveAllTimeMarkers();
    AddMarkersOf(source);
    // Has to come last: RemoveAllTimeMarkers clears the current marker, and the index is accepted
    // only once the markers it refers to exist.
    SetCurrentTimeMarker(source.GetCurrentTimeMarkerIndex());
    return *this;
}

void FbxGlobalSettings::AddMarkersOf(FbxGlobalSettings& source) {
    // Asking for the count also makes the source count its children, which GetTimeMarker relies
    // on. A marker that cannot be read is added as an empty one, so the later markers keep their
    // positions and the current index still fits.
    const int32_t count = source.GetTimeMarkerCount();
    for (int32_t i = 0; i < count; ++i) AddTimeMarker(source.GetTimeMarker(i));
}

void FbxGlobalSettings::ResetToDefaults() {
    ResetPropertiesToClassDefaults();
    // Comes after the reset, which would otherwise overwrite the axis properties. The cached frame
    // is what gets written, so an axis property edited directly since the last GetAxisFrame or
    // SetAxisFrame returns to its cached value.
    WriteAxisFrame();
    FbxWriteProperty(CurrentTimeMarker, FbxValueType::Integer, kNoMarker);
    RemoveAllTimeMarkers();
}

// --- Axis system and unit ---

void FbxGlobalSettings::RefreshAxisFrame() {
    const auto axis = [](const FbxPropertyRef& property) {
        const int32_t value = FbxReadProperty<int32_t>(property, FbxValueType::Integer);
        return value >= 0 && value <= 2 ? value : 0;
    };
    const auto sign = [](const FbxPropertyRef& property) {
        return FbxReadProperty<int32_t>(property, FbxValueType::Integer) < 0 ? -1 : 1;
    };
    // The arguments go up, front, third, each axis followed by its sign; the declared defaults
    // give 1, 1, 2, 1, 0, 1. WriteAxisFrame is the reverse, with the frame's third axis stored in
    // CoordAxis.
    mAxisFrame = FbxAxisFrame::FromFields(axis(UpAxis), sign(UpAxisSign), axis(FrontAxis),
                                          sign(FrontAxisSign), axis(CoordAxis), sign(CoordAxisSign));
}

void FbxGlobalSettings::WriteAxisFrame() {
    FbxWriteProperty(UpAxis, FbxValueType::Integer, mAxisFrame.UpAxis());
    FbxWriteProperty(UpAxisSign, FbxValueType::Integer, mAxisFrame.UpSign());
    FbxWriteProperty(FrontAxis, FbxValueType::Integer, mAxisFrame.FrontAxis());
    FbxWriteProperty(FrontAxisSign, FbxValueType::Integer, mAxisFrame.FrontSign());
    FbxWriteProperty(CoordAxis, FbxValueType::Integer, mAxisFrame.ThirdAxis());
    FbxWriteProperty(CoordAxisSign, FbxValueType::Integer, mAxisFrame.ThirdSign());
}

FbxAxisFrame FbxGlobalSettings::GetAxisFrame() {
    // Rebuilding on each call picks up axis properties that were changed directly, and is the
    // reason this getter is not const.
    RefreshAxisFrame();
    return mAxisFrame;
}

void FbxGlobalSettings::SetAxisFrame(const FbxAxisFrame& frame) {
    mAxisFrame = frame;
    WriteAxisFrame();
}

FbxUnitScale FbxGlobalSettings::GetUnitScale() const {
    return FbxUnitScale(FbxReadProperty<double>(UnitScaleFactor, FbxValueType::Number), 1.0);
}

void FbxGlobalSettings::SetUnitScale(const FbxUnitScale& unit) {
    FbxWriteProperty(UnitScaleFactor, FbxValueType::Number, unit.GetScaleFactor());
}

// --- Colour and camera ---

FbxRgba FbxGlobalSettings::GetAmbientColor() const {
    // Starting from black gives the components defined values even if the read stores nothing.
    double rgb[3] = {0.0, 0.0, 0.0};
    AmbientColor.GetValueTyped(rgb, FbxValueType::Vector);
    for (double& component : rgb) component = std::clamp(component, 0.0, 1.0);
    return FbxRgba(rgb[0], rgb[1], rgb[2], 1.0);
}

void FbxGlobalSettings::SetAmbientColor(const FbxRgba& color) {
    // Components are handed on unclamped, as the limit is applied on reading: a red of 1.5 written
    // here comes back from GetAmbientColor as 1.0.
    const double rgb[3] = {color.Red(), color.Green(), color.Blue()};
    AmbientColor.SetValueTyped(rgb, FbxValueType::Vector, false);
}

FbxCharString FbxGlobalSettings::GetDefaultCamera() const {
    return DefaultCamera.GetStringValue();
}

bool FbxGlobalSettings::SetDefaultCamera(const char* camera) {
    if (camera == nullptr) return false;
    const FbxCharString text(camera);
    DefaultCamera.SetValueTyped(&text, FbxValueType::String, false);
    return true;
}

// --- Time ---

int32_t FbxGlobalSettings::GetTimeMode() const {
    const int32_t mode = FbxReadProperty<int32_t>(TimeMode, FbxValueType::Enum);
    if (mode != kFbxTimeModeDefault) return mode;
    const int32_t processDefault = FbxGetDefaultTimeMode();
    // The process default may itself be the default mode, hence the second test; callers therefore
    // always get a concrete mode. The property keeps its stored value.
    return processDefault != kFbxTimeModeDefault ? processDefault : kFbxTimeMode30;
}

void FbxGlobalSettings::SetTimeMode(int32_t mode) {
    FbxWriteProperty(TimeMode, FbxValueType::Enum, mode);
}

int32_t FbxGlobalSettings::GetTimeProtocol() const {
    const int32_t protocol = FbxReadProperty<int32_t>(TimeProtocol, FbxValueType::Enum);
    // Zero is a real protocol here (SMPTE), so the test must be against the named default and not
    // against zero.
    if (protocol != kFbxTimeProtocolDefault) return protocol;
    const int32_t processDefault = FbxDefaultTimeProtocol();
    return processDefault != kFbxTimeProtocolDefault ? processDefault : kFbxTimeProtocolFrameCount;
}

void FbxGlobalSettings::SetTimeProtocol(int32_t protocol) {
    FbxWriteProperty(TimeProtocol, FbxValueType::Enum, protocol);
}

int32_t FbxGlobalSettings::GetSnapOnFrameMode() const {
    return FbxReadProperty<int32_t>(SnapOnFrameMode, FbxValueType::Enum);
}

void FbxGlobalSettings::SetSnapOnFrameMode(int32_t mode) {
    FbxWriteProperty(SnapOnFrameMode, FbxValueType::Enum, mode);
}

FbxTimeSpan FbxGlobalSettings::GetTimelineSpan() const {
    return {FbxReadProperty<FbxTimeValue>(TimeSpanStart, FbxValueType::Time),
            FbxReadProperty<FbxTimeValue>(TimeSpanStop, FbxValueType::Time)};
}

void FbxGlobalSettings::SetTimelineSpan(const FbxTimeSpan& span) {
    // The two ends are stored independently, with no check that the start comes before the stop.
    FbxWriteProperty(TimeSpanStart, FbxValueType::Time, span.start);
    FbxWriteProperty(TimeSpanStop, FbxValueType::Time, span.stop);
}

double FbxGlobalSettings::GetCustomFrameRate() const {
    // Tests the resolved mode, so a stored default mode also gives access to the rate when the
    // process default is custom.
    return GetTimeMode() == kFbxTimeModeCustom
               ? FbxReadProperty<double>(CustomFrameRate, FbxValueType::Number)
               : -1.0;
}

void FbxGlobalSettings::SetCustomFrameRate(double rate) {
    // The rate is stored whatever the time mode is, and the mode is not switched;
    // GetCustomFrameRate shows the rate only once the mode resolves to custom.
    FbxWriteProperty(CustomFrameRate, FbxValueType::Number, rate);
}

// --- Time markers ---

int32_t FbxGlobalSettings::GetTimeMarkerCount() {
    // Children are counted only while the cached number is zero. Once it is set, children added to
    // or removed from the property directly do not change it.
    if (mTimeMarkerCount == 0 && TimeMarker.GetFirstChild().IsValid()) {
        for (FbxPropertyRef child = TimeMarker.GetFirstChild(); child.IsValid();
             child = child.GetNextSibling()) {
            ++mTimeMarkerCount;
        }
    }
    return mTimeMarkerCount;
}

FbxTimeMarker FbxGlobalSettings::GetTimeMarker(int32_t index, FbxErrorState* status) const {
    if (status) status->Clear();
    if (!TimeMarker.IsValid()) {
        SetStatus(status, eFbxUnknownError);
        return {};
    }
    // Compares with the cached number and, being const, does not count. After a table has been
    // filled by other means, GetTimeMarkerCount must be called first, or even index 0 is refused.
    if (index < 0 || index >= mTimeMarkerCount) {
        SetStatus(status, eFbxIndexOutOfRange);
        return {};
    }
    const FbxPropertyRef child = MarkerChild(TimeMarker, index);
    // Counting walks the siblings while lookup goes by name, so a gap in the names shows up here:
    // with children "0" and "2" the count is 2, and index 1 gives an empty marker with the status
    // left clear.
    if (!child.IsValid()) return {};
    FbxTimeMarker marker;
    if (!ParseMarker(child.GetStringValue(), marker)) {
        SetStatus(status, eFbxUnknownError);
        return {};
    }
    return marker;
}

bool FbxGlobalSettings::SetTimeMarker(int32_t index, const FbxTimeMarker& marker, FbxErrorState* status,
                                      bool append) {
    if (!TimeMarker.IsValid()) {
        SetStatus(status, eFbxUnknownError);
        return false;
    }
    // The upper bound is skipped for an append because AddTimeMarker passes the count itself,
    // which is one past the last marker. A negative index is refused either way.
    if (index < 0 || (!append && index >= mTimeMarkerCount)) {
        SetStatus(status, eFbxIndexOutOfRange);
        return false;
    }
    const FbxCharString text = MarkerText(marker);
    // The position comes from the cached number and not from the children present.
    // BuildPropertyTable depends on this: with the number at zero, the first marker goes into
    // child "0" even if that child is already visible.
    if (append) index = mTimeMarkerCount;
    FbxPropertyRef child = MarkerChild(TimeMarker, index);
    if (!child.IsValid()) {
        if (!append) {
            SetStatus(status, eFbxUnknownError);
            return false;
        }
        char name[16];
        std::snprintf(name, sizeof name, "%d", static_cast<int>(index));
        child = FbxPropertyRef::CreateChildWithLabel(TimeMarker, name, FbxKStringDataType, "");
        // Leaving here keeps the count unchanged, so the next append tries the same name again.
        if (!child.IsValid()) {
            SetStatus(status, eFbxUnknownError);
            return false;
        }
    }
    // An appended marker is counted even when its child was already there (a
    // settings object built on another's table sees that one's children), so
    // the next append does not land on the same child.
    if (append) mTimeMarkerCount = index + 1;
    return child.SetValueTyped(&text, FbxValueType::String, false);
}

bool FbxGlobalSettings::AddTimeMarker(const FbxTimeMarker& marker, FbxErrorState* status) {
    return SetTimeMarker(mTimeMarkerCount, marker, status, true);
}

void FbxGlobalSettings::RemoveAllTimeMarkers() {
    TimeMarker.DestroyChildren();
    mTimeMarkerCount = 0;
    // An index kept from before would refer to a marker that no longer exists.
    FbxWriteProperty(CurrentTimeMarker, FbxValueType::Integer, kNoMarker);
}

bool FbxGlobalSettings::SetCurrentTimeMarker(int32_t index, FbxErrorState* status) {
    if (status) status->Clear();
    // The lower bound lets -1 through as "no marker"; with three markers, -1 to 2 are accepted and
    // 3 is refused. Going through GetTimeMarkerCount makes the check work on markers that have not
    // been counted yet.
    if (index < kNoMarker || index >= GetTimeMarkerCount()) {
        SetStatus(status, eFbxIndexOutOfRange);
        return false;
    }
    FbxWriteProperty(CurrentTimeMarker, FbxValueType::Integer, index);
    return true;
}

int32_t FbxGlobalSettings::GetCurrentTimeMarkerIndex() const {
    return FbxReadProperty<int32_t>(CurrentTimeMarker, FbxValueType::Integer);
}

}  // namespace vuvuvu
