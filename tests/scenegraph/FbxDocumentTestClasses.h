/*
 * Each class pairs a static handle with a static allocator, the two things a class table row
 * points at, and reports that handle as its own at run time. The animation stack and file texture
 * also implement a second interface, through which scene code hands them data, and keep it in
 * public fields for tests to inspect. The binding table holds its data in properties instead, with
 * a reader that returns their text.
 */
#pragma once
// Classes of the subsystems above the scene graph that documents and videos reach
// by class name (animation stacks and layers, file textures, binding tables,
// thumbnails), stood in by small test classes registered under those
// names.

#include <string>
#include <vector>

#include "vuvuvu/objects/FbxCollection.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxTakeInfoTarget.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"
#include "vuvuvu/scenegraph/FbxTextureFileNames.h"

namespace vuvuvu::testing_support {

// Logs every take record it is handed.
class TestAnimStack : public FbxCollection, public FbxTakeInfoTarget {
public:
    static FbxClassHandle ClassId;
    using FbxCollection::FbxCollection;
    // Static, so that a registration row can hold it as a plain function pointer.
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestAnimStack>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // A null record is logged as "(none)" instead of being skipped, so the log has one entry per
    // call. A record described as "walk" followed by null gives {"walk", "(none)"}.
    void ResetFromTakeInfo(const FbxTakeRecord* record) override {
        received.push_back(record ? record->description.Text() : "(none)");
    }

    std::vector<std::string> received;
};

class TestAnimLayer : public FbxCollection {
public:
    static FbxClassHandle ClassId;
    using FbxCollection::FbxCollection;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestAnimLayer>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
};

// Keeps what a video hands it, as a file texture does.
class TestFileTexture : public FbxObject, public FbxTextureFileNames {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestFileTexture>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Returns false for null or empty text and then keeps the earlier name.
    bool AssignFileName(const char* text) override { return Keep(fileName, text); }
    bool AssignRelativeFileName(const char* text) override { return Keep(relativeFileName, text); }
    // Unlike the two file names, null or empty text clears the media name, and nothing is reported
    // back.
    void AssignMediaName(const char* text) override { mediaName = text ? text : ""; }
    FbxCharString FileNameText() const override { return FbxCharString(fileName.c_str()); }
    FbxCharString RelativeFileNameText() const override { return FbxCharString(relativeFileName.c_str()); }
    FbxCharString MediaNameString() const override { return FbxCharString(mediaName.c_str()); }

    std::string fileName;
    std::string relativeFileName;
    std::string mediaName;

private:
    // Shared by both file name setters. The null test must come first, because the second test
    // reads the first character.
    static bool Keep(std::string& field, const char* text) {
        if (!text || !*text) return false;
        field = text;
        return true;
    }
};

// Declares the text properties a video writes: "DescAbsoluteURL" and
// "DescRelativeURL", as a binding table does.
class TestBindingTable : public FbxObject {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestBindingTable>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // The flag is ignored, so both properties are declared whichever value is passed.
    void DeclareProperties(bool) override {
        for (const char* name : {"DescAbsoluteURL", "DescRelativeURL"}) {
            FbxPropertyRef::FindOrCreate(RootProperty(), FbxXRefUrlDataType, name, "", true, nullptr);
        }
    }
    std::string Text(const char* property) const { return TextOf(*this, property); }

    // Static and open to any FbxObject, so text can also be read from objects of other classes.
    // The name has to match exactly.
    static std::string TextOf(const FbxObject& object, const char* property) {
        return object.RootProperty().FindChildByName(property, FbxNameMatch::eExact).GetStringValue().Text();
    }
};

class TestThumbnail : public FbxObject {
public:
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<TestThumbnail>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
};

}  // namespace vuvuvu::testing_support
