#include <gtest/gtest.h>
#include <zip.h>

#include <map>

#include "app/FormulaShare.h"
#include "core/database/Fixture.h"
#include "platform/ZipPackage.h"
#include "platform/Encoding.h"

namespace fs = std::filesystem;
using namespace pluvora::app;

namespace {

// What an upload received: the archive's name, each entry's bytes and compression.
struct Received {
    std::string archiveName;
    std::map<std::string, std::string> files;
    std::map<std::string, int> compression;
    bool stagingFolderExisted = false;
};

Received readArchive(const fs::path& archive) {
    Received r;
    r.archiveName = archive.filename().string();
    const std::string bytes = pluvora::platform::readFileBytes(archive);
    fixture::TempFolder out;
    pluvora::platform::unpackZip(bytes, out.path);
    for (const auto& e : fs::directory_iterator(out.path))
        r.files[e.path().filename().string()] = pluvora::platform::readFileBytes(e.path());
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    for (zip_int64_t i = 0; za && i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        r.compression[st.name] = st.comp_method;
    }
    if (za) zip_discard(za);
    return r;
}

// An upload that reads the archive it is given and answers with a text.
UploadFunction recordingUpload(Received& into, UploadAnswer answer) {
    return [&into, answer](const fs::path& archive) {
        into = readArchive(archive);
        into.stagingFolderExisted = fs::is_directory(archive.parent_path());
        return answer;
    };
}

const std::vector<std::string> kLines = {"// 我的公式", "", "50001|河南|郑州|4369|2001|0.811||8|0.711"};

}  // namespace

TEST(FormulaShareAttachments, SameFullPathListedOnce) {
    std::vector<Attachment> list;
    EXPECT_EQ(addAttachments(list, {"/a/图.png", "/b/图.png", "/a/图.png"}), 2u);
    EXPECT_EQ(addAttachments(list, {"/c/说明.pdf", "/b/图.png"}), 1u);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "图.png");
    EXPECT_EQ(list[0].path, fs::path("/a/图.png"));
    EXPECT_EQ(list[1].path, fs::path("/b/图.png"));
    EXPECT_EQ(list[2].name, "说明.pdf");
    EXPECT_EQ(removeAttachmentQuestion(list[2]), "确认删除\"说明.pdf\"吗？");
}

TEST(FormulaShare, InformationFileAloneWithoutAttachments) {
    fixture::TempFolder temp;
    Received got;
    const ShareRequest request{"新公式 请收录", "某市2019年发布", {}, kLines};
    const auto out = shareFormula(temp.path, request, 1000, recordingUpload(got, {UploadAnswer::Kind::Answer, "上传成功"}));
    EXPECT_EQ(out.kind, ShareOutcome::Kind::Answer);
    EXPECT_EQ(out.text, "上传成功");
    EXPECT_TRUE(got.stagingFolderExisted);
    EXPECT_EQ(got.archiveName, "1000.zip");
    ASSERT_EQ(got.files.size(), 1u);
    const std::string info = "留言=" + request.message + "\r\n出处=" + request.source + "\r\n" + kLines[0] + "\r\n" +
                             kLines[1] + "\r\n" + kLines[2] + "\r\n";
    EXPECT_EQ(got.files[kShareInfoFileName], pluvora::platform::utf8ToGbk(info));
    EXPECT_EQ(got.compression[kShareInfoFileName], ZIP_CM_DEFLATE);
    EXPECT_FALSE(fs::exists(shareFolder(temp.path)));
}

TEST(FormulaShare, AttachmentsLaterOfEqualNamesWinsAndMissingOnesAreSkipped) {
    fixture::TempFolder temp, files;
    fs::create_directories(files.path / "一" );
    fs::create_directories(files.path / "二");
    files.write("一/图.png", "first");
    files.write("二/图.png", "second");
    files.write("说明.pdf", std::string("%PDF\0binary", 11));
    files.write(kShareInfoFileName, "replaces the information file");
    // A left-over staging folder of an interrupted run.
    fs::create_directories(shareFolder(temp.path));
    pluvora::platform::writeFileAtomically(shareFolder(temp.path) / "旧.txt", "left over");

    Received got;
    const ShareRequest request{"", "", {files.path / "一/图.png", files.path / "说明.pdf", files.path / "没有.jpg",
                                        files.path / "二/图.png"}, kLines};
    auto out = shareFormula(temp.path, request, 9998, recordingUpload(got, {UploadAnswer::Kind::Answer, "ok"}));
    EXPECT_EQ(out.kind, ShareOutcome::Kind::Answer);
    EXPECT_EQ(got.archiveName, "9998.zip");
    EXPECT_EQ(got.files.size(), 3u);
    EXPECT_EQ(got.files["图.png"], "second");
    EXPECT_EQ(got.files["说明.pdf"], std::string("%PDF\0binary", 11));
    EXPECT_TRUE(got.files.count(kShareInfoFileName));
    EXPECT_FALSE(got.files.count("旧.txt"));
    EXPECT_FALSE(fs::exists(shareFolder(temp.path)));

    // An attachment named like the information file replaces it.
    const ShareRequest named{"m", "s", {files.path / kShareInfoFileName}, kLines};
    shareFormula(temp.path, named, 1234, recordingUpload(got, {UploadAnswer::Kind::Answer, "ok"}));
    EXPECT_EQ(got.files[kShareInfoFileName], "replaces the information file");
}

TEST(FormulaShare, StagingFolderGoneAfterEveryFailure) {
    fixture::TempFolder temp;
    Received got;
    // The upload fails, or is cancelled.
    auto failed = shareFormula(temp.path, {"m", "s", {}, kLines}, 2000,
                               recordingUpload(got, {UploadAnswer::Kind::Failure, "Connection refused"}));
    EXPECT_EQ(failed.kind, ShareOutcome::Kind::Error);
    EXPECT_EQ(failed.text, "出错：Connection refused");
    EXPECT_FALSE(fs::exists(shareFolder(temp.path)));
    auto cancelled = shareFormula(temp.path, {"m", "s", {}, kLines}, 2000, recordingUpload(got, {UploadAnswer::Kind::Cancelled, ""}));
    EXPECT_EQ(cancelled.kind, ShareOutcome::Kind::Cancelled);
    EXPECT_FALSE(fs::exists(shareFolder(temp.path)));

    // The information file cannot be written (a character without GBK form): no upload.
    bool uploaded = false;
    auto noGbk = shareFormula(temp.path, {"한", "s", {}, kLines}, 2000, [&](const fs::path&) {
        uploaded = true;
        return UploadAnswer{UploadAnswer::Kind::Answer, ""};
    });
    EXPECT_EQ(noGbk.kind, ShareOutcome::Kind::Error);
    EXPECT_EQ(noGbk.text.rfind("出错：", 0), 0u) << noGbk.text;
    EXPECT_FALSE(uploaded);
    EXPECT_FALSE(fs::exists(shareFolder(temp.path)));

    // The upload throws.
    auto thrown = shareFormula(temp.path, {"m", "s", {}, kLines}, 2000,
                               [](const fs::path&) -> UploadAnswer { throw std::runtime_error("boom"); });
    EXPECT_EQ(thrown.text, "出错：boom");
    EXPECT_FALSE(fs::exists(shareFolder(temp.path)));
}

TEST(FormulaShare, ArchiveNumbersStayWithinTheirRange) {
    int lowest = kLastArchiveNumber, highest = kFirstArchiveNumber;
    for (int i = 0; i < 50000; ++i) {
        const int n = randomArchiveNumber();
        lowest = std::min(lowest, n);
        highest = std::max(highest, n);
    }
    EXPECT_GE(lowest, 1000);
    EXPECT_LE(highest, 9998);
    EXPECT_LT(lowest, 1100);  // the draws spread over the range
    EXPECT_GT(highest, 9900);
}
