// Videos for the media the members name, made for the file writers, which write a
// texture's or a light's file as a video connected to it.

#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxTextureFileNames.h"
#include "vuvuvu/scenegraph/FbxVideo.h"

namespace vuvuvu {
namespace {

// A class handle is compared instead of a C++ type because some of the wanted classes are known
// here only through their registered handles.
bool Inherits(const FbxObject& object, FbxClassHandle wanted) {
    return object.GetClassHandle().Inherits(wanted);
}

FbxCharString TextOf(const FbxObject& object, const char* propertyName) {
    return object.RootProperty().FindChildByName(propertyName, FbxNameMatch::eExact).GetStringValue();
}

// Looks only at the sources of the property given, so callers must ask the same property they
// later connect the video to.
bool HasVideo(const FbxPropertyRef& property) {
    return property.GetSourceObjectCount(FbxObjectFilter::ForClass(FbxVideo::ClassId)) > 0;
}

// The video is made without a container; connecting it is left to the caller. Null means that none
// could be made, and the caller then skips that member.
FbxVideo* MakeVideo(FbxObjectManager& manager, const char* name, const FbxCharString& fileName,
                    const FbxCharString& relativeFileName) {
    FbxVideo* video = FbxVideo::Create(&manager, name);
    if (!video) return nullptr;
    video->SetFileName(fileName.Text());
    video->SetRelativeFileName(relativeFileName.Text());
    return video;
}

}  // namespace

// Goes over the members three times: file textures, then nodes with lights, then binding tables.
// Each pass skips what already has a video, so calling this again makes no second video where the
// first was connected.
void FbxDocument::CreateVideosForMedia() {
    FbxObjectManager* manager = GetManager();
    if (!manager) return;
    // Members whose properties derive from another object take their media from it.
    auto ownMember = [this](int32_t index) -> FbxObject* {
        FbxObject* member = GetMember(index);
        return member && !member->GetTemplateSourceObject() ? member : nullptr;
    };

    for (int32_t i = 0; i < GetMemberCount(); ++i) {
        FbxObject* member = ownMember(i);
        // The class test picks file textures, and the cast then reaches the interface that gives
        // their names. A member that fails either one is skipped.
        auto* texture = member && Inherits(*member, FbxUpper().fileTexture.Get())
                            ? dynamic_cast<FbxTextureFileNames*>(member)
                            : nullptr;
        if (!texture) continue;
        const FbxCharString fileName = texture->FileNameText();
        const FbxCharString relativeFileName = texture->RelativeFileNameText();
        const FbxCharString mediaName = texture->MediaNameString();
        if (fileName.IsEmpty() && relativeFileName.IsEmpty() && mediaName.IsEmpty()) continue;
        if (HasVideo(member->RootProperty())) continue;
        // A texture "file1" with the media name "Wood" gets a video called "Wood"; without a media
        // name the video is called "file1". The pointer may lead into mediaName, which therefore
        // has to live until the video is made.
        const char* name = mediaName.IsEmpty() ? member->GetName() : mediaName.Text();
        if (FbxVideo* video = MakeVideo(*manager, name, fileName, relativeFileName)) {
            member->RootProperty().ConnectSourceObject(video, 0);
        }
    }

    for (int32_t i = 0; i < GetMemberCount(); ++i) {
        FbxObject* member = ownMember(i);
        if (!member || !member->GetClassHandle().Inherits(FbxNode::ClassId)) continue;
        // The light is reached through its node, and the video is looked for and connected on the
        // node, not on the light.
        const FbxLight* light = static_cast<FbxNode*>(member)->GetLight();
        if (!light || light->GetTemplateSourceObject()) continue;
        const FbxCharString fileName = TextOf(*light, "FileName");
        if (fileName.IsEmpty() || HasVideo(member->RootProperty())) continue;
        // Only the file name part of the path names the video. The stored text itself goes in as
        // its file name, and the relative name stays empty.
        const FbxCharString name =
            FbxFilePath::FileNamePart(FbxFilePath::FromStoredPath(fileName.Text()).Text(), true);
        if (FbxVideo* video = MakeVideo(*manager, name.Text(), fileName, FbxCharString())) {
            member->RootProperty().ConnectSourceObject(video, 0);
        }
    }

    // The count is read again on every turn, since AttachMember below can add to the members
    // during the walk.
    for (int32_t i = 0; i < GetMemberCount(); ++i) {
        FbxObject* member = ownMember(i);
        if (!member || !Inherits(*member, FbxUpper().bindingTable.Get())) continue;
        const FbxCharString absoluteUrl = TextOf(*member, "DescAbsoluteURL");
        const FbxCharString relativeUrl = TextOf(*member, "DescRelativeURL");
        // One of the two URLs is enough to go on.
        if (absoluteUrl.IsEmpty() && relativeUrl.IsEmpty()) continue;
        const FbxPropertyRef absolute =
            member->RootProperty().FindChildByName("DescAbsoluteURL", FbxNameMatch::eExact);
        // The video hangs on the "DescAbsoluteURL" property and not on the root, so that property
        // must exist even if only the relative URL has text.
        if (!absolute.IsValid() || HasVideo(absolute)) continue;
        if (FbxVideo* video = MakeVideo(*manager, member->GetName(), absoluteUrl, relativeUrl)) {
            absolute.ConnectSourceObject(video, 0);
            // This pass also makes the video a member of the document explicitly, which the two
            // passes above do not do.
            AttachMember(video);
        }
    }
}

}  // namespace vuvuvu
