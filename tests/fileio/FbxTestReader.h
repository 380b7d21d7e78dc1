#pragma once
// A reader whose every answer a test sets beforehand, registered as a format of its
// own or as a kind of the FBX reader's probe table: the importer and the factory are
// driven through it without any file format.

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/FbxFileReader.h"
#include "vuvuvu/fileio/FbxFormatRegistry.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/FbxObjectCountList.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu::testing {

// The readers' kind of count list: it takes items.
class TestCountList : public FbxObjectCountList {
public:
    bool Add(const char* name, int32_t count) override {
        AppendItem(name, count);
        return true;
    }
};

// What the next readers do, and what they saw.
struct TestReaderScript {
    bool opens = true;
    int32_t openCode = eFbxInvalidFile;
    const char* openMessage = "Scripted open failure";
    int32_t version[3] = {7, 4, 0};
    bool fillsOptions = true;
    bool reads = true;
    // Recorded by a read that answers true all the same: an error code (0: none) and a
    // warning (null: none).
    int32_t readOnPastCode = 0;
    const char* readWarning = nullptr;
    bool supportsStreams = true;
    std::vector<std::pair<std::string, int32_t>> counts;
    int32_t frameRate = 0;
    bool hasCamera = false;
    std::vector<std::string> takes;
    const char* sceneTitle = nullptr;  // null: no scene information
    // While false, Read waits.
    std::atomic<bool>* readGate = nullptr;

    // Filled by the readers.
    std::vector<std::string> openedNames;
    std::vector<uint32_t> openFlags;
    int32_t readCount = 0;
    int32_t readersMade = 0;
};

class FbxTestReader : public FbxFileReader {
public:
    FbxTestReader(FbxObjectManager& manager, int32_t id, FbxErrorState& status, TestReaderScript& script)
        : FbxFileReader(manager, id, status), mScript(script) {
        ++script.readersMade;
        for (const auto& [name, count] : script.counts) mCounts.Add(name.c_str(), count);
        for (const std::string& name : script.takes) {
            FbxOwned<FbxTakeRecord> take = FbxMakeOwned<FbxTakeRecord>();
            take->name = name.c_str();
            mTakes.Append(std::move(take));
        }
        if (script.sceneTitle) {
            mSceneInfo = FbxDocumentInfo::Create(&manager, "reader's info");
            mSceneInfo->Texts().title = script.sceneTitle;
        }
    }
    ~FbxTestReader() override {
        if (mSceneInfo) FbxObject::Destroy(mSceneInfo);
    }

    bool FileOpenWithFlags(const char* fileName, uint32_t flags) override {
        mScript.openFlags.push_back(flags);
        return FileOpen(fileName);
    }
    bool FileOpenOnStream(FbxUserStream*, void*) override { return FileOpen("stream"); }
    bool FileOpen(const char* fileName) override {
        mScript.openedNames.push_back(fileName);
        if (!mScript.opens) {
            GetStatus().SetCodeAndMessage(mScript.openCode, "%s", mScript.openMessage);
            return false;
        }
        if (mScript.hasCamera) SetCameraResolution("Producer Perspective", "Fixed Ratio", 640.0, 480.0);
        return mOpen = true;
    }
    bool FileClose() override {
        DiscardTemporaryCopy();
        mOpen = false;
        return true;
    }
    bool IsFileOpen() override { return mOpen; }
    bool GetReadOptions(bool) override { return mScript.fillsOptions; }
    bool Read(FbxDocument*) override {
        if (mScript.readGate) {
            while (!mScript.readGate->load(std::memory_order_acquire)) std::this_thread::yield();
        }
        ++mScript.readCount;
        if (!mScript.reads) GetStatus().SetCodeAndMessage(eFbxMalformedScene, "Scripted read failure");
        if (mScript.readOnPastCode != 0)
            GetStatus().SetCodeAndMessage(mScript.readOnPastCode, "Read on past it");
        if (mScript.readWarning) GetStatus().AddWarning("%s", mScript.readWarning);
        return mScript.reads;
    }
    bool GetVersion(int32_t& major, int32_t& minor, int32_t& revision) override {
        major = mScript.version[0];
        minor = mScript.version[1];
        revision = mScript.version[2];
        return true;
    }
    bool GetStatistics(FbxObjectCountList& statistics) override {
        statistics.CopyFrom(mCounts);
        return true;
    }
    bool GetFrameRate(int32_t& timeMode) override {
        timeMode = mScript.frameRate;
        return timeMode != 0;
    }
    bool GetAxisInfo(FbxAxisFrame& axisFrame, FbxUnitScale& unit) override {
        axisFrame = FbxAxisFrame::ZUpRightHandedA;
        unit = FbxUnitScale::m;
        return true;
    }
    FbxOwningArray<FbxTakeRecord>* GetTakeInfoArray() override { return &mTakes; }
    FbxDocumentInfo* GetSceneInfo() override { return mSceneInfo; }
    bool SupportsStreams() override { return mScript.supportsStreams; }

private:
    TestReaderScript& mScript;
    TestCountList mCounts;
    FbxOwningArray<FbxTakeRecord> mTakes;
    FbxDocumentInfo* mSceneInfo = nullptr;
    bool mOpen = false;
};

// The script the registered test format's readers follow; one test at a time sets it.
inline TestReaderScript*& CurrentTestScript() {
    static TestReaderScript* script = nullptr;
    return script;
}

inline FbxOwned<FbxFileReader> MakeTestReader(FbxObjectManager& manager, FbxImporter& importer, int32_t,
                                              int32_t id) {
    return FbxMakeOwned<FbxTestReader>(manager, id, importer.GetStatus(), *CurrentTestScript());
}

// A plug-in's answers to the registry's requests: its lists, and its FBX flag byte.
inline const void* AnswerFormatRequest(FbxFormatInfo request, const char* const* extensions,
                                       const char* const* descriptions, const uint8_t* fbxFlag) {
    switch (request) {
        case FbxFormatInfo::eExtensions:
            return extensions;
        case FbxFormatInfo::eDescriptions:
            return descriptions;
        case FbxFormatInfo::eFbxFlag:
            return fbxFlag;
        default:
            return nullptr;
    }
}

// One plug-in with the extension "tst", marked as an FBX format when asked.
template <bool IsFbx>
const void* DescribeTestFormat(FbxFormatInfo request, int32_t) {
    static const char* const extensions[] = {"tst", nullptr};
    static const char* const descriptions[] = {"Test format (*.tst)", nullptr};
    static const uint8_t fbxFlag = 1;
    return AnswerFormatRequest(request, extensions, descriptions, IsFbx ? &fbxFlag : nullptr);
}

}  // namespace vuvuvu::testing
