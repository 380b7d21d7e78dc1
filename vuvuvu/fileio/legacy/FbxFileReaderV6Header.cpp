// The FBX 6 header phase: the import options from the summary or the counting walk,
// the statistics of Definitions, the global settings read at open time, and the
// object types and property templates of Definitions.

#include <cstring>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxObjectCountList.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/records/internal/FbxDefinitionsRecord.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"

namespace vuvuvu {

namespace {

// The summary's counts, each listed when Definitions gave no count of its own.
struct SummaryCount {
    const char* name;
    const char* option;
};
// Only these six names are filled in from options; other types appear in the statistics only if
// Definitions lists them.
constexpr SummaryCount kSummaryCounts[] = {
    {"Model", kFbxImportModelCount},           {"Device", kFbxImportDeviceCount},
    {"Character", kFbxImportCharacterCount},   {"Actor", kFbxImportActorCount},
    {"Constraint", kFbxImportConstraintCount}, {"Media", kFbxImportMediaCount},
};

// A listed name with a count of zero does not qualify, so the summary can still supply a number
// for it. The loop ends at the first index for which GetItem returns false.
bool HasPositiveCount(const FbxObjectCountList& list, const char* name) {
    FbxCharString itemName;
    int32_t count = 0;
    for (int32_t i = 0; list.GetItem(i, itemName, count); ++i) {
        if (count > 0 && itemName.EqualsText(name)) return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- read options

void FbxFileReaderV6::ReadHeaderContent() {
    CountCommonContent();
    // The counting moves through the file, so the block is rewound for whoever reads next. An
    // attached field file is a precondition, as the pointer is not checked.
    GetFieldFile()->RewindReadBlock();
}

// ---------------------------------------------------------------- statistics

bool FbxFileReaderV6::ReadDefinitionCounts() {
    if (!mStatistics) mStatistics = FbxMakeOwned<FbxReaderObjectCountList>();
    FbxFieldFile& file = *GetFieldFile();
    if (file.OpenFirstSection()) {
        if (file.OpenReadField("Definitions")) {
            if (file.EnterReadBlock()) {
                file.ReadIntField("Version", 0);
                // Each turn opens the next ObjectType field, and the loop ends when none is left.
                // An entry without a block adds nothing; one without Count is added as 0.
                while (file.OpenReadField("ObjectType")) {
                    const FbxCharString name(file.ReadStringValue());
                    if (file.EnterReadBlock()) {
                        mStatistics->Add(name.Text(), file.ReadIntField("Count", 0));
                        file.LeaveReadBlock();
                    }
                    file.CloseReadField();
                }
                file.LeaveReadBlock();
            }
            file.CloseReadField();
        }
        // Done whether or not Definitions was found, so that the summary read below does not start
        // in the middle of this section.
        file.RewindReadBlock();
        file.CloseSection();
    }
    int32_t section = -1;
    // On failure the counts already taken from Definitions stay in the statistics, although the
    // result is false.
    if (!ReadHeaderSummary(section)) return false;
    const FbxIOSettings* settings = GetIOSettings();
    for (const SummaryCount& pair : kSummaryCounts) {
        // Without settings each count is 0 and the list keeps only what Definitions gave.
        const int32_t count = settings ? settings->GetIntOption(pair.option, 0) : 0;
        // Definitions win: with Model at 12 there and 15 in the summary, 12 stays. A summary count
        // of 2 for Character is added only if Definitions gave no positive one.
        if (count <= 0 || HasPositiveCount(*mStatistics, pair.name)) continue;
        // Definitions count media as "Video".
        if (std::strcmp(pair.name, "Media") == 0 && HasPositiveCount(*mStatistics, "Video")) continue;
        mStatistics->Add(pair.name, count);
    }
    return true;
}

// ---------------------------------------------------------------- global settings

void FbxFileReaderV6::ParseGlobalSettings() {
    // Takes the axis frame, unit and time mode at open time, before any document exists to hold
    // them. If the file has no GlobalSettings block, the members keep their values.
    FbxFieldFile& file = *GetFieldFile();
    if (!file.OpenFirstSection()) return;
    if (file.OpenReadField("Objects")) {
        if (file.EnterReadBlock()) {
            // A temporary object receives the properties; the three values are copied out of it
            // before it is destroyed below.
            FbxGlobalSettings* settings = FbxGlobalSettings::Create(&GetManager(), "TempGlobalSettings");
            if (settings && file.OpenReadField("GlobalSettings")) {
                if (file.EnterReadBlock()) {
                    ReadGlobalSettings(*settings);
                    mAxisFrame = settings->GetAxisFrame();
                    mSystemUnit = settings->GetUnitScale();
                    mTimeMode = settings->GetTimeMode();
                    file.LeaveReadBlock();
                }
                file.CloseReadField();
            }
            FbxObject::Destroy(settings);
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    // The document read goes through Objects again later, so the position must not stay inside it.
    file.RewindReadBlock();
    file.CloseSection();
}

bool FbxFileReaderV6::ReadGlobalSettings(FbxGlobalSettings& settings) {
    GetFieldFile()->ReadIntField("Version", 1000);
    ReadObjectProperties(settings, FbxAttributeEntries::eSkip);
    return true;
}

// ---------------------------------------------------------------- Definitions

bool FbxFileReaderV6::ReadDefinitions(FbxDocument*, FbxObjectTypeList& types) {
    // The callback runs while the record is being read, so ReadTemplate finds the file positioned
    // inside the entry of the class it is given.
    FbxReadDefinitionsRecord(*GetFieldFile(), types,
                             [this](const char* className) { ReadTemplate(className); });
    return true;
}

// Attribute entries are accepted here, whereas ReadProperties and ReadGlobalSettings skip them. A
// class for which no template object can be made is passed over without an error.
void FbxFileReaderV6::ReadTemplate(const char* className) {
    FbxClassHandle templateClass;
    FbxObject* templateObject = FbxMakeTemplateObject(GetManager(), className, templateClass);
    if (!templateObject) return;
    // A template without a property block says nothing: it is not kept.
    if (ReadPropertyBlock(*templateObject, FbxAttributeEntries::eAccept)) {
        // Filed under the class handle that FbxMakeTemplateObject filled in, and dropped by the
        // clear at the start of the next ReadDocument.
        mTemplates.Add(templateClass, templateObject);
    } else {
        FbxObject::Destroy(templateObject);
    }
}

}  // namespace vuvuvu
