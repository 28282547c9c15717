#include "app/FormulaShare.h"

#include <stdlib.h>

#include <cerrno>
#include <random>
#include <stdexcept>
#include <vector>
#include <system_error>

#include "platform/ZipPackage.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/TempFiles.h"

namespace pluvora::app {
namespace fs = std::filesystem;

std::size_t addAttachments(std::vector<Attachment>& list, const std::vector<fs::path>& chosen) {
    std::size_t added = 0;
    for (const fs::path& path : chosen) {
        bool listed = false;
        for (const Attachment& a : list) listed = listed || a.path == path;
        if (listed) continue;
        list.push_back({path.filename().string(), path});
        ++added;
    }
    return added;
}

std::string removeAttachmentQuestion(const Attachment& entry) { return "确认删除\"" + entry.name + "\"吗？"; }

std::string shareInfoText(const ShareRequest& r) {
    // One line per item: a line break in a typed field would add lines of its own (a
    // "出处=" or formula lines of the sender's making), a NUL would be written through.
    for (const auto& [field, value] : {std::pair<const char*, const std::string*>{"留言", &r.message}, {"出处", &r.source}}) {
        if (value->find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            throw std::invalid_argument(std::string(field) + "中有换行符或空字符，每项只能写一行，请删去后再分享");
    }
    std::string text = "留言=" + r.message + "\r\n" + "出处=" + r.source + "\r\n";
    for (const std::string& line : r.userFormulaLines) text += line + "\r\n";
    return text;
}

fs::path shareFolder(const fs::path& tempFolder) { return tempFolder / kShareFolderName; }

int randomArchiveNumber() {
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(kFirstArchiveNumber, kLastArchiveNumber)(engine);
}

void removeStagingFolder(const fs::path& staging) noexcept {
    std::error_code ec;
    if (!staging.empty()) fs::remove_all(staging, ec);
}

static fs::path makeStagingFolder(const fs::path& tempFolder) {
    std::string pattern =
        (tempFolder / (std::string(platform::kTempMark) + kShareFolderName + platform::ownerTag() + "XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) throw platform::FileError("无法创建临时文件夹", tempFolder, errno);
    return fs::path(name.data());
}

fs::path prepareShareArchive(const fs::path& tempFolder, const ShareRequest& request, int archiveNumber) {
    // The fixed folder of earlier versions goes when it is ours (never followed as a link);
    // one that cannot be removed (another user's) is no matter any more.
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(shareFolder(tempFolder), ec))) fs::remove_all(shareFolder(tempFolder), ec);
    const std::string info = platform::encodeText(shareInfoText(request), platform::TextEncoding::Gbk);
    const fs::path folder = makeStagingFolder(tempFolder);
    try {
        platform::writeFileAtomically(folder / kShareInfoFileName, info);
        for (const fs::path& file : request.attachments) {
            std::error_code ec;
            if (!fs::is_regular_file(file, ec)) continue;  // gone since it was chosen
            fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing);
        }
        const fs::path archive = folder / (std::to_string(archiveNumber) + ".zip");
        platform::packFolder(folder, archive);
        return archive;
    } catch (...) {
        removeStagingFolder(folder);
        throw;
    }
}

std::string answerTooLongMessage() {
    return "服务器的应答超过" + std::to_string(kMaxUploadAnswerBytes / 1024) + " KB，已停止接收（公式可能已经上传）";
}

ShareOutcome shareFormula(const fs::path& tempFolder, const ShareRequest& request, int archiveNumber,
                          const UploadFunction& upload) {
    ShareOutcome out;
    fs::path staging;
    try {
        const fs::path archive = prepareShareArchive(tempFolder, request, archiveNumber);
        staging = archive.parent_path();
        UploadAnswer answer = upload(archive);
        switch (answer.kind) {
        case UploadAnswer::Kind::Answer:
            if (answer.text.size() > kMaxUploadAnswerBytes) {
                out.text = "出错：" + answerTooLongMessage();
                break;
            }
            out.kind = ShareOutcome::Kind::Answer;
            out.text = std::move(answer.text);
            break;
        case UploadAnswer::Kind::Failure: out.text = "出错：" + answer.text; break;
        case UploadAnswer::Kind::Cancelled: out.kind = ShareOutcome::Kind::Cancelled; break;
        }
    } catch (const std::exception& e) {
        out.kind = ShareOutcome::Kind::Error;
        out.text = std::string("出错：") + e.what();
    }
    removeStagingFolder(staging);
    return out;
}

}  // namespace pluvora::app
