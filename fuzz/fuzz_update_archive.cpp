// An update archive on any bytes, through the whole installation into a program folder of
// a fixed old version. The publisher's key of this target is the one of the seed of 32 zero
// bytes, so that the seeds in corpus/update_archive (signed with it) reach past the
// signature and mutations exercise the manifest checks, the staging and the swap.
// What must hold whatever the bytes: nothing is written outside the program folder, the
// user's files stay, and a refused or failed update leaves the old program in place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FuzzInput.h"
#include "app/UpdateInstall.h"
#include "platform/FileIo.h"

namespace app = pluvora::app;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto key = pluvora::platform::signingKeyFromText(std::string(64, '0'));
    const fs::path root = fuzz::scratchFolder() / "update";
    const fs::path program = root / "program";
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(program);
    std::ofstream(program / "Pluvora", std::ios::binary) << "old program";
    std::ofstream(program / "自定义暴雨强度公式.txt", std::ios::binary) << "user";
    std::ofstream(root / "outside", std::ios::binary) << "outside";

    const fs::path archive = app::prepareUpdateFolder(program);
    std::ofstream(archive, std::ios::binary) << fuzz::bytes(data, size);

    app::UpdateInstallRequest request;
    request.programFolder = program;
    request.runningProgram = program / "Pluvora";
    request.installedList = "Pluvora\r\n";
    request.expect.publisherKey = key.publicKey;
    request.expect.announcedVersion = "2.17";
    request.expect.runningVersion = "2.16";
    request.expect.limits.maxUnpackedBytes = 16u << 20;
    request.start = [](const fs::path&) {};
    const auto outcome = app::installDownloadedUpdate(request);

    if (readAll(program / "自定义暴雨强度公式.txt") != "user") std::abort();
    if (readAll(root / "outside") != "outside") std::abort();
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename() != "program" && entry.path().filename() != "outside") std::abort();
    if (outcome.kind != app::UpdateInstallOutcome::Kind::Done) {
        if (readAll(program / "Pluvora") != "old program") std::abort();
        if (outcome.message.rfind("出错：", 0) != 0 && outcome.kind == app::UpdateInstallOutcome::Kind::Failed)
            std::abort();
    }
    return 0;
}
