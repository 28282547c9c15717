#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/TempFiles.h"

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
    EXPECT_EQ(a.filename().string().rfind(std::string(kTempMark) + "tmp", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(a));
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}

TEST(Encoding, ACharacterGbkLacksIsNamedAndInvalidTextIsTold) {
    const struct {
        std::string utf8;
        std::string message;
        std::string character;
    } cases[] = {
        {"面积m²", "字符\"²\"（U+00B2）不能用GBK编码保存", "²"},
        {"a\xF0\x9F\x98\x80", "字符\"\xF0\x9F\x98\x80\"（U+1F600）不能用GBK编码保存", "\xF0\x9F\x98\x80"},
        {"ab\xC3", "文字不是有效的UTF-8编码（第3个字节）", ""},       // cut short at the end
        {"ab\xFF" "cd", "文字不是有效的UTF-8编码（第3个字节）", ""},   // a byte no UTF-8 text holds
    };
    for (const auto& c : cases) {
        try {
            utf8ToGbk(c.utf8);
            ADD_FAILURE() << c.utf8 << ": encoded";
        } catch (const EncodingError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.character(), c.character);
        }
    }
    try {
        gbkToUtf8("\xB1\xB1\x81");
        ADD_FAILURE() << "a GBK lead byte without its trail byte was read";
    } catch (const EncodingError& e) {
        EXPECT_EQ(std::string(e.what()), "文字不是有效的GBK编码（第3个字节）");
    }
}

namespace {

std::string withReason(const std::string& problem, const std::filesystem::path& path, int code) {
    return problem + "：" + path.string() + "（" + std::strerror(code) + "）";
}

// A folder this process cannot write into: a folder without write permission, or, for the
// administrator whom permissions do not stop, the kernel's /sys, where no file is created.
std::filesystem::path unwritableFolder(const std::filesystem::path& dir) {
    if (::geteuid() != 0) {
        auto ro = dir / "read-only";
        std::filesystem::create_directory(ro);
        std::filesystem::permissions(ro, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        return ro;
    }
    return "/sys";
}

std::size_t entries(const std::filesystem::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

TEST(FileIo, FailuresSayWhatIsWrongInChineseWithThePathAndTheSystemsReason) {
    namespace fs = std::filesystem;
    const fs::path dir = createUniqueTempFolder("pluvora-test");
    fs::create_directory(dir / "folder.txt");
    const fs::path ro = unwritableFolder(dir);
    {
        const struct {
            const char* what;
            fs::path path;
            fs::path named;  // the file or folder the message names
            std::string message;
        } cases[] = {
            {"missing folder", dir / "missing" / "x.txt", dir / "missing",
             withReason("文件夹不存在", dir / "missing", ENOENT)},
            {"folder not writable", ro / "x.txt", ro, withReason("文件夹不可写入", ro, EACCES)},
            {"a folder of the name", dir / "folder.txt", dir / "folder.txt",
             withReason("这是文件夹，不是文件", dir / "folder.txt", EISDIR)},
        };
        for (const auto& c : cases) {
            try {
                writeFileAtomically(c.path, "x");
                ADD_FAILURE() << c.what << ": written";
            } catch (const FileError& e) {
                EXPECT_EQ(std::string(e.what()), c.message) << c.what;
                EXPECT_EQ(e.path(), c.named) << c.what;
            }
        }
    }
    {
        const struct {
            const char* what;
            fs::path path;
            std::string message;
        } cases[] = {
            {"missing file", dir / "nope.txt", withReason("文件不存在", dir / "nope.txt", ENOENT)},
            {"a folder", dir / "folder.txt", withReason("这是文件夹，不是文件", dir / "folder.txt", EISDIR)},
        };
        for (const auto& c : cases) {
            try {
                readFileBytes(c.path);
                ADD_FAILURE() << c.what << ": read";
            } catch (const FileError& e) {
                EXPECT_EQ(std::string(e.what()), c.message) << c.what;
            }
        }
    }
    EXPECT_EQ(entries(dir), ro.parent_path() == dir ? 2u : 1u);  // nothing left behind
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
}

TEST(FileIo, WritingThroughASymbolicLinkReplacesTheLinkedFileAndKeepsTheLink) {
    namespace fs = std::filesystem;
    const fs::path dir = createUniqueTempFolder("pluvora-test");
    fs::create_directory(dir / "links");
    fs::create_directory(dir / "data");
    const fs::path links = dir / "links", data = dir / "data";
    const struct {
        const char* what;
        fs::path link;
        fs::path linkText;   // what the link holds
        fs::path target;     // the file it finally names
        bool chained;        // the link names another link that names the target
    } cases[] = {
        {"absolute link", links / "abs.txt", data / "a.txt", data / "a.txt", false},
        {"relative link", links / "rel.txt", "../data/r.txt", data / "r.txt", false},
        {"link to a link", links / "chain.txt", links / "abs2.txt", data / "c.txt", true},
        {"link to a file not yet there", links / "new.txt", data / "new.txt", data / "new.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.what != std::string("link to a file not yet there")) writeFileAtomically(c.target, "old");
        if (c.chained) fs::create_symlink(c.target, c.linkText);
        fs::create_symlink(c.linkText, c.link);
        const std::size_t before = entries(data);
        writeFileAtomically(c.link, "new " + c.link.filename().string());
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(fs::read_symlink(c.link), c.linkText);
        EXPECT_EQ(readFileBytes(c.target), "new " + c.link.filename().string());
        EXPECT_EQ(entries(data), before + (c.what == std::string("link to a file not yet there") ? 1 : 0));
    }
    EXPECT_EQ(entries(links), 5u);  // the five links, no temporary file
    fs::remove_all(dir);
}
