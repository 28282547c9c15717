#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "UpdateFixture.h"
#include "app/UpdateInstall.h"
#include "platform/Encoding.h"
#include "platform/Signature.h"

using namespace pluvora;
using namespace pluvora::app;
using namespace updatetest;

namespace {

std::string gbkLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return platform::utf8ToGbk(text);
}

std::string markerProgram() { return platform::readFileBytes(UPDATE_MARKER_PROGRAM); }

// An installed version: its program file, manual and pictures, and the list of them.
struct InstalledVersion {
    Sandbox box;
    std::string installedList = gbkLines({"PluvoraVer2.16", "软件说明书.pdf", "res\\北京.jpg", "res\\重庆.jpg", "更新日志.txt"});
    fs::path running = box.program / "PluvoraVer2.16";
    InstalledVersion() {
        writeFile(running, "old program");
        writeFile(box.program / "软件说明书.pdf", "manual 2.16");
        writeFile(box.program / "res/北京.jpg", "old picture");
        writeFile(box.program / "res/重庆.jpg", "old picture 2");
        writeFile(box.program / "更新日志.txt", "log");
        writeFile(box.program / "自定义暴雨强度公式.txt", "the user's own formulas");
    }
    void putArchive(const std::string& bytes) { writeFile(prepareUpdateFolder(box.program), bytes); }
    UpdateInstallRequest request(const platform::SigningKey& key) const {
        UpdateInstallRequest r;
        r.programFolder = box.program;
        r.runningProgram = running;
        r.installedList = installedList;
        r.publisherKey = key.publicKey;
        return r;
    }
};

// The archive of a new version: a program file, a picture and the manual, all listed.
std::vector<ZipItem> newVersionItems(const platform::SigningKey& key) {
    const std::string program = markerProgram();
    return {{"update.ini", gbkLines({"PluvoraVer2.17", "res\\北京.jpg", "软件说明书.pdf", "update.ini"})},
            {"PluvoraVer2.17", program},
            {"PluvoraVer2.17.sig", platform::signDetached(program, key)},
            {"res/北京.jpg", "new picture"},
            {"软件说明书.pdf", "manual 2.17"}};
}

bool waitForFile(const fs::path& path) {
    for (int i = 0; i < 200 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return fs::exists(path);
}

TEST(UpdatePaths, LinesOfTheListAsRelativePaths) {
    struct Case {
        const char* line;
        const char* path;  // nullptr: refused
    };
    const Case cases[] = {
        {"PluvoraVer2.17.exe", "PluvoraVer2.17.exe"},
        {"res\\北京.jpg", "res/北京.jpg"},
        {"  res/a\\b.jpg \r", "res/a/b.jpg"},
        {"./res/x.jpg", "res/x.jpg"},
        {"a..b.txt", "a..b.txt"},  // dots inside a name are no parent step
        {"..\\evil", nullptr},
        {"res\\..\\..\\evil", nullptr},
        {"res/..", nullptr},
        {"/etc/passwd", nullptr},
        {"\\evil", nullptr},
        {"\\\\host\\share\\evil", nullptr},
        {"C:\\evil.exe", nullptr},
        {"c:evil.exe", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {".", nullptr},
        {"res/", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto p = relativeUpdatePath(c.line);
        if (c.path) {
            ASSERT_TRUE(p.has_value());
            EXPECT_EQ(p->generic_string(), c.path);
        } else {
            EXPECT_FALSE(p.has_value()) << p->generic_string();
        }
    }
}

TEST(UpdatePaths, SymbolicLinksAreFollowedToWhereTheyLead) {
    Sandbox box;
    fs::create_directories(box.root / "outside");
    fs::create_directories(box.program / "real");
    fs::create_directory_symlink(box.root / "outside", box.program / "away");
    fs::create_directory_symlink(box.program / "real", box.program / "alias");
    fs::create_symlink(box.root / "outside/new.txt", box.program / "dangling.txt");
    fs::create_directory_symlink("../../outside", box.program / "real/up");
    struct Case {
        const char* relative;
        bool inside;
    };
    const Case cases[] = {
        {"res/new.jpg", true},        // nothing exists yet
        {"real/x.txt", true},
        {"alias/x.txt", true},        // a link that stays inside
        {"away/x.txt", false},        // a link to a folder outside
        {"away", false},
        {"dangling.txt", false},      // a link to a file not yet made outside
        {"real/up/x.txt", false},     // a relative link one level down
        {"../program/x.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(staysInside(box.program, c.relative), c.inside) << c.relative;
}

TEST(UpdateProgramFile, ByNameOrByContent) {
    struct Case {
        const char* name;
        std::string start;
        bool program;
    };
    const Case cases[] = {
        {"PluvoraVer2.17.exe", "MZ", true}, {"X.EXE", "", true},           {"x.Exe", "text", true},
        {"Pluvora", "\x7f" "ELF\x02", true}, {"run.sh", "#!/bin/sh\n", true}, {"北京.jpg", "\xff\xd8\xff", false},
        {"readme.txt", "ELF", false},       {"exe", "", false},             {"a.exe.txt", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isProgramFile(c.name, c.start), c.program) << c.name;
}

TEST(UpdateSignature, SignedFolderVerifiesOnlyWithItsKeyAndUntouchedFiles) {
    Sandbox box;
    const auto key = platform::newSigningKey();
    const auto other = platform::newSigningKey();
    const fs::path dir = box.root / "release";
    writeFile(dir / "update.ini", gbkLines({"PluvoraVer2.17", "tools\\helper.exe", "res\\北京.jpg"}));
    writeFile(dir / "PluvoraVer2.17", "\x7f" "ELF program bytes");
    writeFile(dir / "tools/helper.exe", "MZ helper");
    writeFile(dir / "res/北京.jpg", "picture");
    EXPECT_EQ(signUpdateFolder(dir, key), (std::vector<std::string>{"PluvoraVer2.17", "tools\\helper.exe"}));
    EXPECT_FALSE(fs::exists(dir / "res/北京.jpg.sig"));  // pictures are no program files
    const auto lines = updateListLines(platform::readFileBytes(dir / "update.ini"));
    EXPECT_EQ(verifyUpdateSignatures(dir, lines, key.publicKey), "");

    const std::string named = "“tools/helper.exe”";
    EXPECT_NE(verifyUpdateSignatures(dir, lines, other.publicKey).find("“PluvoraVer2.17”"), std::string::npos);
    EXPECT_NE(verifyUpdateSignatures(dir, lines, std::nullopt).find("没有发布者公钥"), std::string::npos);
    writeFile(dir / "tools/helper.exe", "MZ helper!");  // tampered after signing
    EXPECT_EQ(verifyUpdateSignatures(dir, lines, key.publicKey), "升级文件" + named + "的发布者签名无效");
    fs::remove(dir / "tools/helper.exe.sig");
    EXPECT_EQ(verifyUpdateSignatures(dir, lines, key.publicKey), "升级文件" + named + "没有发布者签名");
    fs::remove(dir / "tools/helper.exe");
    EXPECT_EQ(verifyUpdateSignatures(dir, lines, key.publicKey), "升级包中缺少程序文件" + named);
}

TEST(UpdateSignature, KeyTextsAndSignatureBytes) {
    const auto key = platform::newSigningKey();
    const auto again = platform::signingKeyFromText("  " + platform::signingKeyText(key));
    EXPECT_EQ(again.publicKey, key.publicKey);
    EXPECT_EQ(platform::publicKeyFromHex(platform::toHex(key.publicKey)), key.publicKey);
    const std::string hex = platform::toHex(key.publicKey);
    for (const std::string& bad : {std::string(), hex.substr(1), hex + "0", "zz" + hex.substr(2)})
        EXPECT_FALSE(platform::publicKeyFromHex(bad).has_value()) << bad;
    EXPECT_THROW(platform::signingKeyFromText("not a key"), platform::SignatureError);
    const std::string sig = platform::signDetached("message", key);
    EXPECT_EQ(sig.size(), platform::kSignatureBytes);
    EXPECT_TRUE(platform::verifyDetached("message", sig, key.publicKey));
    EXPECT_FALSE(platform::verifyDetached("message", sig.substr(0, 63), key.publicKey));
    EXPECT_FALSE(platform::verifyDetached("messagE", sig, key.publicKey));
}

// Every hostile or damaged update: refused with "出错：" and the reason, the update folder
// gone, the program folder and the folder around it exactly as before.
TEST(UpdateInstall, RefusedUpdatesChangeNothingInstalled) {
    const auto key = platform::newSigningKey();
    const auto other = platform::newSigningKey();
    const std::string program = markerProgram();
    const std::string sig = platform::signDetached(program, key);
    const std::string list = gbkLines({"PluvoraVer2.17"});
    std::string valid = makeZip({{"update.ini", list}, {"PluvoraVer2.17", program}, {"PluvoraVer2.17.sig", sig}});
    struct Case {
        const char* what;
        std::vector<ZipItem> items;
        std::string raw;  // instead of items: these bytes as the archive
        const char* reason;
        std::function<void(const fs::path& program)> prepare;
    };
    const std::vector<Case> cases = {
        {"entry ../evil", {{"update.ini", list}, {"../evil", "x"}}, "", "“../evil”不是升级文件夹内的路径", nullptr},
        {"entry a/../../evil", {{"update.ini", list}, {"a/../../evil", "x"}}, "", "不是升级文件夹内的路径", nullptr},
        {"absolute entry", {{"update.ini", list}, {"/tmp/pluvora-evil", "x"}}, "", "“/tmp/pluvora-evil”不是", nullptr},
        {"symbolic link entry", {{"update.ini", list}, {"link", "/etc", true}}, "", "“link”是符号链接", nullptr},
        {"list line ..\\evil", {{"update.ini", gbkLines({"..\\evil"})}, {"x", "x"}}, "", "update.ini 中的“..\\evil”", nullptr},
        {"list line absolute", {{"update.ini", gbkLines({"/tmp/pluvora-evil"})}}, "", "update.ini 中的“/tmp/pluvora-evil”", nullptr},
        {"list line drive", {{"update.ini", gbkLines({"C:\\evil.exe"})}}, "", "update.ini 中的", nullptr},
        {"list line through a link",
         {{"update.ini", gbkLines({"res\\北京.jpg"})}, {"res/北京.jpg", "x"}},
         "",
         "update.ini 中的“res\\北京.jpg”",
         [](const fs::path& p) {
             fs::remove_all(p / "res");
             fs::create_directories(p.parent_path() / "pictures");
             fs::create_directory_symlink(p.parent_path() / "pictures", p / "res");
         }},
        {"no update.ini", {{"PluvoraVer2.17", program}, {"PluvoraVer2.17.sig", sig}}, "", "没有 update.ini", nullptr},
        {"truncated archive", {}, valid.substr(0, valid.size() / 2), "升级包已损坏", nullptr},
        {"not an archive", {}, "<html>404</html>", "升级包已损坏", nullptr},
        {"program unsigned", {{"update.ini", list}, {"PluvoraVer2.17", program}}, "", "“PluvoraVer2.17”没有发布者签名", nullptr},
        {"program signed by another key",
         {{"update.ini", list}, {"PluvoraVer2.17", program}, {"PluvoraVer2.17.sig", platform::signDetached(program, other)}},
         "",
         "“PluvoraVer2.17”的发布者签名无效",
         nullptr},
        {"program tampered after signing",
         {{"update.ini", list}, {"PluvoraVer2.17", program + "\n"}, {"PluvoraVer2.17.sig", sig}},
         "",
         "“PluvoraVer2.17”的发布者签名无效",
         nullptr},
        {"signature of another file",
         {{"update.ini", gbkLines({"PluvoraVer2.17", "b.exe"})},
          {"PluvoraVer2.17", program},
          {"PluvoraVer2.17.sig", sig},
          {"b.exe", "MZ other"},
          {"b.exe.sig", sig}},
         "",
         "“b.exe”的发布者签名无效",
         nullptr},
        {"listed .exe missing", {{"update.ini", gbkLines({"Pluvora.exe"})}}, "", "缺少程序文件“Pluvora.exe”", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstalledVersion v;
        if (c.prepare) c.prepare(v.box.program);
        v.putArchive(c.raw.empty() ? makeZip(c.items) : c.raw);
        const auto before = listing(v.box.root, "program/update");
        bool started = false;
        long long progress = 0;
        auto request = v.request(key);
        request.start = [&](const fs::path&) { started = true; };
        request.advance = [&](long long step) { progress += step; };
        const auto outcome = installDownloadedUpdate(request);
        EXPECT_EQ(outcome.kind, UpdateInstallOutcome::Kind::Failed);
        EXPECT_EQ(outcome.message.rfind("出错：", 0), 0u);
        EXPECT_NE(outcome.message.find(c.reason), std::string::npos) << outcome.message;
        EXPECT_FALSE(fs::exists(v.box.program / "update"));
        EXPECT_EQ(listing(v.box.root, "program/update"), before);
        EXPECT_FALSE(fs::exists("/tmp/pluvora-evil"));
        EXPECT_FALSE(started);
        EXPECT_LE(progress, kUpdateUnpackStep);  // nothing installed was touched
    }
}

TEST(UpdateInstall, SizeAndCountLimitsHoldAtTheirBoundary) {
    const std::string list = gbkLines({"a.txt"});
    UpdateLimits limits;
    limits.maxEntries = 3;
    limits.maxUnpackedBytes = list.size() + 1000;
    Sandbox box;
    auto check = [&](const std::vector<ZipItem>& items) { return checkUpdateArchive(makeZip(items), box.program, limits); };
    EXPECT_NO_THROW(check({{"update.ini", list}, {"a.txt", std::string(600, 'a')}, {"b.txt", std::string(400, 'b')}}));
    EXPECT_THROW(check({{"update.ini", list}, {"a.txt", std::string(600, 'a')}, {"b.txt", std::string(401, 'b')}}),
                 UpdateError);
    EXPECT_THROW(check({{"update.ini", list}, {"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}}), UpdateError);
    // A highly compressible entry far beyond the limit is refused before it is unpacked.
    limits = UpdateLimits{};
    limits.maxUnpackedBytes = 1 << 20;
    const std::string bomb = makeZip({{"update.ini", list}, {"a.txt", std::string(8 << 20, '\0')}});
    EXPECT_LT(bomb.size(), 64u << 10);
    try {
        checkUpdateArchive(bomb, box.program, limits);
        ADD_FAILURE() << "bomb accepted";
    } catch (const UpdateError& e) {
        EXPECT_NE(std::string(e.what()).find("解压后大于 1048576 字节"), std::string::npos) << e.what();
    }
    limits.maxArchiveBytes = bomb.size() - 1;
    EXPECT_THROW(checkUpdateArchive(bomb, box.program, limits), UpdateError);
    EXPECT_FALSE(fs::exists(box.program / "update"));
}

TEST(UpdateInstall, ValidUpdateReplacesTheVersionStartsTheNewProgramAndRemovesTheOld) {
    const auto key = platform::newSigningKey();
    InstalledVersion v;
    v.putArchive(makeZip(newVersionItems(key)));
    long long progress = 0;
    std::vector<fs::path> started;
    auto request = v.request(key);
    request.advance = [&](long long step) { progress += step; };
    request.start = [&](const fs::path& p) {
        started.push_back(p);
        EXPECT_TRUE(startDetachedProgram(p));
    };
    const auto outcome = installDownloadedUpdate(request);
    ASSERT_EQ(outcome.kind, UpdateInstallOutcome::Kind::Done) << outcome.message;
    const fs::path& p = v.box.program;
    EXPECT_EQ(progress, 1000000);
    EXPECT_EQ(started, (std::vector<fs::path>{p / "PluvoraVer2.17"}));
    EXPECT_EQ(platform::readFileBytes(p / "PluvoraVer2.17"), markerProgram());
    EXPECT_NE(fs::status(p / "PluvoraVer2.17").permissions() & fs::perms::owner_exec, fs::perms::none);
    ASSERT_TRUE(waitForFile(p / "started-marker.txt"));
    EXPECT_EQ(platform::readFileBytes(p / "started-marker.txt"), "started\n");
    // The installed files of the old version are gone unless the update brought them anew.
    EXPECT_FALSE(fs::exists(v.running));
    EXPECT_FALSE(fs::exists(p / "res/重庆.jpg"));
    EXPECT_FALSE(fs::exists(p / "更新日志.txt"));
    EXPECT_EQ(platform::readFileBytes(p / "res/北京.jpg"), "new picture");
    EXPECT_EQ(platform::readFileBytes(p / "软件说明书.pdf"), "manual 2.17");
    EXPECT_EQ(platform::readFileBytes(p / "自定义暴雨强度公式.txt"), "the user's own formulas");
    // The list installs itself as the next version's record; the emptied update folder goes.
    EXPECT_TRUE(fs::exists(p / "update.ini"));
    EXPECT_FALSE(fs::exists(p / "update"));
    EXPECT_FALSE(fs::exists(p / "PluvoraVer2.17.sig"));
}

TEST(UpdateInstall, ANewProgramUnderTheOldNameStaysAndAnAbortStopsBeforeTheNextStep) {
    const auto key = platform::newSigningKey();
    {
        InstalledVersion v;
        const std::string program = "#!/bin/sh\nexit 0\n";
        v.putArchive(makeZip({{"update.ini", gbkLines({"PluvoraVer2.16"})},
                              {"PluvoraVer2.16", program},
                              {"PluvoraVer2.16.sig", platform::signDetached(program, key)}}));
        auto request = v.request(key);
        request.start = [](const fs::path&) {};
        ASSERT_EQ(installDownloadedUpdate(request).kind, UpdateInstallOutcome::Kind::Done);
        EXPECT_EQ(platform::readFileBytes(v.running), program);
    }
    // Aborted after the unpacking: nothing installed is touched.
    for (int abortAt : {0, 1}) {
        InstalledVersion v;
        v.putArchive(makeZip(newVersionItems(key)));
        const auto before = listing(v.box.program, "update");
        int asked = 0;
        auto request = v.request(key);
        request.aborted = [&] { return asked++ >= abortAt; };
        request.start = [](const fs::path&) { ADD_FAILURE() << "started"; };
        EXPECT_EQ(installDownloadedUpdate(request).kind, UpdateInstallOutcome::Kind::Aborted);
        EXPECT_EQ(listing(v.box.program, "update"), before);
    }
}

TEST(UpdateInstall, UpdateFolderThatLeadsOutsideIsRefused) {
    Sandbox box;
    fs::create_directories(box.root / "elsewhere");
    fs::create_directory_symlink(box.root / "elsewhere", box.program / "update");
    EXPECT_THROW(prepareUpdateFolder(box.program), UpdateError);
    EXPECT_TRUE(fs::is_symlink(box.program / "update"));
}

}  // namespace
