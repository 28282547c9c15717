// Which area picture the illustration shows, and the illustration window's sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/AreaIllustration.h"

namespace fs = std::filesystem;
using pluvora::app::findAreaPicture;
using pluvora::app::PixelSize;

namespace {

// A temporary program folder with its picture folder "res".
struct PictureFolder {
    PictureFolder() {
        std::random_device rd;
        root = fs::temp_directory_path() / ("pluvora-area-" + std::to_string(rd()));
        res = root / "res";
        fs::create_directories(res);
    }
    ~PictureFolder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void add(const std::string& name) const { std::ofstream(res / name, std::ios::binary) << "picture"; }
    std::string found(const std::string& province, const std::string& city) const {
        const auto p = findAreaPicture(res, province, city);
        return p ? p->filename().string() : std::string();
    }
    fs::path root, res;
};

}  // namespace

TEST(AreaPicture, ExtensionsComeFirstThenProvinceBeforeCity) {
    const auto names = pluvora::app::areaPictureCandidates("res", "山西", "孝义");
    std::vector<std::string> got;
    for (const auto& n : names) got.push_back(n.filename().string());
    EXPECT_EQ(got, (std::vector<std::string>{"山西.jpg", "山西-孝义.jpg", "山西.png", "山西-孝义.png", "山西.gif",
                                             "山西-孝义.gif", "山西.bmp", "山西-孝义.bmp"}));
}

TEST(AreaPicture, TheFirstExistingCandidateWins) {
    struct Case {
        std::vector<std::string> files;
        std::string province, city, expected;
    };
    const std::vector<Case> cases = {
        // The province's JPEG stands for every city, ahead of a city's JPEG and PNGs.
        {{"北京.jpg", "北京.png", "北京-北京(I区).png", "北京-北京(I区).jpg"}, "北京", "北京(I区)", "北京.jpg"},
        {{"北京.jpg", "北京.png", "北京-北京(I区).png"}, "北京", "北京", "北京.jpg"},
        // A city's JPEG comes before the province's PNG: the extension is the outer order.
        {{"广东.png", "广东-深圳(西部).jpg"}, "广东", "深圳(西部)", "广东-深圳(西部).jpg"},
        {{"广东.png", "广东-深圳(西部).jpg"}, "广东", "深圳(东部)", "广东.png"},
        // The last extension is still tried.
        {{"天津-东丽.bmp"}, "天津", "东丽", "天津-东丽.bmp"},
        // Only 山西-孝义: that city shows, every other city of 山西 hides.
        {{"山西-孝义.jpg"}, "山西", "孝义", "山西-孝义.jpg"},
        {{"山西-孝义.jpg"}, "山西", "太原", ""},
        // Other extensions and a name that only starts like the city are not pictures of it.
        {{"山西-孝义.jpeg", "山西-孝义市.jpg", "山西-孝义.tif"}, "山西", "孝义", ""},
        {{"山西.jpg"}, "", "孝义", ""},
    };
    for (const Case& c : cases) {
        PictureFolder folder;
        for (const auto& f : c.files) folder.add(f);
        EXPECT_EQ(folder.found(c.province, c.city), c.expected) << c.province << "-" << c.city;
    }
}

TEST(AreaPicture, AFolderNamedLikeAPictureIsSkipped) {
    PictureFolder folder;
    fs::create_directories(folder.res / "河北.jpg");
    folder.add("河北-石家庄.png");
    EXPECT_EQ(folder.found("河北", "石家庄"), "河北-石家庄.png");
}

TEST(AreaPicture, AMissingPictureFolderFindsNothing) {
    EXPECT_FALSE(findAreaPicture(fs::temp_directory_path() / "pluvora-no-such-folder" / "res", "北京", "北京"));
}

TEST(IllustrationSize, NormalSizeScalesWithTheScreen) {
    EXPECT_EQ(pluvora::app::normalIllustrationSize(96), (PixelSize{300, 350}));
    EXPECT_EQ(pluvora::app::normalIllustrationSize(144), (PixelSize{450, 525}));
    EXPECT_EQ(pluvora::app::normalIllustrationSize(120), (PixelSize{375, 438}));  // 437.5 rounds up
}

TEST(IllustrationSize, DoubleClickTogglesBetweenNormalAndPictureSize) {
    const PixelSize picture{640, 481};
    struct Case {
        double dpi;
        int clientWidth;
        PixelSize expected;
    };
    const std::vector<Case> cases = {
        {96, 300, {640, 481}},   // normal → the picture's size
        {96, 640, {300, 350}},   // as wide as the picture → back to normal
        {96, 639, {640, 481}},   // one pixel off the picture's width is not its size
        {144, 960, {450, 525}},  // the picture's width scaled → normal (scaled)
        {144, 640, {960, 722}},  // the unscaled width is not the picture's size on this screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(pluvora::app::toggledIllustrationSize(c.clientWidth, picture, c.dpi), c.expected)
            << c.dpi << " dpi, width " << c.clientWidth;
    // Twice from the normal size returns to it.
    const PixelSize once = pluvora::app::toggledIllustrationSize(300, picture, 96);
    EXPECT_EQ(pluvora::app::toggledIllustrationSize(once.width, picture, 96), (PixelSize{300, 350}));
}

TEST(IllustrationSize, ANarrowPictureAsWideAsTheNormalWindowGoesBackToNormal) {
    // A picture exactly 300 wide: the normal window already has its width, so a double
    // click returns to (stays at) the normal size.
    EXPECT_EQ(pluvora::app::toggledIllustrationSize(300, {300, 900}, 96), (PixelSize{300, 350}));
}

TEST(IllustrationPlace, SitsAtTheMainWindowsRightEdge) {
    EXPECT_EQ(pluvora::app::illustrationPosition(100, 50, 467), (pluvora::app::PixelPoint{567, 50}));
    EXPECT_EQ(pluvora::app::illustrationPosition(-20, -5, 467), (pluvora::app::PixelPoint{447, -5}));
}
