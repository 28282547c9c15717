#include "app/FormulaShare.h"

#include <random>
#include <system_error>

#include "platform/ZipPackage.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"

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
    std::string text = "留言=" + r.message + "\r\n" + "出处=" + r.source + "\r\n";
    for (const std::string& line : r.userFormulaLines) text += line + "\r\n";
    return text;
}

fs::path shareFolder(const fs::path& tempFolder) { return tempFolder / kShareFolderName; }

int randomArchiveNumber() {
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(kFirstArchiveNumber, kLastArchiveNumber)(engine);
}

fs::path prepareShareArchive(const fs::path& tempFolder, const ShareRequest& request, int archiveNumber) {
    const fs::path folder = shareFolder(tempFolder);
    fs::remove_all(folder);
    fs::create_directories(folder);
    platform::writeFileAtomically(folder / kShareInfoFileName,
                                  platform::encodeText(shareInfoText(request), platform::TextEncoding::Gbk));
    for (const fs::path& file : request.attachments) {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;  // gone since it was chosen
        fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing);
    }
    const fs::path archive = folder / (std::to_string(archiveNumber) + ".zip");
    platform::packFolder(folder, archive);
    return archive;
}

void removeShareFolder(const fs::path& tempFolder) noexcept {
    std::error_code ec;
    fs::remove_all(shareFolder(tempFolder), ec);
}

ShareOutcome shareFormula(const fs::path& tempFolder, const ShareRequest& request, int archiveNumber,
                          const UploadFunction& upload) {
    ShareOutcome out;
    try {
        const fs::path archive = prepareShareArchive(tempFolder, request, archiveNumber);
        UploadAnswer answer = upload(archive);
        switch (answer.kind) {
        case UploadAnswer::Kind::Answer:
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
    removeShareFolder(tempFolder);
    return out;
}

}  // namespace pluvora::app
