// Sharing a new formula with the maintainers: the attachment list of the formula dialog,
// and the share itself. A share packs a message, the formula's source, the attached files
// and the user formula lines into a zip archive in the staging folder "formula_share" of
// the temporary folder and hands it to an upload (the program's is an HTTP multipart POST
// to the upload address, made by the window); the staging folder is removed again
// whatever happens.
//
// The staging folder holds:
//   信息.txt   GBK text, CR LF lines: "留言=" message, "出处=" source, then every user
//              formula line in file order;
//   the attachments, each under its file name (a later one replaces an earlier one of
//              the same name, and an attachment named 信息.txt replaces the information
//              file; an attachment that no longer exists is skipped);
//   NNNN.zip   the archive of the files above (deflate, names relative to the folder),
//              NNNN a random whole number from 1000 to 9998.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pluvora::app {

inline constexpr const char* kShareFolderName = "formula_share";
inline constexpr const char* kShareInfoFileName = "信息.txt";
inline constexpr int kFirstArchiveNumber = 1000;
inline constexpr int kLastArchiveNumber = 9998;
// The share check box's hint when no sharing address is set (the setting "共享地址" in the
// section NETWORK of the settings file; empty in this build).
inline constexpr const char* kShareNoAddressHint = "未设置共享地址，不能分享：请在设置文件options.ini的[NETWORK]中填写“共享地址”";
inline constexpr const char* kShareHint = "分享帮助更多的网友";

// One entry of the attachment list: the file name shown and the full path it carries.
struct Attachment {
    std::string name;
    std::filesystem::path path;
};

// Adds the chosen files in their order, each unless an entry with the same full path is
// listed already. Returns how many were added.
std::size_t addAttachments(std::vector<Attachment>& list, const std::vector<std::filesystem::path>& chosen);
// The question before removing an entry: "确认删除\"name\"吗？".
std::string removeAttachmentQuestion(const Attachment& entry);

struct ShareRequest {
    std::string message;  // EditMemo, as typed
    std::string source;   // EditFormulaSourth, as typed
    std::vector<std::filesystem::path> attachments;  // in list order
    std::vector<std::string> userFormulaLines;        // as stored after the add or modify
};

// The text of 信息.txt (UTF-8; written as GBK).
std::string shareInfoText(const ShareRequest& request);

// The staging folder in a temporary folder.
std::filesystem::path shareFolder(const std::filesystem::path& tempFolder);
// A random archive number from 1000 to 9998.
int randomArchiveNumber();

// Steps up to the archive: removes a left-over staging folder, makes it anew, writes the
// information file, copies the attachments and packs the folder's files into
// "<archiveNumber>.zip" inside it. Returns the archive's path. Throws std::exception with
// the message to show after "出错：" (the staging folder may then be left for the caller
// to remove).
std::filesystem::path prepareShareArchive(const std::filesystem::path& tempFolder, const ShareRequest& request,
                                          int archiveNumber);
// Removes the staging folder with everything in it; never throws.
void removeShareFolder(const std::filesystem::path& tempFolder) noexcept;

// What an upload gave: the server's answer (read as UTF-8; any content, an error page
// too), a failure with its message, or the user's cancel.
struct UploadAnswer {
    enum class Kind { Answer, Failure, Cancelled };
    Kind kind = Kind::Failure;
    std::string text;
};
using UploadFunction = std::function<UploadAnswer(const std::filesystem::path& archive)>;

// What the window shows after a share: the answer in a box "信息", or "出错：" + message
// in a box "错误", or nothing after a cancel.
struct ShareOutcome {
    enum class Kind { Answer, Error, Cancelled };
    Kind kind = Kind::Error;
    std::string text;  // the answer, or "出错：" + message
};

// The whole share: prepares the archive, uploads it and removes the staging folder in
// every case.
ShareOutcome shareFormula(const std::filesystem::path& tempFolder, const ShareRequest& request, int archiveNumber,
                          const UploadFunction& upload);

}  // namespace pluvora::app
