#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Encoding.h"
#include "platform/FileIo.h"

using namespace pluvora::platform;

TEST(Encoding, GbkRoundTripAndBomDetection) {
    const std::string text = "北京市\t暴雨强度 q=2001(1+0.811lgP)";
    std::string gbk = utf8ToGbk(text);
    EXPECT_EQ(gbk.substr(0, 2), "\xB1\xB1");  // 北 in GBK
    EXPECT_EQ(gbkToUtf8(gbk), text);

    struct Case { TextEncoding enc; };
    for (auto enc : {TextEncoding::Gbk, TextEncoding::Utf8Bom, TextEncoding::Utf16LeBom, TextEncoding::Utf16BeBom}) {
        auto decoded = decodeText(encodeText(text, enc));
        EXPECT_EQ(decoded.utf8, text);
        EXPECT_EQ(decoded.encoding, enc);
    }
}

TEST(Encoding, InvalidInputIsReported) {
    EXPECT_THROW(gbkToUtf8("\x81"), EncodingError);           // lead byte without trail byte
    EXPECT_THROW(utf8ToGbk("\xF0\x9F\x98\x80"), EncodingError);  // emoji has no GBK form
    EXPECT_THROW(decodeText("\xEF\xBB\xBF\xC3"), EncodingError);  // broken UTF-8 after a BOM
}

TEST(FileIo, AtomicWriteReplacesAndLeavesNoStrayFiles) {
    auto dir = createUniqueTempFolder("pluvora-test");
    auto file = dir / "自定义暴雨强度公式.txt";
    writeFileAtomically(file, "first");
    writeFileAtomically(file, "second");
    EXPECT_EQ(readFileBytes(file), "second");
    int count = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++count;
    EXPECT_EQ(count, 1);
    EXPECT_THROW(writeFileAtomically(dir / "missing-folder" / "x.txt", "x"), FileError);
    EXPECT_THROW(readFileBytes(dir / "nope"), FileError);
    std::filesystem::remove_all(dir);
}

TEST(FileIo, TempFilesAreUniqueAndPrefixed) {
    auto a = createUniqueTempFile();
    auto b = createUniqueTempFile();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.filename().string().rfind("tmp", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(a));
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}
