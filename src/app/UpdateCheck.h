// The update check: what the update script answers, whether it offers a newer version,
// and which addresses the program talks to for an update.
//
// The reply is text (UTF-8): everything from the first "@@@@" on is ignored, and the
// marker is required; each "\r\n" in the rest counts as "|", and the text splits at "|"
// into fields: the latest version (a decimal number), the address of the update archive,
// then the news lines.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pluvora::app {

class UpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Texts and figures of the update window.
inline constexpr const char* kUpdateTitle = "自动升级";
inline constexpr const char* kUpdateNewsCaption = "更新内容";
inline constexpr const char* kUpdateInitialNews = "已经是最新版本";
inline constexpr const char* kUpdateLatestMessage = "已经是最新版本了";
inline constexpr const char* kUpdateNoAddress = "未设置更新服务器地址";
inline constexpr const char* kUpdateChecking = "正在检查更新…";
inline constexpr const char* kUpdateNotChecked = "未能检查更新";
inline constexpr const char* kUpdateWarning =
    "防护软件可能影响自动升级\r\n如不能正常升级，请关闭防护软件或直接到网站下载";
inline constexpr const char* kUpdateAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
inline constexpr const char* kUpdateUserAgent = "QuillmereUpdate";
inline constexpr int kUpdateReadTimeoutMs = 30000;
inline constexpr const char* kUpdateReplyMarker = "@@@@";

// The progress bar: a transfer sets its range to the expected bytes plus these three
// steps, so that unpacking, removing the old files and the clean-up end exactly full.
inline constexpr long long kUpdateUnpackStep = 450000;
inline constexpr long long kUpdateRemoveStep = 450000;
inline constexpr long long kUpdateCleanupStep = 100000;
constexpr long long updateProgressMaximum(long long expectedBytes) {
    return (expectedBytes > 0 ? expectedBytes : 0) + kUpdateUnpackStep + kUpdateRemoveStep + kUpdateCleanupStep;
}

struct UpdateReply {
    std::string versionText;  // field 1, trimmed
    double version = 0;
    std::string archiveUrl;         // field 2, trimmed
    std::vector<std::string> news;  // fields 3 and on
};

// Reads a reply of the update script. Throws UpdateError (no marker, fewer than two
// fields, a version that is no number).
UpdateReply parseUpdateReply(std::string_view body);

// Versions compare as decimal numbers, not by components: 2.2 is newer than 2.16, 2.100
// older.
bool isNewerVersion(double latest, double current);

// Why the program refuses to fetch from url ("" when it may): only https, or plain http to
// this computer (127.0.0.1, ::1, localhost).
std::string updateAddressProblem(std::string_view url);
// The same for the archive address of a reply, which must also begin with prefix (a
// setting of the build: the folder of the update archives on the publisher's host).
std::string archiveAddressProblem(std::string_view url, std::string_view prefix);

struct UpdateCheckOutcome {
    enum class Kind { Newer, Latest, Failure };
    Kind kind = Kind::Failure;
    bool showWindow = true;   // the show flag: cleared only when no newer version exists
    std::string news;         // the news lines for the window, one per line ("\n")
    std::string archiveUrl;   // where "升级" fetches the archive
    std::string versionText;  // the version the reply announces (checked again against the signed manifest)
    std::string message;      // "已经是最新版本了", or "出错：" and the error
};

// The outcome of a reply body against the running version.
UpdateCheckOutcome judgeUpdateReply(std::string_view body, std::string_view currentVersion,
                                    std::string_view archivePrefix);
// The outcome of a check that got no reply (no connection, time-out): the error's text.
UpdateCheckOutcome failedUpdateCheck(std::string_view error);

}  // namespace pluvora::app
