// Commands for the publisher of updates:
//   update-keygen KEYFILE        a new signing key into KEYFILE (made with mode 0600, never
//                                over an existing file or through a symbolic link); prints
//                                the public key to build the program with
//   sign-update KEYFILE DIR --version V
//                                writes DIR/update.manifest for the files listed in
//                                DIR/update.files and its signature DIR/update.manifest.sig
//   verify-update DIR [--key HEX] [--running V]
//                                checks DIR (an unpacked release with its manifest) as the
//                                program checks an update archive before it installs it
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "BuildSettings.h"
#include "app/UpdateInstall.h"
#include "cli/Cli.h"
#include "platform/FileIo.h"
#include "platform/Signature.h"
#include "text/Text.h"

namespace pluvora::cli {
namespace {
namespace fs = std::filesystem;

platform::SigningKey readKeyFile(const std::string& path) {
    // A key file is a regular file: a FIFO or a device is never opened for a read that blocks.
    std::error_code ec;
    if (fs::status(path, ec).type() != fs::file_type::regular)
        throw CommandError("无法读取签名密钥 " + path + "：不是普通文件");
    try {
        return platform::signingKeyFromText(platform::readFileBytes(path));
    } catch (const platform::SignatureError&) {
        throw CommandError("无法读取签名密钥 " + path + "：密钥文件应为 64 个十六进制数字");
    } catch (const std::exception& e) {
        throw CommandError("无法读取签名密钥 " + path + "：" + e.what());
    }
}

void declareKeygen(CLI::App& app) { addOption(app, "KEYFILE", "the key file to make")->required(); }

int runKeygen(const Args& args, bool json) {
    const std::string path = *args.text("KEYFILE");
    // Made exclusively with the owner's rights only from its first byte: never an existing
    // file, never through a link (a dangling one included), never readable by others.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int code = errno;
        if (code == EEXIST) throw CommandError("密钥文件已存在（或是符号链接），不会覆盖：" + path);
        throw CommandError("无法建立密钥文件：" + path + "（" + std::strerror(code) + "）");
    }
    const auto key = platform::newSigningKey();
    const std::string text = platform::signingKeyText(key);
    const bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         ::fsync(fd) == 0;
    const int code = errno;
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        throw CommandError("无法写入密钥文件：" + path + "（" + std::strerror(code) + "）");
    }
    printResult(Json{{"public_key", platform::toHex(key.publicKey)}}, json);
    return 0;
}

void declareSign(CLI::App& app) {
    addOption(app, "KEYFILE", "the publisher's signing key")->required();
    addOption(app, "DIR", "the unpacked release (holds update.files)")->required();
    addOption(app, "--version", "the release's version")->type_name("V")->required();
}

int runSign(const Args& args, bool json) {
    const auto key = readKeyFile(*args.text("KEYFILE"));
    app::UpdateManifest manifest;
    try {
        manifest = app::signReleaseFolder(*args.text("DIR"), *args.text("--version"), key);
    } catch (const std::exception& e) {
        throw CommandError(e.what());
    }
    std::vector<std::string> files;
    for (const auto& f : manifest.files) files.push_back(f.path);
    printResult(Json{{"public_key", platform::toHex(key.publicKey)}, {"version", manifest.versionText}, {"files", files}},
                json);
    return 0;
}

void declareVerify(CLI::App& app) {
    addOption(app, "DIR", "the unpacked release (holds update.manifest)")->required();
    addOption(app, "--key", "the publisher's public key (default: the one built in)")->type_name("HEX");
}

int runVerify(const Args& args, bool json) {
    const std::string keyText = args.text("--key").value_or(build::kUpdatePublicKey);
    const auto key = platform::publicKeyFromHex(keyText);
    if (!key && args.text("--key")) throw UsageError("--key: 64 hexadecimal digits expected");
    if (!key) throw CommandError("本程序没有发布者公钥，无法验证");
    const fs::path dir = *args.text("DIR");
    try {
        auto regular = [&](const fs::path& p) {
            std::error_code ec;
            if (fs::symlink_status(p, ec).type() != fs::file_type::regular)
                throw app::UpdateError("“" + text::Excerpt(p.string()) + "”不是普通文件");
            return platform::readFileBytes(p);
        };
        const std::string manifestBytes = regular(dir / app::kManifestName);
        const std::string signature = regular(dir / app::kManifestSignatureName);
        if (!platform::verifyDetached(manifestBytes, signature, *key)) throw app::UpdateError("升级清单的发布者签名无效");
        const auto manifest = app::parseManifest(manifestBytes);
        for (const auto& f : manifest.files) {
            if (!app::staysInside(dir, f.path)) throw app::UpdateError("“" + text::Excerpt(f.path) + "”不在发布文件夹内");
            const std::string bytes = regular(dir / f.path);
            if (bytes.size() != f.size || app::sha256Hex(bytes) != f.sha256)
                throw app::UpdateError("“" + text::Excerpt(f.path) + "”与清单不符（大小或校验值不同）");
        }
        printResult(Json{{"version", manifest.versionText}, {"verified", manifest.files.size()}}, json);
    } catch (const std::exception& e) {
        throw CommandError(e.what());
    }
    return 0;
}

const CommandRegistration regKeygen{"update-keygen", "a new key for signing updates", declareKeygen, runKeygen};
const CommandRegistration regSign{"sign-update", "writes and signs the manifest of a release", declareSign, runSign};
const CommandRegistration regVerify{"verify-update", "checks a release against its signed manifest", declareVerify,
                                    runVerify};

}  // namespace
}  // namespace pluvora::cli
