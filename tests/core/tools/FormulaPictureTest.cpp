#include <gtest/gtest.h>

#include <string>

#include "tools/FormulaPicture.h"

using namespace pluvora::tools;

TEST(FormulaPictureTest, DefaultNameByTag) {
    EXPECT_EQ(formulaPictureName("北京", "北京", "公式一", 1), "暴雨强度公式(北京-北京-公式一).bmp");
    EXPECT_EQ(formulaPictureName("湖北", "武汉", "公式二", 2), "暴雨强度公式(湖北-武汉-公式二).jpg");
    EXPECT_EQ(formulaPictureName("湖北", "武汉", "公式二", 3), "暴雨强度公式(湖北-武汉-公式二).png");
    EXPECT_EQ(formulaPictureName("", "", "", 1), "暴雨强度公式(--).bmp");
}

TEST(FormulaPictureTest, FileTypesInDialogOrder) {
    EXPECT_STREQ(kPictureFileTypes[0].name, "位图文件");
    EXPECT_EQ(extensionOfMask(kPictureFileTypes[0].mask), ".bmp");
    EXPECT_STREQ(kPictureFileTypes[1].name, "JPG文件");
    EXPECT_EQ(extensionOfMask(kPictureFileTypes[1].mask), ".jpg");
    EXPECT_STREQ(kPictureFileTypes[2].name, "PNG文件");
    EXPECT_EQ(extensionOfMask(kPictureFileTypes[2].mask), ".png");
}

TEST(FormulaPictureTest, ChosenTypeReplacesTheTypedExtension) {
    struct Case {
        const char* typed;
        const char* ext;
        const char* saved;
    };
    const Case cases[] = {
        {"/tmp/f.bmp", ".jpg", "/tmp/f.jpg"},
        {"/tmp/f", ".png", "/tmp/f.png"},
        {"/tmp/f.tar.bmp", ".jpg", "/tmp/f.tar.jpg"},
        {"/tmp/a.b/f", ".bmp", "/tmp/a.b/f.bmp"},
        {"/tmp/公式(广东-广州-公式一).PNG", ".png", "/tmp/公式(广东-广州-公式一).png"},
        {"f.", ".jpg", "f.jpg"},
    };
    for (const Case& c : cases) EXPECT_EQ(changeFileExtension(c.typed, c.ext), c.saved) << c.typed;
}

TEST(FormulaPictureTest, FormatByExtensionIgnoringCase) {
    struct Case {
        const char* name;
        PictureFormat format;
    };
    const Case cases[] = {
        {"a.bmp", PictureFormat::Bmp},       {"a.BMP", PictureFormat::Bmp},     {"/x/a.Jpg", PictureFormat::Jpg},
        {"a.png", PictureFormat::Png},       {"a.jpeg", PictureFormat::Unknown}, {"a.gif", PictureFormat::Unknown},
        {"a", PictureFormat::Unknown},       {"/x.png/a", PictureFormat::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(pictureFormatOf(c.name), c.format) << c.name;
}

TEST(FormulaPictureTest, SidePiecesGetOneSpace) {
    EXPECT_EQ(leftPiece("i = "), "i =  ");
    EXPECT_EQ(rightPiece("L/s.ha"), " L/s.ha");
}

TEST(FormulaPictureTest, LayoutPlacesEveryPiece) {
    // left 40×35, numerator 200×35, base 80×36, exponent 50×28, right 90×35.
    const FormulaPieceSizes wideTop{{40, 35}, {200, 35}, {80, 36}, {50, 28}, {90, 35}};
    const FormulaPictureLayout a = layoutFormulaPicture(wideTop);
    EXPECT_EQ(a.fracW, 200);
    EXPECT_EQ(a.width, 40 + 200 + 90 + 8);
    EXPECT_EQ(a.height, 35 + 36 + 8);  // H = 79, H / 2 = 39
    EXPECT_EQ(a.left, (PiecePoint{4, (79 - 35) / 2}));
    EXPECT_EQ(a.top, (PiecePoint{40 + 0 + 4, (39 - 35) / 2}));
    const int x0 = 40 + (200 - 130) / 2 + 4;  // the denominator centred under the numerator
    const int y0 = (39 + 36) / 2 + 2;
    EXPECT_EQ(a.bottom1, (PiecePoint{x0, y0}));
    EXPECT_EQ(a.bottom2, (PiecePoint{x0 + 80, y0}));
    EXPECT_EQ(a.right, (PiecePoint{40 + 200 + 4, (79 - 35) / 2}));
    EXPECT_EQ(a.barX1, 44);
    EXPECT_EQ(a.barX2, 244);
    EXPECT_EQ(a.barRow, 39);

    // A numerator shorter than base and exponent is centred over them.
    const FormulaPieceSizes narrowTop{{40, 35}, {101, 35}, {80, 35}, {50, 28}, {90, 35}};
    const FormulaPictureLayout b = layoutFormulaPicture(narrowTop);
    EXPECT_EQ(b.fracW, 130);
    EXPECT_EQ(b.width, 40 + 130 + 90 + 8);
    EXPECT_EQ(b.top.x, 40 + (130 - 101) / 2 + 4);  // 14 after the integer division
    EXPECT_EQ(b.bottom1.x, 44);
    EXPECT_EQ(b.bottom2.x, 124);
    EXPECT_EQ(b.barX2 - b.barX1, 130);

    // Equal widths: both start at the fraction's left edge.
    const FormulaPieceSizes equal{{40, 35}, {130, 35}, {80, 35}, {50, 28}, {90, 35}};
    const FormulaPictureLayout c = layoutFormulaPicture(equal);
    EXPECT_EQ(c.fracW, 130);
    EXPECT_EQ(c.top.x, 44);
    EXPECT_EQ(c.bottom1.x, 44);
}
