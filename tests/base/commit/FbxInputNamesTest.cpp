#include "vuvuvu/base/commit/FbxInputNames.h"

#include <gtest/gtest.h>

#include <string>

namespace vuvuvu {
namespace {

// Each name beside an input, from its path as given: the media folder by the extension
// of the file's name alone, the folder "/" at the root, and a media folder whose name
// is the input's own told, with no second lock to take.
TEST(FbxInputNames, EachNameComesFromThePathAsGiven) {
    struct Case {
        const char* path;
        const char* folder;
        const char* leaf;
        const char* mediaName;
        const char* mediaPath;
        bool mediaIsInput;
    };
    const Case cases[] = {
        {"in.fbx", "", "in.fbx", "in.fbm", "in.fbm", false},
        {"dir/in.fbx", "dir", "in.fbx", "in.fbm", "dir/in.fbm", false},
        {"/in.fbx", "/", "in.fbx", "in.fbm", "/in.fbm", false},
        {"/a/b/in.bak.fbx", "/a/b", "in.bak.fbx", "in.bak.fbm", "/a/b/in.bak.fbm", false},
        {"a.d/scene", "a.d", "scene", "scene.fbm", "a.d/scene.fbm", false},
        {"sub/../back\\slash.fbx", "sub/..", "back\\slash.fbx", "back\\slash.fbm", "sub/../back\\slash.fbm",
         false},
        {"scene.FBM", "", "scene.FBM", "scene.fbm", "scene.fbm", false},
        {"scene.fbm", "", "scene.fbm", "scene.fbm", "scene.fbm", true},
        {"/data/scene.fbm", "/data", "scene.fbm", "scene.fbm", "/data/scene.fbm", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const FbxInputNames names(c.path);
        EXPECT_STREQ(names.Path(), c.path);
        EXPECT_STREQ(names.Folder(), c.folder);
        EXPECT_STREQ(names.Leaf(), c.leaf);
        EXPECT_STREQ(names.MediaFolderName(), c.mediaName);
        EXPECT_STREQ(names.MediaFolderPath(), c.mediaPath);
        EXPECT_EQ(names.MediaFolderIsInput(), c.mediaIsInput);
        EXPECT_STREQ(names.InputLockName(), c.path);
        EXPECT_STREQ(names.MediaFolderLockName(), c.mediaIsInput ? nullptr : c.mediaPath);
    }
}

}  // namespace
}  // namespace vuvuvu
