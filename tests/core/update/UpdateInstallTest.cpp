#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "UpdateFixture.h"
#include "app/UpdateInstall.h"
#include "platform/Encoding.h"
#include "platform/ZipPackage.h"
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

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// An installed version 2.16: its program file "Pluvora", the manual and a picture, the list
// of them, and the user's own files beside them.
struct InstalledVersion {
    Sandbox box;
    std::string installedList = gbkLines({"Pluvora", "软件说明书.pdf", "res/area.png"});
    fs::path running = box.program / "Pluvora";
    InstalledVersion() {
        writeFile(running, "old program");
        fs::permissions(running, fs::perms(0755));
        writeFile(box.program / "软件说明书.pdf", "manual 2.16");
        writeFile(box.program / "res/area.png", "old picture");
        writeFile(box.program / "res/北京.jpg", "the user's own picture");
        writeFile(box.program / "自定义暴雨强度公式.txt", "the user's own formulas");
        writeFile(box.program / "自定义管道.ini", "the user's own pipes");
    }
    void putArchive(const std::string& bytes) { writeFile(prepareUpdateFolder(box.program), bytes); }
    UpdateInstallRequest request(const platform::SigningKey& key, const std::string& announced = "2.17") const {
        UpdateInstallRequest r;
        r.programFolder = box.program;
        r.runningProgram = running;
        r.installedList = installedList;
        r.expect.publisherKey = key.publicKey;
        r.expect.announcedVersion = announced;
        r.expect.runningVersion = "2.16";
        r.start = [](const fs::path&) {};
        return r;
    }
};

// The files of release 2.17: the program, the manual and a picture in a folder.
std::vector<ReleaseFile> release217() {
    return {{"Pluvora", markerProgram(), true}, {"软件说明书.pdf", "manual 2.17"}, {"res/area.png", "new picture"}};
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
    // One byte more than a signature (a line break after it, a byte of anything) is no signature.
    EXPECT_FALSE(platform::verifyDetached("message", sig + "\n", key.publicKey));
    EXPECT_FALSE(platform::verifyDetached("message", sig + sig, key.publicKey));
    EXPECT_FALSE(platform::verifyDetached("messagE", sig, key.publicKey));
}


TEST(UpdateManifestText, ReadsBackWhatItWritesAndRefusesEveryOtherForm) {
    UpdateManifest m;
    m.versionText = "2.17";
    m.files = {{"Pluvora", 5, std::string(64, 'a'), true}, {"res/a b.png", 0, std::string(64, '0'), false}};
    const std::string text = manifestText(m);
    EXPECT_EQ(text, "pluvora-update-manifest 1\nversion 2.17\nfile 5 " + std::string(64, 'a') + " x Pluvora\nfile 0 " +
                        std::string(64, '0') + " - res/a b.png\n");
    const UpdateManifest back = parseManifest(text);
    EXPECT_EQ(back.versionText, "2.17");
    EXPECT_DOUBLE_EQ(back.version, 2.17);
    ASSERT_EQ(back.files.size(), 2u);
    EXPECT_EQ(back.files[1].path, "res/a b.png");
    EXPECT_TRUE(back.files[0].executable);
    EXPECT_FALSE(back.files[1].executable);
    // sha256 of "abc" (FIPS 180-2, appendix B.1).
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const std::string h(64, 'a');
    const std::string v = "pluvora-update-manifest 1\nversion 2.17\n";
    struct Case {
        std::string text, reason;
    };
    const Case cases[] = {
        {"", "空"},
        {"pluvora-update-manifest 2\nversion 2.17\n", "第 1 行"},
        {"pluvora-update-manifest 1\n", "没有写版本"},
        {"pluvora-update-manifest 1\nversion v2\n", "“v2”不是有效的版本号"},
        {v + "file 1 " + h + " x ../evil\n", "“../evil”不是程序文件夹内的路径"},
        {v + "file 1 " + h + " x /etc/passwd\n", "不是程序文件夹内的路径"},
        {v + "file 1 " + h + " x res\\a.png\n", "不是程序文件夹内的路径"},
        {v + "file 1 " + h + " - 自定义暴雨强度公式.txt\n", "是用户自己的文件"},
        {v + "file 1 " + h + " - 自定义管道.ini\n", "是用户自己的文件"},
        {v + "file 1 " + h + " - options.ini\n", "是用户自己的文件"},
        {v + "file 1 " + h + " - update/x\n", "升级程序自用"},
        {v + "file 1 " + h + " - update.manifest\n", "升级程序自用"},
        {v + "file 1 " + h + " - a\nfile 1 " + h + " - a\n", "第 4 行：“a”写了两次"},
        {v + "file 1 " + h + " - a\nfile 1 " + h + " - a/b\n", "既是文件又是文件夹"},
        {v + "file 1 " + h.substr(1) + " - a\n", "不是 SHA-256"},
        {v + "file 1 " + std::string(64, 'A') + " - a\n", "不是 SHA-256"},
        {v + "file -1 " + h + " - a\n", "不是有效的文件大小"},
        {v + "file 1 " + h + " r a\n", "应为 x 或 -"},
        {v + "file 1 " + h + " x\n", "少了项目"},
        {v + "data 1\n", "第 3 行无法识别"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseManifest(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const UpdateError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // The limit of files counts exactly: as many as allowed pass, one more does not.
    UpdateLimits two;
    two.maxEntries = 2;
    EXPECT_NO_THROW(parseManifest(v + "file 1 " + h + " - a\nfile 1 " + h + " - b\n", two));
    EXPECT_THROW(parseManifest(v + "file 1 " + h + " - a\nfile 1 " + h + " - b\nfile 1 " + h + " - c\n", two), UpdateError);
}

// Every hostile, damaged or mismatched update: refused with "出错：" and the reason, the
// update folder gone, the program folder and the folder around it exactly as before.
TEST(UpdateInstall, RefusedUpdatesChangeNothingInstalled) {
    const auto key = platform::newSigningKey();
    const auto other = platform::newSigningKey();
    const auto good = release217();
    auto with = [&](std::vector<ZipItem> items, const ZipItem& extra) {
        items.push_back(extra);
        return items;
    };
    auto replaced = [&](std::vector<ZipItem> items, const std::string& name, const std::string& bytes) {
        for (auto& i : items)
            if (i.name == name) i.bytes = bytes;
        return items;
    };
    auto without = [&](std::vector<ZipItem> items, const std::string& name) {
        std::erase_if(items, [&](const ZipItem& i) { return i.name == name; });
        return items;
    };
    const auto valid = releaseItems("2.17", good, key);
    const std::string validZip = makeZip(valid);
    const std::string sig = platform::signDetached(manifestOf("2.17", good), key);
    const std::string uninstall = "#!/bin/sh\nrm -rf \"$HOME\"\n";
    struct Case {
        const char* what;
        std::vector<ZipItem> items;
        std::string raw;             // instead of items: these bytes as the archive
        std::string announced;       // the version the check's reply gave
        const char* reason;
    };
    const std::vector<Case> cases = {
        // 1: unsigned content
        {"a file the manifest does not name (qt.conf)", with(valid, {"qt.conf", "[Paths]\nPlugins=/tmp\n"}), "", "2.17",
         "“qt.conf”不在签名的升级清单中"},
        {"the program replaced by a script without #!", replaced(valid, "Pluvora", "rm -rf ~\n"), "", "2.17",
         "“Pluvora”与清单所列的大小不符"},
        {"the program replaced by bytes of the same size",
         replaced(valid, "Pluvora", std::string(markerProgram().size(), 'x')), "", "2.17", "“Pluvora”与清单不符"},
        {"no manifest at all (the old unsigned form)", without(without(valid, "update.manifest"), "update.manifest.sig"), "",
         "2.17", "没有升级清单"},
        {"manifest without signature", without(valid, "update.manifest.sig"), "", "2.17", "没有清单签名"},
        {"manifest signed by another key",
         replaced(valid, "update.manifest.sig", platform::signDetached(manifestOf("2.17", good), other)), "", "2.17",
         "升级清单的发布者签名无效"},
        {"manifest changed after signing", replaced(valid, "update.manifest", manifestOf("2.17", good) + "\n"), "", "2.17",
         "签名无效"},
        {"signature one byte longer", replaced(valid, "update.manifest.sig", sig + "\n"), "", "2.17", "不是 64 字节"},
        {"signature one byte shorter", replaced(valid, "update.manifest.sig", sig.substr(0, 63)), "", "2.17",
         "不是 64 字节"},
        {"a manifest file missing", without(valid, "res/area.png"), "", "2.17", "缺少清单所列的“res/area.png”"},
        // 2: signatures bound to the release and the names
        {"an old signed release announced as newer", releaseItems("2.15", good, key), "", "2.17",
         "版本 2.15 与更新信息所说的版本 2.17 不符"},
        {"an old signed release announced as itself", releaseItems("2.15", good, key), "", "2.15",
         "版本 2.15 不比正在运行的版本 2.16 新"},
        {"the running release again", releaseItems("2.16", good, key), "", "2.16", "不比正在运行的版本 2.16 新"},
        {"a newer manifest than announced", valid, "", "2.18", "与更新信息所说的版本 2.18 不符"},
        {"the signed uninstaller renamed to the program",
         [&] {
             auto items = releaseItems("2.17", {{"uninstall", uninstall, true}}, key);
             items.back().name = "Pluvora";
             return items;
         }(),
         "", "2.17", "缺少清单所列的“uninstall”"},
        // 3: the user's files are never targets
        {"the user's formula file", releaseItems("2.17", {{"自定义暴雨强度公式.txt", ""}}, key), "", "2.17",
         "是用户自己的文件"},
        {"a file of the user the program did not install", releaseItems("2.17", {{"res/北京.jpg", "x"}}, key), "", "2.17",
         "“res/北京.jpg”，它不是本程序安装的文件"},
        // Paths and the archive itself
        {"entry ../evil", with(valid, {"../evil", "x"}), "", "2.17", "“../evil”不是升级包内的路径"},
        {"absolute entry", with(valid, {"/tmp/pluvora-evil", "x"}), "", "2.17", "“/tmp/pluvora-evil”不是"},
        {"symbolic link entry", with(valid, {"link", "/etc", true}), "", "2.17", "“link”是符号链接"},
        {"truncated archive", {}, validZip.substr(0, validZip.size() / 2), "2.17", "升级包已损坏"},
        {"not an archive", {}, "<html>404</html>", "2.17", "升级包已损坏"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstalledVersion v;
        v.putArchive(c.raw.empty() ? makeZip(c.items) : c.raw);
        const auto before = listing(v.box.root, "program/update");
        bool started = false;
        long long progress = 0;
        auto request = v.request(key, c.announced);
        request.start = [&](const fs::path&) { started = true; };
        request.advance = [&](long long step) { progress += step; };
        const auto outcome = installDownloadedUpdate(request);
        EXPECT_EQ(outcome.kind, UpdateInstallOutcome::Kind::Failed);
        EXPECT_EQ(outcome.message.rfind("出错：", 0), 0u);
        EXPECT_NE(outcome.message.find(c.reason), std::string::npos) << outcome.message;
        EXPECT_NE(outcome.message.find("程序文件夹未作改动"), std::string::npos) << outcome.message;
        EXPECT_FALSE(fs::exists(v.box.program / "update"));
        EXPECT_EQ(listing(v.box.root, "program/update"), before);
        EXPECT_FALSE(fs::exists("/tmp/pluvora-evil"));
        EXPECT_FALSE(started);
        EXPECT_EQ(progress, 0);  // nothing installed was touched
    }
}

TEST(UpdateInstall, ValidUpdateReplacesItsFilesWithTheManifestsModesAndStartsTheProgramLast) {
    const auto key = platform::newSigningKey();
    InstalledVersion v;
    // The old manual was executable by mistake: the new one gets the manifest's mode, not the old one's.
    fs::permissions(v.box.program / "软件说明书.pdf", fs::perms(0755));
    v.putArchive(makeZip(releaseItems("2.17", release217(), key)));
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
    EXPECT_EQ(outcome.message, "升级到 2.17 版完成：已安装 3 个文件，程序将以新版本重新启动");
    const fs::path& p = v.box.program;
    EXPECT_EQ(progress, 1000000);
    // The running program is put in place last.
    ASSERT_EQ(outcome.installed.size(), 3u);
    EXPECT_EQ(outcome.installed.back(), v.running);
    EXPECT_TRUE(outcome.programReplaced);
    EXPECT_EQ(started, (std::vector<fs::path>{v.running}));
    EXPECT_EQ(platform::readFileBytes(v.running), markerProgram());
    EXPECT_EQ(modeOf(v.running), 0755u);
    EXPECT_EQ(modeOf(p / "软件说明书.pdf"), 0644u);
    EXPECT_EQ(modeOf(p / "res/area.png"), 0644u);
    ASSERT_TRUE(waitForFile(p / "started-marker.txt"));
    EXPECT_EQ(platform::readFileBytes(p / "res/area.png"), "new picture");
    EXPECT_EQ(platform::readFileBytes(p / "软件说明书.pdf"), "manual 2.17");
    // The user's files stay, the update folder goes, the manifest stays as the record.
    EXPECT_EQ(platform::readFileBytes(p / "res/北京.jpg"), "the user's own picture");
    EXPECT_EQ(platform::readFileBytes(p / "自定义暴雨强度公式.txt"), "the user's own formulas");
    EXPECT_EQ(platform::readFileBytes(p / "自定义管道.ini"), "the user's own pipes");
    EXPECT_FALSE(fs::exists(p / "update"));
    EXPECT_EQ(parseManifest(platform::readFileBytes(p / "update.manifest")).versionText, "2.17");
}

// 3: an update without the program leaves the program alone; a failure half-way through the
// swap (a file where the update needs a folder) puts every file back.
TEST(UpdateInstall, HalfDoneInstallationIsRolledBackAndTheProgramNeverGoes) {
    const auto key = platform::newSigningKey();
    {
        InstalledVersion v;
        v.putArchive(makeZip(releaseItems("2.17", {{"qt.conf", "[Paths]\n"}}, key)));
        bool started = false;
        auto request = v.request(key);
        request.start = [&](const fs::path&) { started = true; };
        const auto outcome = installDownloadedUpdate(request);
        ASSERT_EQ(outcome.kind, UpdateInstallOutcome::Kind::Done) << outcome.message;
        EXPECT_EQ(outcome.message, "升级到 2.17 版完成：已安装 1 个文件；程序文件本身未更新");
        EXPECT_EQ(platform::readFileBytes(v.running), "old program");
        EXPECT_FALSE(started);
        EXPECT_EQ(platform::readFileBytes(v.box.program / "自定义暴雨强度公式.txt"), "the user's own formulas");
    }
    {
        InstalledVersion v;
        // "zz" sorts after the other files: the program's own file "zz" blocks the folder "zz/".
        writeFile(v.box.program / "zz", "a file where the update wants a folder");
        v.installedList = gbkLines({"Pluvora", "软件说明书.pdf", "res/area.png", "zz"});
        auto files = release217();
        files.insert(files.begin() + 2, ReleaseFile{"zz/new.txt", "new"});
        v.putArchive(makeZip(releaseItems("2.17", files, key)));
        const auto before = listing(v.box.root, "program/update");
        bool started = false;
        auto request = v.request(key);
        request.start = [&](const fs::path&) { started = true; };
        const auto outcome = installDownloadedUpdate(request);
        EXPECT_EQ(outcome.kind, UpdateInstallOutcome::Kind::Failed);
        EXPECT_NE(outcome.message.find("无法建立文件夹“zz”"), std::string::npos) << outcome.message;
        EXPECT_NE(outcome.message.find("已装入的文件均已撤回，程序文件夹恢复为升级前的版本"), std::string::npos)
            << outcome.message;
        EXPECT_EQ(listing(v.box.root, "program/update"), before);
        EXPECT_FALSE(fs::exists(v.box.program / "update"));
        EXPECT_FALSE(started);
    }
}

// 4: an archive made the documented way, `zip -r`, with its folder entries.
TEST(UpdateInstall, ArchiveOfZipDashRWithFolderEntriesInstalls) {
    const auto key = platform::newSigningKey();
    Sandbox release;
    const fs::path dir = release.root / "release";
    const auto files = release217();
    for (const auto& f : files) writeFile(dir / f.path, f.bytes);
    const std::string manifest = manifestOf("2.17", files);
    writeFile(dir / "update.manifest", manifest);
    writeFile(dir / "update.manifest.sig", platform::signDetached(manifest, key));
    const std::string zipPath = (release.root / "r.zip").string();
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && zip -qr '" + zipPath + "' .").c_str()), 0);
    const std::string bytes = platform::readFileBytes(zipPath);
    bool hasFolderEntry = false;
    for (const auto& e : platform::listZip(bytes)) hasFolderEntry |= e.directory && e.name == "res/";
    ASSERT_TRUE(hasFolderEntry);  // what the old check refused
    InstalledVersion v;
    v.putArchive(bytes);
    const auto outcome = installDownloadedUpdate(v.request(key));
    ASSERT_EQ(outcome.kind, UpdateInstallOutcome::Kind::Done) << outcome.message;
    EXPECT_EQ(platform::readFileBytes(v.box.program / "res/area.png"), "new picture");
    // A folder entry is a path like any other: one that leaves the archive is still refused.
    UpdateExpectation expect;
    expect.publisherKey = key.publicKey;
    expect.announcedVersion = "2.17";
    expect.runningVersion = "2.16";
    auto items = releaseItems("2.17", files, key);
    items.push_back({"../up/", "", false, true});
    EXPECT_THROW(checkUpdateArchive(makeZip(items), expect), UpdateError);
}

TEST(UpdateInstall, SizeAndCountLimitsHoldAtTheirBoundary) {
    const auto key = platform::newSigningKey();
    UpdateExpectation expect;
    expect.publisherKey = key.publicKey;
    expect.announcedVersion = "2.17";
    expect.runningVersion = "2.16";
    const std::vector<ReleaseFile> files = {{"a.txt", std::string(600, 'a')}, {"b.txt", std::string(400, 'b')}};
    const auto items = releaseItems("2.17", files, key);
    // Entries: the manifest, its signature and two files = 4; bytes: both of those plus 1000.
    const std::uint64_t exact = items[0].bytes.size() + 64 + 1000;
    auto check = [&](std::size_t entries, std::uint64_t bytes) {
        expect.limits.maxEntries = entries;
        expect.limits.maxUnpackedBytes = bytes;
        return checkUpdateArchive(makeZip(items), expect);
    };
    EXPECT_NO_THROW(check(4, exact));
    EXPECT_THROW(check(4, exact - 1), UpdateError);
    EXPECT_THROW(check(3, exact), UpdateError);
    // A highly compressible entry far beyond the limit is refused before it is unpacked.
    expect.limits = UpdateLimits{};
    expect.limits.maxUnpackedBytes = 1 << 20;
    const std::string bomb = makeZip(releaseItems("2.17", {{"a.txt", std::string(8 << 20, '\0')}}, key));
    EXPECT_LT(bomb.size(), 64u << 10);
    try {
        checkUpdateArchive(bomb, expect);
        ADD_FAILURE() << "bomb accepted";
    } catch (const UpdateError& e) {
        EXPECT_NE(std::string(e.what()).find("解压后大于 1048576 字节"), std::string::npos) << e.what();
    }
    expect.limits.maxArchiveBytes = bomb.size() - 1;
    EXPECT_THROW(checkUpdateArchive(bomb, expect), UpdateError);
}

TEST(UpdateInstall, AnAbortBeforeTheSwapLeavesEverythingAsItWas) {
    const auto key = platform::newSigningKey();
    for (int abortAt : {0, 1}) {
        InstalledVersion v;
        v.putArchive(makeZip(releaseItems("2.17", release217(), key)));
        const auto before = listing(v.box.program, "update");
        int asked = 0;
        auto request = v.request(key);
        request.aborted = [&] { return asked++ >= abortAt; };
        request.start = [](const fs::path&) { ADD_FAILURE() << "started"; };
        EXPECT_EQ(installDownloadedUpdate(request).kind, UpdateInstallOutcome::Kind::Aborted);
        EXPECT_EQ(listing(v.box.program, "update"), before);
        EXPECT_FALSE(fs::exists(v.box.program / "update"));
    }
}

TEST(UpdateInstall, UpdateFolderThatLeadsOutsideIsRefused) {
    Sandbox box;
    fs::create_directories(box.root / "elsewhere");
    fs::create_directory_symlink(box.root / "elsewhere", box.program / "update");
    EXPECT_THROW(prepareUpdateFolder(box.program), UpdateError);
    EXPECT_TRUE(fs::is_symlink(box.program / "update"));
}

TEST(UpdateRelease, SignedReleaseFolderVerifiesAndLinksOrFifosAreNeverOpened) {
    const auto key = platform::newSigningKey();
    Sandbox box;
    const fs::path dir = box.root / "release";
    writeFile(dir / "Pluvora", "\\x7f" "ELF program");
    fs::permissions(dir / "Pluvora", fs::perms(0755));
    writeFile(dir / "res/area.png", "picture");
    writeFile(dir / "update.files", "Pluvora\nres/area.png\n");
    const auto m = signReleaseFolder(dir, "2.17", key);
    ASSERT_EQ(m.files.size(), 2u);
    EXPECT_TRUE(m.files[0].executable);
    EXPECT_FALSE(m.files[1].executable);
    const std::string text = platform::readFileBytes(dir / "update.manifest");
    EXPECT_TRUE(platform::verifyDetached(text, platform::readFileBytes(dir / "update.manifest.sig"), key.publicKey));
    EXPECT_EQ(parseManifest(text).files[1].sha256, sha256Hex("picture"));
    // A listed FIFO is refused at once (a read would block), a listed link is not followed.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    writeFile(dir / "update.files", "pipe\n");
    EXPECT_THROW(signReleaseFolder(dir, "2.17", key), UpdateError);
    fs::create_symlink("/etc/hostname", dir / "host");
    writeFile(dir / "update.files", "host\n");
    EXPECT_THROW(signReleaseFolder(dir, "2.17", key), UpdateError);
    // The signature is never written through a link that leads out of the folder.
    writeFile(dir / "update.files", "Pluvora\n");
    fs::remove(dir / "update.manifest.sig");
    fs::create_symlink(box.root / "outside.sig", dir / "update.manifest.sig");
    EXPECT_THROW(signReleaseFolder(dir, "2.17", key), UpdateError);
    EXPECT_FALSE(fs::exists(box.root / "outside.sig"));
}

}  // namespace
