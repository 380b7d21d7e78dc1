// An embedded file whose bytes are not all there as its file says: the run fails with
// one line naming the file, the field and what is wrong, and leaves the folder as it
// was; a file of no bytes is extracted empty and the run converts. The scenes come
// from fbxbigmedia.py --damaged (a 2,500-byte video or template).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxFolderEntries.h"

namespace tarvik::testing::damaged_media {
namespace {

namespace fs = std::filesystem;

const fs::path& DamagedScenes() {
    static const fs::path folder = [] {
        const fs::path made = vuvuvu::testing::ScratchPath("damaged_media_scenes");
        EXPECT_TRUE(WriteFixtureScenes(made, "fbxbigmedia.py", "--damaged"));
        return made;
    }();
    return folder;
}

TEST(TarvikDamagedMedia, DamagedBytesFailTheRunNamingFileAndField) {
    struct Case {
        const char* scene;
        const char* said;  // after "Failed Import in.fbx: "; null: the run converts
    };
    const Case cases[] = {
        // An empty chunk of the "Embedding" section once failed with no reason at all.
        {"embedding7_binary_empty_between",
         "Embedded file 'big.mov': its \"BinaryData\" chunk 2 of 3 is empty"},
        {"embedding7_text_declared_more",
         "Embedded file 'big.mov': its \"Content\" declares 2600 bytes and holds 2500"},
        {"media7_text_lone_nul",
         "Embedded file 'big.mov': its \"Content\" value 1 of 1 holds a character that is no base64"},
        {"media6_text_padding_inside",
         "Embedded file 'big.mov': its \"Content\" value 2 of 3 holds padding before its end"},
        {"template7_text_lone_length",
         "Embedded file 'in.fbm/templates/pkg/Big.template': its \"Content\" value 1 of 1 has a length that "
         "is "
         "no multiple of 4"},
        {"media5_text_empty_file", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        vuvuvu::testing_support::TempFolder folder;
        fs::copy_file(DamagedScenes() / (std::string(c.scene) + ".fbx"), folder.Path() / "in.fbx");
        const auto before =
            vuvuvu::testing_support::EntriesBelow(folder.Path(), vuvuvu::testing_support::ShortTextOrHash);
        const ProgramRun ran = RunTarvik(folder.Path(), {"in.fbx"});
        if (!c.said) {
            EXPECT_EQ(ran.status, 0) << ran.errors;
            const fs::path extracted = folder.Path() / "in.fbm" / "big.mov";
            EXPECT_TRUE(fs::exists(extracted) && fs::file_size(extracted) == 0);
            continue;
        }
        EXPECT_EQ(ran.status, kTarvikFailed) << ran.errors;
        ASSERT_FALSE(ran.lines.empty());
        EXPECT_EQ(ran.lines.back(), std::string("Failed Import in.fbx: ") + c.said);
        EXPECT_EQ(
            vuvuvu::testing_support::EntriesBelow(folder.Path(), vuvuvu::testing_support::ShortTextOrHash),
            before);
    }
}

}  // namespace
}  // namespace tarvik::testing::damaged_media
