// The picture folder beside the program, and the one an update stages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/PictureFolder.h"

namespace fs = std::filesystem;

namespace {

struct ProgramFolder {
    ProgramFolder() {
        std::random_device rd;
        path = fs::temp_directory_path() / ("pluvora-program-" + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~ProgramFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void write(const fs::path& relative, const std::string& bytes) const {
        fs::create_directories((path / relative).parent_path());
        std::ofstream(path / relative, std::ios::binary) << bytes;
    }
    std::string read(const fs::path& relative) const {
        std::ifstream in(path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path path;
};

}  // namespace

TEST(PictureFolder, StagedPicturesReplaceAMissingFolderAndTheStageGoes) {
    ProgramFolder p;
    p.write("update/res/1.jpg", "one");
    p.write("update/res/area/2.png", "two");
    pluvora::app::preparePictureFolder(p.path);
    EXPECT_EQ(p.read("res/1.jpg"), "one");
    EXPECT_EQ(p.read("res/area/2.png"), "two");
    EXPECT_FALSE(fs::exists(p.path / "update"));
}

TEST(PictureFolder, AnExistingFolderIsLeftAndTheStageKept) {
    ProgramFolder p;
    p.write("res/1.jpg", "old");
    p.write("update/res/1.jpg", "new");
    pluvora::app::preparePictureFolder(p.path);
    EXPECT_EQ(p.read("res/1.jpg"), "old");
    EXPECT_EQ(p.read("update/res/1.jpg"), "new");
}

TEST(PictureFolder, WithoutAStageAnEmptyFolderIsMade) {
    ProgramFolder p;
    p.write("update/readme.txt", "x");  // an update folder without pictures stays
    pluvora::app::preparePictureFolder(p.path);
    EXPECT_TRUE(fs::is_directory(p.path / "res"));
    EXPECT_TRUE(fs::is_empty(p.path / "res"));
    EXPECT_EQ(p.read("update/readme.txt"), "x");
}

// "res" cannot be made (a link into a plain file): the staged pictures are not thrown away.
TEST(PictureFolder, AStageThatCannotBeCopiedIsKept) {
    ProgramFolder p;
    p.write("plain", "not a folder");
    fs::create_symlink(p.path / "plain" / "res", p.path / "res");
    p.write("update/res/1.jpg", "one");
    pluvora::app::preparePictureFolder(p.path);
    EXPECT_FALSE(fs::is_directory(p.path / "res"));
    EXPECT_EQ(p.read("update/res/1.jpg"), "one");
}
