#pragma once
// The base of the media clips (videos and audio clips): the clip's file name
// ("Path") and relative file name ("RelPath"), its placement in time and playback
// switches, and what a file said of its original format and file name. Clips are
// made only as one of the derived classes.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

// The items of "AccessMode".
enum class FbxClipAccessMode : int32_t {
    eDisk = 0,
    eMemory = 1,
    eDiskAsync = 2,
};

class FbxMediaClip : public FbxObject {
public:
    static FbxClassHandle ClassId;

    FbxMediaClip(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void ListTypeFlags(FbxTextList& flags) const override;

    // Original format 1, original file name empty.
    virtual void Reset();
    // False, changing nothing, for a null or empty text; storing the text the
    // property already holds sends no change.
    virtual bool SetFileName(const char* text);
    virtual bool SetRelativeFileName(const char* text);

    FbxCharString GetFileName() const { return mPath.GetStringValue(); }
    FbxCharString GetRelativeFileName() const { return mRelPath.GetStringValue(); }

    // What the file said ("OriginalFormat", "OriginalFilename"), kept as read.
    void SetOriginalFormat(int32_t format) { mOriginalFormat = format; }
    int32_t GetOriginalFormat() const { return mOriginalFormat; }
    void SetOriginalFilename(const char* text) { mOriginalFilename = FbxCharString(text ? text : ""); }
    const FbxCharString& GetOriginalFilename() const { return mOriginalFilename; }

protected:
    void ResetClip();

private:
    static bool StoreFileName(const FbxPropertyRef& property, const char* text);

    FbxPropertyRef mPath;
    FbxPropertyRef mRelPath;
    FbxPropertyRef mColor;
    FbxPropertyRef mClipIn;
    FbxPropertyRef mClipOut;
    FbxPropertyRef mOffset;
    FbxPropertyRef mPlaySpeed;
    FbxPropertyRef mFreeRunning;
    FbxPropertyRef mLoop;
    FbxPropertyRef mMute;
    FbxPropertyRef mAccessMode;
    int32_t mOriginalFormat = 1;
    FbxCharString mOriginalFilename;
};

}  // namespace vuvuvu
