// The photo album shared by every process of the game: a picture saved is
// in the album under a name of its own, never over another picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ForkedChildren.h"
#include "TestSupport.h"
#include "app/PhotoAlbum.h"
#include "foundation/MainQueue.h"
#include "views/Image.h"

namespace {

// A 2x2 picture no other (process, index) pair gives.
ge::RefPtr<platform::ui::Image> pictureOf(int process, int index) {
    std::vector<uint8_t> rgba(16, 255);
    rgba[0] = static_cast<uint8_t>(process);
    rgba[1] = static_cast<uint8_t>(index);
    return platform::ui::Image::fromPixels(2, 2, std::move(rgba));
}

// Two processes of the game (two windows) save pictures into one album at
// the same moment: every save reported as a success is a picture of its
// own in the album, none replaced another, and no temporary is left.
TEST(PhotoAlbumTest, TwoProcessesSavingAtOnceKeepEveryPictureReportedSaved) {
    constexpr int kPictures = 40;
    ge::test::TempDir dir;
    const std::string folder = dir.str() + "/Pictures";
    int start[2];
    int reports[2];
    ASSERT_EQ(pipe(start), 0);
    ASSERT_EQ(pipe(reports), 0);
    ge::test::ForkedChildren children;
    std::vector<pid_t> savers;
    for (int process = 0; process < 2; ++process) {
        savers.push_back(children.start([&, process] {
            close(start[1]);
            char go = 0;
            if (read(start[0], &go, 1) != 1) return 2;
            platform::PhotoAlbum& album = platform::PhotoAlbum::shared();
            album.reset();
            album.setFolder(folder);
            int saved = 0;
            for (int i = 0; i < kPictures; ++i) {
                album.saveImage(pictureOf(process, i).get(), [&saved](const std::optional<std::string>& error) {
                    if (!error) ++saved;
                });
                platform::MainQueue::shared().drain();
            }
            return write(reports[1], &saved, sizeof saved) == sizeof saved ? 0 : 3;
        }));
        ASSERT_GT(savers.back(), 0);
    }
    close(start[0]);
    close(reports[1]);
    ASSERT_EQ(write(start[1], "gg", 2), 2);
    close(start[1]);
    int reported = 0;
    for (pid_t saver : savers) EXPECT_TRUE(children.exitedWith(children.wait(saver, 30), 0));
    for (int saved = 0; read(reports[0], &saved, sizeof saved) == sizeof saved;) reported += saved;
    close(reports[0]);
    EXPECT_EQ(reported, 2 * kPictures);

    std::set<std::string> pictures;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.rfind("IMG_", 0), 0u) << name;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        pictures.insert(bytes.str());
    }
    EXPECT_EQ(files, reported);
    EXPECT_EQ(pictures.size(), static_cast<size_t>(reported)) << "a picture was saved twice or replaced another";
}

}  // namespace
