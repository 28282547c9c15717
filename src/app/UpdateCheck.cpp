#include "app/UpdateCheck.h"

#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::app {
namespace {

const std::string kErrorPrefix = "出错：";

// The scheme, host and rest of an address; the host lower-cased, without brackets or port.
struct AddressParts {
    std::string scheme, host;
};

AddressParts splitAddress(std::string_view url) {
    AddressParts parts;
    const auto colon = url.find("://");
    if (colon == std::string_view::npos) return parts;
    parts.scheme = text::ToUpperAscii(std::string(url.substr(0, colon)));
    std::string_view rest = url.substr(colon + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        parts.host = std::string(rest.substr(1, close == std::string_view::npos ? rest.size() : close - 1));
    } else {
        parts.host = std::string(rest.substr(0, rest.find(':')));
    }
    parts.host = text::ToUpperAscii(parts.host);
    return parts;
}

}  // namespace

UpdateReply parseUpdateReply(std::string_view body) {
    const auto marker = body.find(kUpdateReplyMarker);
    if (marker == std::string_view::npos) throw UpdateError("更新信息不完整（缺少结束标记“@@@@”）");
    std::string rest(body.substr(0, marker));
    for (std::size_t pos; (pos = rest.find("\r\n")) != std::string::npos;) rest.replace(pos, 2, "|");
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const auto bar = rest.find('|', start);
        fields.push_back(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    // The line break that ends the last news line makes no line of its own.
    if (fields.size() > 2 && fields.back().empty()) fields.pop_back();
    if (fields.size() < 2) throw UpdateError("更新信息不完整（少于两项）");
    UpdateReply reply;
    reply.versionText = text::Trim(fields[0]);
    const auto version = text::tryTextToFloat(reply.versionText);
    if (!version) throw UpdateError("“" + reply.versionText + "”不是有效的版本号");
    reply.version = *version;
    reply.archiveUrl = text::Trim(fields[1]);
    reply.news.assign(fields.begin() + 2, fields.end());
    return reply;
}

bool isNewerVersion(double latest, double current) { return latest > current; }

std::string updateAddressProblem(std::string_view url) {
    const AddressParts parts = splitAddress(url);
    if (parts.scheme == "HTTPS" && !parts.host.empty()) return "";
    if (parts.scheme == "HTTP" && (parts.host == "127.0.0.1" || parts.host == "::1" || parts.host == "LOCALHOST"))
        return "";
    return "升级地址“" + std::string(url) + "”不是安全的 https 地址";
}

std::string archiveAddressProblem(std::string_view url, std::string_view prefix) {
    if (std::string problem = updateAddressProblem(url); !problem.empty()) return problem;
    if (prefix.empty() || url.substr(0, prefix.size()) != prefix)
        return "升级包地址“" + std::string(url) + "”不在发布者的网站上";
    return "";
}

UpdateCheckOutcome judgeUpdateReply(std::string_view body, std::string_view currentVersion,
                                    std::string_view archivePrefix) {
    UpdateCheckOutcome outcome;
    try {
        const UpdateReply reply = parseUpdateReply(body);
        if (!isNewerVersion(reply.version, text::textToFloat(currentVersion))) {
            outcome.kind = UpdateCheckOutcome::Kind::Latest;
            outcome.showWindow = false;
            outcome.message = kUpdateLatestMessage;
            return outcome;
        }
        if (std::string problem = archiveAddressProblem(reply.archiveUrl, archivePrefix); !problem.empty())
            throw UpdateError(problem);
        outcome.kind = UpdateCheckOutcome::Kind::Newer;
        outcome.archiveUrl = reply.archiveUrl;
        outcome.versionText = reply.versionText;
        for (std::size_t i = 0; i < reply.news.size(); ++i) outcome.news += (i ? "\n" : "") + reply.news[i];
    } catch (const std::exception& e) {
        return failedUpdateCheck(e.what());
    }
    return outcome;
}

UpdateCheckOutcome failedUpdateCheck(std::string_view error) {
    UpdateCheckOutcome outcome;
    outcome.kind = UpdateCheckOutcome::Kind::Failure;
    outcome.showWindow = true;
    outcome.message = kErrorPrefix + std::string(error);
    return outcome;
}

}  // namespace pluvora::app
