#include <gtest/gtest.h>

#include "app/UpdateCheck.h"

using namespace pluvora::app;

namespace {

TEST(UpdateReply, FieldsSplitAtBarsAndLineBreaksBeforeTheMarker) {
    struct Case {
        const char* body;
        const char* version;
        const char* archive;
        std::vector<std::string> news;
    };
    const Case cases[] = {
        {"2.17\r\nhttps://h/u.zip\r\n修正A\r\n新增B\r\n@@@@", "2.17", "https://h/u.zip", {"修正A", "新增B"}},
        {" 2.2 | https://h/u.zip |一|二\r\n三\r\n@@@@", "2.2", "https://h/u.zip", {"一", "二", "三"}},
        // Everything from the first marker on is ignored, a second marker too.
        {"3\r\nhttps://h/a.zip\r\n@@@@ 9.9|https://x/y.zip|@@@@", "3", "https://h/a.zip", {}},
        // Two fields are enough; an empty news line inside stays.
        {"2.5|https://h/u.zip@@@@", "2.5", "https://h/u.zip", {}},
        {"2.5\r\nhttps://h/u.zip\r\n\r\n末行\r\n@@@@", "2.5", "https://h/u.zip", {"", "末行"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const UpdateReply reply = parseUpdateReply(c.body);
        EXPECT_EQ(reply.versionText, c.version);
        EXPECT_DOUBLE_EQ(reply.version, std::stod(c.version));
        EXPECT_EQ(reply.archiveUrl, c.archive);
        EXPECT_EQ(reply.news, c.news);
    }
}

TEST(UpdateReply, RefusesAReplyWithoutMarkerFieldsOrNumber) {
    const char* bad[] = {
        "2.17\r\nhttps://h/u.zip\r\n",     // no marker
        "2.17\r\nhttps://h/u.zip\r\n@@@",  // marker one "@" short
        "2.17@@@@",                        // one field
        "@@@@",                            // nothing
        "v2.17\r\nhttps://h/u.zip\r\n@@@@",
        "2,17\r\nhttps://h/u.zip\r\n@@@@",
        "\r\nhttps://h/u.zip\r\n@@@@",
    };
    for (const char* body : bad) {
        SCOPED_TRACE(body);
        EXPECT_THROW(parseUpdateReply(body), UpdateError);
    }
}

TEST(UpdateVersion, ComparesAsDecimalNumbersNotComponents) {
    struct Case {
        double latest, current;
        bool newer;
    };
    const Case cases[] = {
        {2.2, 2.16, true},    // 2.20 > 2.16
        {2.100, 2.16, false}, // 2.1 < 2.16
        {2.16, 2.16, false},  // equal is not newer
        {2.161, 2.16, true},
        {2.159, 2.16, false},
        {3, 2.16, true},
    };
    for (const Case& c : cases) EXPECT_EQ(isNewerVersion(c.latest, c.current), c.newer) << c.latest;
}

TEST(UpdateCheck, OutcomeOfAReplyAgainstTheRunningVersion) {
    const std::string prefix = "https://h/files/";
    // Same version: the message and no window.
    auto same = judgeUpdateReply("2.16\r\nhttps://h/files/u.zip\r\n说明\r\n@@@@", "2.16", prefix);
    EXPECT_EQ(same.kind, UpdateCheckOutcome::Kind::Latest);
    EXPECT_FALSE(same.showWindow);
    EXPECT_EQ(same.message, "已经是最新版本了");
    auto older = judgeUpdateReply("2.100\r\nhttps://h/files/u.zip\r\n@@@@", "2.16", prefix);
    EXPECT_EQ(older.kind, UpdateCheckOutcome::Kind::Latest);

    // Newer: the news lines one per line, the archive kept, the window shown.
    auto newer = judgeUpdateReply("2.2\r\nhttps://h/files/u.zip\r\n一行\r\n二行\r\n@@@@", "2.16", prefix);
    EXPECT_EQ(newer.kind, UpdateCheckOutcome::Kind::Newer);
    EXPECT_TRUE(newer.showWindow);
    EXPECT_EQ(newer.news, "一行\n二行");
    EXPECT_EQ(newer.archiveUrl, "https://h/files/u.zip");

    // Errors keep the window and say "出错：" with the reason.
    for (const char* body : {"2.17\r\nhttps://h/files/u.zip\r\n", "abc\r\nhttps://h/files/u.zip\r\n@@@@",
                             "2.17\r\nhttp://h/files/u.zip\r\n@@@@", "2.17\r\nhttps://other/files/u.zip\r\n@@@@"}) {
        SCOPED_TRACE(body);
        auto failed = judgeUpdateReply(body, "2.16", prefix);
        EXPECT_EQ(failed.kind, UpdateCheckOutcome::Kind::Failure);
        EXPECT_TRUE(failed.showWindow);
        EXPECT_EQ(failed.message.rfind("出错：", 0), 0u) << failed.message;
        EXPECT_GT(failed.message.size(), std::string("出错：").size());
    }
    auto noReply = failedUpdateCheck("Connection refused");
    EXPECT_EQ(noReply.message, "出错：Connection refused");
    EXPECT_TRUE(noReply.showWindow);
}

TEST(UpdateAddress, HttpsOrPlainHttpOnlyToThisComputer) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://pluvora.example.cn/zb_users/upload/storm_formula/update.php", true},
        {"HTTPS://Pluvora.example.cn/x", true},
        {"http://127.0.0.1:8080/update.php", true},
        {"http://localhost/update.php", true},
        {"http://[::1]:9000/update.php", true},
        {"http://pluvora.example.cn/update.php", false},
        {"http://127.0.0.1.evil.example/x", false},
        {"http://127.0.0.1@evil.example/x", false},  // the host is after "@"
        {"ftp://127.0.0.1/x", false},
        {"https://", false},
        {"update.php", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(updateAddressProblem(c.url).empty(), c.allowed) << c.url;
}

TEST(UpdateAddress, ArchiveMustLieUnderThePublishersFolder) {
    const std::string prefix = "https://h/files/";
    EXPECT_EQ(archiveAddressProblem("https://h/files/u.zip", prefix), "");
    EXPECT_NE(archiveAddressProblem("https://h/other/u.zip", prefix), "");
    EXPECT_NE(archiveAddressProblem("https://h/files", prefix), "");  // one character short of the prefix
    EXPECT_NE(archiveAddressProblem("http://h/files/u.zip", "http://h/files/"), "");  // no https
    EXPECT_NE(archiveAddressProblem("https://h/files/u.zip", ""), "");                // no prefix set
}

TEST(UpdateProgress, RangeIsTheExpectedBytesPlusTheThreeSteps) {
    for (long long expected : {0LL, 1LL, 123456LL, 50LL << 20}) {
        EXPECT_EQ(updateProgressMaximum(expected), expected + 1000000);
        // After the transfer (position = expected) the three steps end exactly full.
        EXPECT_EQ(expected + kUpdateUnpackStep + kUpdateRemoveStep + kUpdateCleanupStep, updateProgressMaximum(expected));
    }
    EXPECT_EQ(updateProgressMaximum(-1), 1000000);  // size not announced
}

}  // namespace
