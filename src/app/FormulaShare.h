// Sharing a new formula with the maintainers: the attachment list of the formula dialog,
// and the share itself. A share packs a message, the formula's source, the attached files
// and the user formula lines into a zip archive in a staging folder of its own, made anew
// in the temporary folder with the owner's rights only ("pluvora-tmp-formula_share@<pid>."
// and six characters the system picks, see platform/TempFiles.h), and hands it to an upload
// (the program's is an HTTP multipart POST to the upload address, made by the window); the
// staging folder is removed again whatever happens. No other user can take or fill the
// folder beforehand, and two shares never meet in one.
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
// The longest answer of the upload server that is read: 64 KiB. The answer is shown in a
// message box; a confirmation or an error page is far shorter, and a longer one is no
// answer to show (reading stops there instead of buffering whatever the server sends).
inline constexpr std::size_t kMaxUploadAnswerBytes = 64 * 1024;
// The message for an answer longer than kMaxUploadAnswerBytes.
std::string answerTooLongMessage();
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

// The text of 信息.txt (UTF-8; written as GBK). A message or source holding a line break
// (CR or LF) or a NUL throws std::invalid_argument naming the field: each item is one line.
std::string shareInfoText(const ShareRequest& request);

// The fixed staging folder of earlier versions in a temporary folder (removed when found).
std::filesystem::path shareFolder(const std::filesystem::path& tempFolder);
// A random archive number from 1000 to 9998.
int randomArchiveNumber();

// Steps up to the archive: makes a new private staging folder in tempFolder, writes the
// information file, copies the attachments and packs the folder's files into
// "<archiveNumber>.zip" inside it. Returns the archive's path (its folder is the staging
// folder). Throws std::exception with the message to show after "出错：", the staging
// folder removed.
std::filesystem::path prepareShareArchive(const std::filesystem::path& tempFolder, const ShareRequest& request,
                                          int archiveNumber);
// Removes a staging folder with everything in it; never throws.
void removeStagingFolder(const std::filesystem::path& staging) noexcept;

// What an upload gave: the server's answer (read as UTF-8; any content, an error page
// too), a failure with its message, or the user's cancel.
struct UploadAnswer {
    enum class Kind { Answer, Failure, Cancelled };
    Kind kind = Kind::Failure;
    std::string text;
};
using UploadFunction = std::function<UploadAnswer(const std::filesystem::path& archive)>;

// What the window shows after a share: the answer in a box "信息" (one longer than
// kMaxUploadAnswerBytes is an error with answerTooLongMessage()), or "出错：" + message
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
