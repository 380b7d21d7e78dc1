#pragma once
// The import and export options: an object whose property tree holds them, built
// whole when the object is made (the object model's "Import" and "Export" trees,
// then whatever the registered readers and writers add). Options are read and set
// by path ("Import|AdvOptGrp|FileFormat|Fbx|Password", optionally preceded by
// "IOSRoot|"), and whole trees are saved to and applied from XML preset files.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/objects/FbxIOOptionTree.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxIOSettings;

// What the motion-file readers and writers of other formats keep in the settings,
// one record per direction.
struct FbxMotionFormatRecord {
    enum Direction : int32_t {
        eImport = 0,
        eExport = 1,
    };
    int32_t timeMode = 0;
    FbxObject* object = nullptr;
    Direction direction = eImport;
    FbxIOSettings* settings = nullptr;
};

class FbxIOSettings : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxIOSettings* Create(FbxObjectManager* manager, const char* name);

    FbxIOSettings(FbxObjectManager* manager, const char* name);

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // The class's own properties, then the option trees of both sides and the
    // options of every registered reader and writer.
    void BuildPropertyTable(const FbxObject* source) override;
    // Frees the UI records of the whole tree first.
    void TearDown(bool recursive) override;

    // Applies a preset file to the options that exist (a preset never adds one).
    // False for a missing or unparsable file or one without a root element. Memory
    // running out throws std::bad_alloc, never taken for a file that is not there:
    // the options may then hold part of the preset.
    virtual bool ReadXmlPreset(const char* fileName);
    // Writes every saved option as a preset file. False when the document cannot
    // be made or saved.
    virtual bool WriteXmlPreset(const char* fileName) const;

    // --- Options by path ---
    FbxPropertyRef FindOption(const char* path) const { return FbxIOOptionTree::FindOption(*this, path); }
    // The value converted to the asked type; the default when the path names
    // nothing or the value cannot be read as that type.
    bool GetBoolOption(const char* path, bool defaultValue) const;
    int32_t GetIntOption(const char* path, int32_t defaultValue) const;
    double GetDoubleOption(const char* path, double defaultValue) const;
    FbxCharString GetStringOption(const char* path, const char* defaultValue) const;
    FbxTimeValue GetTimeOption(const char* path, FbxTimeValue defaultValue) const;
    // False when the path names nothing; otherwise whether the value was stored.
    bool SetBoolOption(const char* path, bool value);
    bool SetIntOption(const char* path, int32_t value);
    bool SetDoubleOption(const char* path, double value);
    bool SetTimeOption(const char* path, FbxTimeValue value);
    // Nothing happens when the path names nothing.
    void SetStringOption(const char* path, const char* value);

    // --- Declaring options ---
    static FbxPropertyRef AddOptionGroup(const FbxPropertyRef& parent, const char* name,
                                         const FbxDataTypeRef& dataType, const char* label,
                                         FbxOptionSwitches switches) {
        return FbxIOOptionTree::AddOptionGroup(parent, name, dataType, label, switches);
    }
    static FbxPropertyRef AddOption(const FbxPropertyRef& parent, const char* name,
                                    const FbxDataTypeRef& dataType, const char* label,
                                    const FbxOptionValue& value, FbxOptionSwitches switches) {
        return FbxIOOptionTree::AddOption(parent, name, dataType, label, value, switches);
    }
    static FbxPropertyRef AddOptionMinMax(const FbxPropertyRef& parent, const char* name,
                                          const FbxDataTypeRef& dataType, const char* label,
                                          const FbxOptionValue& value, double minimum, double maximum,
                                          FbxOptionSwitches switches) {
        return FbxIOOptionTree::AddOptionMinMax(parent, name, dataType, label, value, minimum, maximum,
                                                switches);
    }
    static FbxOptionUiRecord* GetOptionUi(const FbxPropertyRef& option) {
        return FbxIOOptionTree::GetOptionUi(option);
    }

    // The plug-in options and the common import options (units, sampling, takes, cameras, lights, user
    // interface, deformation, axis conversion, cache), each under its group of the
    // import tree; a group that is missing gets none (FbxImportOptions.cpp).
    static void FillImportOptionGroups(FbxIOSettings& settings);
    // The plug-in options and the common export options (units, baking, curve
    // filters, what to include, user interface, cache), each under its group of
    // the export tree; no writer reads them (FbxExportOptions.cpp).
    static void FillExportOptionGroups(FbxIOSettings& settings);

    const FbxMotionFormatRecord& GetImportMotionRecord() const { return mImportMotion; }
    const FbxMotionFormatRecord& GetExportMotionRecord() const { return mExportMotion; }

private:
    bool GetTyped(const char* path, void* out, FbxValueType type) const;
    bool SetTyped(const char* path, const void* value, FbxValueType type);

    FbxMotionFormatRecord mImportMotion;
    FbxMotionFormatRecord mExportMotion;
};

}  // namespace vuvuvu
