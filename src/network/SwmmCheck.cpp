#include "network/SwmmCheck.h"

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/ProgramRun.h"
#include "text/Number.h"
#include "text/Text.h"

namespace pluvora::network {
namespace {

constexpr double kCubicMetresPerMillionLitres = 1000;

std::string fixed(int decimals, double v) { return text::FormatFixed(decimals, v); }

// The engine's ERROR lines, else the tail of what it printed.
std::string engineWords(const SwmmReport& report, const std::string& output) {
    std::string words;
    for (const std::string& e : report.errors) words += (words.empty() ? "" : "\n") + e;
    if (!words.empty()) return words;
    const std::string trimmed = text::Trim(output);
    return trimmed.size() > 2000 ? trimmed.substr(trimmed.size() - 2000) : trimmed;
}

}  // namespace

const std::vector<std::string>& swmmCheckColumns() {
    static const std::vector<std::string> columns = {
        "管段", "起点", "设计流量L/s", "排水能力L/s", "模型峰值流量L/s", "峰值/设计流量", "峰值/满流流量", "满管时长h",
        "起点超载时长h", "起点溢流量m³"};
    return columns;
}

std::vector<SwmmCheckRow> swmmCheckRows(const SwmmModelOutcome& model, const SwmmReport& report) {
    std::vector<SwmmCheckRow> rows;
    rows.reserve(model.segments.size());
    for (const SwmmSegment& s : model.segments) {
        SwmmCheckRow row;
        row.row = s.row;
        row.number = s.number;
        row.upNode = s.upNode;
        row.designFlow_ls = s.designFlow_ls;
        row.capacity_ls = s.capacity_ls;
        if (auto link = report.links.find(s.number); link != report.links.end()) {
            row.inReport = true;
            row.peakFlow_ls = link->second.peakFlow_ls;
            row.peakOverFull = link->second.peakOverFullFlow;
            row.hoursSurcharged = link->second.hoursFullBothEnds;
        }
        if (auto node = report.nodes.find(s.upNode); node != report.nodes.end()) {
            row.nodeHoursSurcharged = node->second.hoursSurcharged;
            row.nodeFloodVolume_m3 = node->second.floodVolume_1e6L * kCubicMetresPerMillionLitres;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

SwmmCheckOutcome runSwmmCheck(const SwmmCheckRequest& request) {
    SwmmCheckOutcome out;
    if (text::Trim(request.engine).empty()) {
        out.failure = "没有设置SWMM计算程序（runswmm）的位置，无法校核。请在设置中填写SWMM 5计算程序的路径。";
        return out;
    }
    out.model = buildSwmmModel(request.model);
    if (!out.model.ok()) {
        out.failure = out.model.failure;
        out.failedRow = out.model.failedRow;
        return out;
    }
    try {
        writeSwmmModel(out.model, request.modelFile);
    } catch (const std::exception& e) {
        out.failure = e.what();
        return out;
    }
    std::filesystem::path rpt = request.modelFile, bin = request.modelFile;
    rpt.replace_extension(".rpt");
    bin.replace_extension(".out");
    out.reportFile = rpt;
    std::error_code ec;
    std::filesystem::remove(rpt, ec);

    platform::ProgramRunRequest run;
    run.program = request.engine;
    run.arguments = {request.modelFile.string(), rpt.string(), bin.string()};
    run.timeLimit = request.timeLimit;
    const platform::ProgramRunOutcome ran = platform::runProgram(run);
    out.engineOutput = ran.output;
    if (!ran.started) {
        out.failure = "无法启动SWMM计算程序“" + request.engine + "”（" + ran.startError + "）";
        return out;
    }
    if (ran.timedOut) {
        out.failure = "SWMM计算程序超过" + std::to_string(request.timeLimit.count() / 1000) + "秒仍未算完，已中止。\n" +
                      text::Trim(ran.output);
        return out;
    }
    std::string reportText;
    try {
        reportText = platform::decodeText(platform::readFileBytes(rpt)).utf8;
    } catch (const std::exception& e) {
        out.failure = "SWMM计算程序没有写出报告文件：" + std::string(e.what()) + "\n" + text::Trim(ran.output);
        return out;
    }
    out.report = parseSwmmReport(reportText);
    if (!out.report.errors.empty() || !out.report.hasLinkTable || ran.exitCode != 0) {
        out.failure = "SWMM计算出错：\n" + engineWords(out.report, ran.output);
        return out;
    }
    out.rows = swmmCheckRows(out.model, out.report);
    return out;
}

std::string swmmCheckText(const SwmmCheckOutcome& outcome) {
    std::string s;
    s += std::string("[") + kSwmmCheckCaption + "]\n";
    if (!outcome.ok()) return s + outcome.failure + "\n";
    const auto& columns = swmmCheckColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) s += (i ? "\t" : "") + columns[i];
    s += "\n";
    for (const SwmmCheckRow& r : outcome.rows) {
        s += r.number + "\t" + r.upNode + "\t" + fixed(2, r.designFlow_ls) + "\t" + fixed(2, r.capacity_ls) + "\t";
        if (!r.inReport) {
            s += "（报告中没有此管段）\n";
            continue;
        }
        s += fixed(2, r.peakFlow_ls) + "\t";
        s += (r.designFlow_ls > 0 ? fixed(2, r.peakFlow_ls / r.designFlow_ls) : std::string("—")) + "\t";
        s += (r.peakOverFull ? fixed(2, *r.peakOverFull) : std::string("—")) + "\t";
        s += fixed(2, r.hoursSurcharged) + "\t" + fixed(2, r.nodeHoursSurcharged) + "\t" +
             fixed(1, r.nodeFloodVolume_m3) + "\n";
    }
    auto pct = [](const std::optional<double>& v) { return v ? fixed(2, *v) + "%" : std::string("—"); };
    s += "地表径流连续性误差\t" + pct(outcome.report.runoffContinuityError_pct) + "\n";
    s += "管网演算连续性误差\t" + pct(outcome.report.routingContinuityError_pct) + "\n";
    for (const std::string& n : outcome.model.notes) s += "注意\t" + n + "\n";
    for (const std::string& w : outcome.report.warnings) s += "SWMM\t" + w + "\n";
    return s;
}

}  // namespace pluvora::network
