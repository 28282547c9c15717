// Commands for the publisher of updates:
//   update-keygen KEYFILE      a new signing key into KEYFILE (never over an existing file);
//                              prints the public key to build the program with
//   sign-update KEYFILE DIR    signs every program file listed in DIR/update.ini
//                              ("<file>.sig" beside it)
//   verify-update DIR [--key HEX]  checks those signatures as the program does before it
//                              installs an update (default key: the one this tool was built with)
#include <filesystem>
#include <fstream>

#include "BuildSettings.h"
#include "app/UpdateInstall.h"
#include "cli/Cli.h"
#include "platform/FileIo.h"
#include "platform/Signature.h"

namespace pluvora::cli {
namespace {
namespace fs = std::filesystem;

platform::SigningKey readKeyFile(const std::string& path) {
    try {
        return platform::signingKeyFromText(platform::readFileBytes(path));
    } catch (const std::exception& e) {
        throw CommandError("无法读取签名密钥 " + path + "：" + e.what());
    }
}

std::vector<std::string> listLines(const fs::path& dir) {
    try {
        return app::updateListLines(platform::readFileBytes(dir / app::kUpdateListName));
    } catch (const std::exception& e) {
        throw CommandError(e.what());
    }
}

void declareKeygen(CLI::App& app) { addOption(app, "KEYFILE", "the key file to make")->required(); }

int runKeygen(const Args& args, bool json) {
    const std::string path = *args.text("KEYFILE");
    if (fs::exists(path)) throw CommandError("密钥文件已存在：" + path);
    const auto key = platform::newSigningKey();
    {
        std::ofstream out(path, std::ios::binary);
        out << platform::signingKeyText(key);
        if (!out) throw CommandError("无法写入密钥文件：" + path);
    }
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    printResult(Json{{"public_key", platform::toHex(key.publicKey)}}, json);
    return 0;
}

void declareSign(CLI::App& app) {
    addOption(app, "KEYFILE", "the publisher's signing key")->required();
    addOption(app, "DIR", "the unpacked update (holds update.ini)")->required();
}

int runSign(const Args& args, bool json) {
    const auto key = readKeyFile(*args.text("KEYFILE"));
    std::vector<std::string> signedLines;
    try {
        signedLines = app::signUpdateFolder(*args.text("DIR"), key);
    } catch (const std::exception& e) {
        throw CommandError(e.what());
    }
    printResult(Json{{"public_key", platform::toHex(key.publicKey)}, {"signed", signedLines}}, json);
    return 0;
}

void declareVerify(CLI::App& app) {
    addOption(app, "DIR", "the unpacked update (holds update.ini)")->required();
    addOption(app, "--key", "the publisher's public key (default: the one built in)")->type_name("HEX");
}

int runVerify(const Args& args, bool json) {
    const std::string keyText = args.text("--key").value_or(build::kUpdatePublicKey);
    const auto key = platform::publicKeyFromHex(keyText);
    if (!key && args.text("--key")) throw UsageError("--key: 64 hexadecimal digits expected");
    const fs::path dir = *args.text("DIR");
    const auto lines = listLines(dir);
    if (std::string problem = app::verifyUpdateSignatures(dir, lines, key); !problem.empty()) throw CommandError(problem);
    printResult(Json{{"verified", lines.size()}}, json);
    return 0;
}

const CommandRegistration regKeygen{"update-keygen", "a new key for signing updates", declareKeygen, runKeygen};
const CommandRegistration regSign{"sign-update", "signs the program files of an update", declareSign, runSign};
const CommandRegistration regVerify{"verify-update", "checks the signatures of an update", declareVerify, runVerify};

}  // namespace
}  // namespace pluvora::cli
