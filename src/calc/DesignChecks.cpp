#include "calc/DesignChecks.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "calc/MaterialRecord.h"
#include "text/Number.h"

namespace pluvora::calc {

namespace {

using text::FormatGeneral;
using text::PadToWidth;
using text::RoundHalfUp;

// ---------------------------------------------------------------------------------------
// The table of limits. One row per limit: the standard, the clause and its words in short.
//
// Sources (the clause texts of GB 50014-2021 《室外排水设计标准》, section 5.2 水力计算):
//   - 建标库, 室外排水设计标准 GB50014-2021, 5.2 水力计算:
//     http://www.jianbiaoku.com/webarbs/book/158183/4579080.shtml
//     5.2.4 第2款 "雨水管道和合流管道应按满流计算"; 5.2.5 "排水管道的最大设计流速宜符合
//     下列规定：1 金属管道宜为10.0m/s；2 非金属管道宜为5.0m/s，经试验验证可适当提高";
//     5.2.7 "排水管渠的最小设计流速应符合下列规定：… 2 雨水管道和合流管道在满流时应为
//     0.75m/s；3 明渠应为0.4m/s".
//   - The same figures (0.75 m/s, 0.4 m/s, 10 m/s, 5 m/s) as the earlier edition states them
//     in its 4.2.5 and 4.2.7: http://www.thz918.com/webarbs/book/54774/2884122.shtml and
//     https://bbs.co188.com/thread-10335308-1-1.html
//
// Left out because their figures could not be confirmed from a source of the current
// edition:
//   - the minimum diameter and the corresponding minimum design slope: the clause is
//     confirmed (5.2.10 "排水管道的最小管径和相应最小设计坡度，宜按表5.2.10的规定取值", same
//     page as above), but the sources hold table 5.2.10 only as a picture; the figures found
//     in text are those of the 2006 edition's 4.2.10 (e.g.
//     http://fangcheng91.com/baike/knowledge/15547.html), not the current table. Every
//     calculation that checks a pipe says in its section that these are not checked
//     (kMinDiameterSlopeNotChecked);
//   - the maximum velocity of open channels (table 5.2.6, a picture as well);
//   - the design return periods of rain-water pipes by city class and area (table 4.1.3, a
//     picture at
//     http://www.hz-glkj.com/contentServlet?chapter=4.1+%E8%AE%BE%E8%AE%A1%E6%B5%81%E9%87%8F&title=%E5%AE%A4%E5%A4%96%E6%8E%92%E6%B0%B4%E8%AE%BE%E8%AE%A1%E6%A0%87%E5%87%86+GB50014-2021);
//   - the roof limits of GB 50015-2019 (design return period of roofs, hanging-pipe fill and
//     velocity).
// ---------------------------------------------------------------------------------------
const std::vector<DesignLimit> kLimits = {
    {DesignCheckKind::PipeFullFlow, "雨水管道计算充满度", 1.0, "", LimitSense::Equal, "GB 50014-2021",
     "第5.2.4条第2款", "雨水管道和合流管道应按满流计算"},
    {DesignCheckKind::PipeMinVelocity, "雨水管道满流流速", 0.75, "m/s", LimitSense::AtLeast, "GB 50014-2021",
     "第5.2.7条第2款", "最小设计流速：雨水管道和合流管道在满流时应为0.75m/s"},
    {DesignCheckKind::ChannelMinVelocity, "明渠流速", 0.4, "m/s", LimitSense::AtLeast, "GB 50014-2021",
     "第5.2.7条第3款", "最小设计流速：明渠应为0.4m/s"},
    {DesignCheckKind::MetalPipeMaxVelocity, "金属管道流速", 10.0, "m/s", LimitSense::AtMost, "GB 50014-2021",
     "第5.2.5条第1款", "最大设计流速：金属管道宜为10.0m/s"},
    {DesignCheckKind::NonMetalPipeMaxVelocity, "非金属管道流速", 5.0, "m/s", LimitSense::AtMost, "GB 50014-2021",
     "第5.2.5条第2款", "最大设计流速：非金属管道宜为5.0m/s，经试验验证可适当提高"},
    // The figure is the ratio of full-pipe capacity to design flow (the flow itself differs
    // per segment): a pipe computed full that carries less than its design flow is no full
    // pipe any more.
    {DesignCheckKind::PipeCapacity, "雨水管道满流排水能力", 1.0, "L/s", LimitSense::AtLeast, "GB 50014-2021",
     "第5.2.4条第2款", "雨水管道和合流管道应按满流计算：满流排水能力不小于设计流量"},
};

// The shipped pipe materials by class.
constexpr std::array<const char*, 3> kMetalMaterials = {"铸铁管", "钢管", "球墨铸铁管"};
constexpr std::array<const char*, 5> kNonMetalMaterials = {"塑料管", "HDPE双壁波纹管", "PVC-U管(室外)", "混凝土管",
                                                          "钢筋混凝土管"};
// What other names say: non-metal words are looked for first (钢筋混凝土, 玻璃钢 hold 钢).
constexpr std::array<const char*, 6> kNonMetalWords = {"混凝土", "塑料", "玻璃钢", "PVC", "PE", "PP"};
constexpr std::array<const char*, 3> kMetalWords = {"铸铁", "钢管", "铜管"};

// Velocities are checked as the report and the segment table show them.
double shownVelocity(double v) { return RoundHalfUp(2, v); }

const char* senseSign(LimitSense sense) {
    switch (sense) {
    case LimitSense::AtLeast: return "≥";
    case LimitSense::AtMost: return "≤";
    case LimitSense::Equal: return "=";
    }
    return "";
}

// Column widths of the section's lines, in the report font's pixels.
constexpr int kSubjectColumn = 170;
constexpr int kLimitColumn = 115;
constexpr int kVerdictColumn = 45;
const char* const CRLF = "\r\n";

}  // namespace

std::string DesignLimit::source() const { return std::string(standard) + " " + clause; }

const std::vector<DesignLimit>& designLimits() { return kLimits; }

const DesignLimit& designLimit(DesignCheckKind kind) {
    for (const auto& row : kLimits)
        if (row.kind == kind) return row;
    throw std::logic_error("no design limit of this kind");
}

// A fill ratio reads with one decimal ("1.0"), everything else in general number text.
std::string DesignFinding::valueText() const {
    if (kind == DesignCheckKind::PipeCapacity) return FormatGeneral(value) + "L/s";
    if (kind == DesignCheckKind::PipeFullFlow) return text::FormatFixed(1, value);
    return FormatGeneral(value) + limit().unit;
}

std::string DesignFinding::limitText() const {
    const DesignLimit& l = limit();
    if (kind == DesignCheckKind::PipeFullFlow) return senseSign(l.sense) + text::FormatFixed(1, l.limit) + "（满流）";
    if (kind == DesignCheckKind::PipeCapacity) return senseSign(l.sense) + std::string("设计流量") + FormatGeneral(reference) + l.unit;
    return senseSign(l.sense) + FormatGeneral(l.limit) + l.unit;
}

std::string DesignFinding::shortText() const {
    const DesignLimit& l = limit();
    return std::string(l.subject) + valueText() + "，应" + limitText() + "（" + l.source() + "）";
}

bool DesignCheckResult::allPassed() const {
    return std::all_of(findings.begin(), findings.end(), [](const DesignFinding& f) { return f.passed; });
}

PipeMaterialClass pipeMaterialClass(std::string_view material) {
    auto listed = [&](const auto& names) {
        return std::any_of(names.begin(), names.end(), [&](const char* n) { return material == n; });
    };
    auto says = [&](const auto& words) {
        return std::any_of(words.begin(), words.end(),
                           [&](const char* w) { return material.find(w) != std::string_view::npos; });
    };
    if (listed(kMetalMaterials)) return PipeMaterialClass::Metal;
    if (listed(kNonMetalMaterials)) return PipeMaterialClass::NonMetal;
    if (says(kNonMetalWords)) return PipeMaterialClass::NonMetal;
    if (says(kMetalWords)) return PipeMaterialClass::Metal;
    return PipeMaterialClass::Unknown;
}

DesignFinding checkLimit(DesignCheckKind kind, double value) {
    const DesignLimit& l = designLimit(kind);
    DesignFinding f;
    f.kind = kind;
    f.value = value;
    switch (l.sense) {
    case LimitSense::AtLeast: f.passed = value >= l.limit; break;
    case LimitSense::AtMost: f.passed = value <= l.limit; break;
    case LimitSense::Equal: f.passed = value == l.limit; break;
    }
    return f;
}

DesignCheckResult checkPipeVelocity(const std::string& material, double velocity_ms) {
    DesignCheckResult r;
    const double v = shownVelocity(velocity_ms);
    r.findings.push_back(checkLimit(DesignCheckKind::PipeMinVelocity, v));
    switch (pipeMaterialClass(material)) {
    case PipeMaterialClass::Metal: r.findings.push_back(checkLimit(DesignCheckKind::MetalPipeMaxVelocity, v)); break;
    case PipeMaterialClass::NonMetal:
        r.findings.push_back(checkLimit(DesignCheckKind::NonMetalPipeMaxVelocity, v));
        break;
    case PipeMaterialClass::Unknown:
        r.notes.push_back("管材“" + material + "”未归入金属或非金属管道，最大设计流速未校核");
        break;
    }
    return r;
}

DesignFinding checkPipeCapacity(double capacity_ls, double designFlow_ls) {
    DesignFinding f;
    f.kind = DesignCheckKind::PipeCapacity;
    f.value = capacity_ls;
    f.reference = designFlow_ls;
    // Compared at the design flow's two decimals: a pipe the pass sized for the unrounded
    // flow is not failed by the last digit of two rounded texts.
    f.passed = RoundHalfUp(2, capacity_ls) >= RoundHalfUp(2, designFlow_ls);
    return f;
}

DesignCheckResult checkChannelVelocity(double velocity_ms) {
    DesignCheckResult r;
    r.findings.push_back(checkLimit(DesignCheckKind::ChannelMinVelocity, shownVelocity(velocity_ms)));
    return r;
}

DesignCheckResult checkCalculation(CalcMode mode, const TAllData& d, bool sized) {
    DesignCheckResult r;
    if (mode == CalcMode::RoofSingle || mode == CalcMode::RoofMulti) {
        r.notes.push_back("屋面雨水排水（GB 50015-2019）的限值未收录，本模式不作校核");
        return r;
    }
    if (mode != CalcMode::OutdoorEstimate) return r;
    if (!sized) {
        r.notes.push_back("本次计算未进行管渠计算，不作校核");
        return r;
    }
    if (!d.A_横管状态) {
        r.notes.push_back("未求得管渠尺寸，流速不作校核");
        return r;
    }
    if (isChannelMaterial(d.A_管道材质)) return checkChannelVelocity(d.A_明沟流速_ms);
    // The outdoor pipe is sized at fill 1.0.
    r.findings.push_back(checkLimit(DesignCheckKind::PipeFullFlow, 1.0));
    DesignCheckResult v = checkPipeVelocity(d.A_管道材质, d.A_横管流速_ms);
    r.findings.insert(r.findings.end(), v.findings.begin(), v.findings.end());
    r.notes.insert(r.notes.end(), v.notes.begin(), v.notes.end());
    r.notes.push_back(kMinDiameterSlopeNotChecked);
    return r;
}

void appendDesignCheckSection(std::string& report, const DesignCheckResult& result,
                              const text::TextWidthFunction& measure) {
    auto pad = [&](std::string t, int width) { return PadToWidth(std::move(t), width, U' ', measure); };
    report += kDesignCheckHeading;
    report += CRLF;
    for (const DesignFinding& f : result.findings) {
        const DesignLimit& l = f.limit();
        report += pad("  " + std::string(l.subject) + " " + f.valueText(), kSubjectColumn);
        report += pad("规定" + f.limitText(), kLimitColumn);
        report += pad(f.verdict(), kVerdictColumn);
        report += l.source();
        report += CRLF;
    }
    for (const std::string& note : result.notes) report += "  注：" + note + CRLF;
    report += CRLF;
}

}  // namespace pluvora::calc
