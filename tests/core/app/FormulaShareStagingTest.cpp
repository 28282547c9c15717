// The formula share against hostile input and other local users: typed fields never add
// lines to the information file, the staging folder is private and new for every share,
// and the server's answer is read up to a limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/FormulaShare.h"
#include "platform/FileIo.h"
#include "platform/TempFiles.h"

namespace fs = std::filesystem;
using namespace pluvora::app;
using pluvora::platform::createUniqueTempFolder;

namespace {

struct Temp {
    fs::path path = createUniqueTempFolder("share-");
    ~Temp() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::set<std::string> names() const {
        std::set<std::string> s;
        for (const auto& e : fs::directory_iterator(path)) s.insert(e.path().filename().string());
        return s;
    }
};

const std::vector<std::string> kLines = {"50001|河南|郑州|4369|2001|0.811||8|0.711"};

UploadFunction answering(std::string text, bool* called = nullptr) {
    return [text, called](const fs::path&) {
        if (called) *called = true;
        return UploadAnswer{UploadAnswer::Kind::Answer, text};
    };
}

TEST(FormulaShareFields, LineBreaksAndNulsAreRefusedNamingTheField) {
    const std::string refusedMessage = "出错：留言中有换行符或空字符，每项只能写一行，请删去后再分享";
    const std::string refusedSource = "出错：出处中有换行符或空字符，每项只能写一行，请删去后再分享";
    const struct {
        std::string message, source, expected;
    } cases[] = {
        {"好\n出处=伪造", "s", refusedMessage},
        {"好\r出处=伪造", "s", refusedMessage},
        {"好\r\n50001|河南|郑州|1|1|1||1|1", "s", refusedMessage},
        {std::string("好\0坏", 7), "s", refusedMessage},
        {"m", "书\n", refusedSource},
        {"m", std::string("\0", 1), refusedSource},
    };
    for (const auto& c : cases) {
        Temp temp;
        bool uploaded = false;
        const auto out = shareFormula(temp.path, {c.message, c.source, {}, kLines}, 1000, answering("ok", &uploaded));
        EXPECT_EQ(out.kind, ShareOutcome::Kind::Error) << c.message << c.source;
        EXPECT_EQ(out.text, c.expected);
        EXPECT_FALSE(uploaded);
        EXPECT_TRUE(temp.names().empty());  // no staging folder left
    }
    // Tabs and other characters of a line are kept as typed.
    EXPECT_EQ(shareInfoText({"a\tb “引号”", "c", {}, {}}), "留言=a\tb “引号”\r\n出处=c\r\n");
}

TEST(FormulaShareStaging, EachShareStagesInANewPrivateFolder) {
    Temp temp;
    // The fixed name of earlier versions taken by a link to someone else's folder: not
    // followed, not in the way.
    Temp elsewhere;
    pluvora::platform::writeFileAtomically(elsewhere.path / "theirs.txt", "theirs");
    fs::create_directory_symlink(elsewhere.path, temp.path / kShareFolderName);

    const fs::path first = prepareShareArchive(temp.path, {"m", "s", {}, kLines}, 1000);
    const fs::path second = prepareShareArchive(temp.path, {"m", "s", {}, kLines}, 1000);
    for (const fs::path& archive : {first, second}) {
        const fs::path staging = archive.parent_path();
        EXPECT_EQ(staging.parent_path(), temp.path);
        EXPECT_NE(staging.filename(), kShareFolderName);
        EXPECT_TRUE(pluvora::platform::isOwnTempName(staging.filename().string())) << staging;
        EXPECT_EQ(pluvora::platform::tempNameOwner(staging.filename().string()).value_or(0), ::getpid());
        struct stat st {};
        ASSERT_EQ(::lstat(staging.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u) << staging;  // the owner's only
        EXPECT_TRUE(fs::is_regular_file(archive));
    }
    EXPECT_NE(first.parent_path(), second.parent_path());  // two shares never meet in one
    EXPECT_EQ(pluvora::platform::readFileBytes(elsewhere.path / "theirs.txt"), "theirs");
    removeStagingFolder(first.parent_path());
    removeStagingFolder(second.parent_path());

    // A whole share leaves nothing of its own behind.
    const auto out = shareFormula(temp.path, {"m", "s", {}, kLines}, 1000, answering("ok"));
    EXPECT_EQ(out.kind, ShareOutcome::Kind::Answer);
    EXPECT_EQ(temp.names(), std::set<std::string>{kShareFolderName});
}

TEST(FormulaShareAnswer, AnAnswerIsShownUpToItsLimit) {
    // 64 KiB exactly is an answer; one byte more is refused with the limit named.
    Temp temp;
    const std::string atLimit(64 * 1024, 'a');
    const auto shown = shareFormula(temp.path, {"m", "s", {}, kLines}, 1000, answering(atLimit));
    EXPECT_EQ(shown.kind, ShareOutcome::Kind::Answer);
    EXPECT_EQ(shown.text, atLimit);
    const auto refused = shareFormula(temp.path, {"m", "s", {}, kLines}, 1000, answering(atLimit + "b"));
    EXPECT_EQ(refused.kind, ShareOutcome::Kind::Error);
    EXPECT_EQ(refused.text, "出错：服务器的应答超过64 KB，已停止接收（公式可能已经上传）");
    EXPECT_TRUE(temp.names().empty());
}

}  // namespace
