// Refusals of the zip packages in Chinese, naming the entry and the limit: what a window
// shows of an update archive, a workbook or a share archive that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "platform/ZipPackage.h"

namespace fs = std::filesystem;
using namespace pluvora::platform;

namespace {

std::string refusal(const std::function<void()>& run) {
    try {
        run();
    } catch (const ZipError& e) {
        return e.what();
    }
    return "";
}

TEST(ZipMessages, RefusalsNameTheEntryAndTheLimit) {
    const fs::path folder = createUniqueTempFolder("zip-");
    writeFileAtomically(folder / "abc.txt", "abc");  // three bytes
    packFolder(folder, folder / "p.zip");
    const std::string package = readFileBytes(folder / "p.zip");

    // The limit on all unpacked bytes: exactly at it unpacks, one byte over is refused.
    EXPECT_EQ(refusal([&] { unpackZip(package, folder / "at", 3); }), "");
    EXPECT_EQ(readFileBytes(folder / "at" / "abc.txt"), "abc");
    EXPECT_EQ(refusal([&] { unpackZip(package, folder / "over", 2); }), "压缩包解压后大于 2 字节");
    // One entry read with its own limit, and one that is not there.
    EXPECT_EQ(refusal([&] { readZipEntry(package, "abc.txt", 3); }), "");
    EXPECT_EQ(refusal([&] { readZipEntry(package, "abc.txt", 2); }), "压缩包中的“abc.txt”大于 2 字节");
    EXPECT_EQ(refusal([&] { readZipEntry(package, "无.txt", 9); }), "压缩包中没有“无.txt”");
    // No package at all: Chinese first, the library's reason after it.
    for (const auto& run : std::vector<std::function<void()>>{[&] { unpackZip("no package", folder / "x"); },
                                                              [&] { listZip("no package"); },
                                                              [&] { readZipEntry("no package", "a", 1); }}) {
        const std::string message = refusal(run);
        EXPECT_EQ(message.rfind("无法读取压缩包（", 0), 0u) << message;
        EXPECT_EQ(message.substr(message.size() - 3), "）") << message;
    }
    fs::remove_all(folder);
}

}  // namespace
