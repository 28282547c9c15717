#include "calc/ModeDefaults.h"

#include "calc/MaterialRecord.h"

namespace pluvora::calc {

namespace {

using F = InputField;

bool isChannel(const std::string& material) { return isChannelMaterial(material); }

// Drops the last UTF-8 character of a text.
std::string withoutLastCharacter(const std::string& text) {
    if (text.empty()) return text;
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return text.substr(0, i);
}

// Modes 1 to 4 in modeText: roof single, roof multi, outdoor estimate, outdoor detailed.
constexpr std::array<InputRow, kInputFieldCount> kRows = {{
    {F::RepeatYear, "EditRepeatYear", "btn_RepeatYear", "重现期P(年)：", "[重现期P]", "重现期", true, "P", "",
     {"5", "5", "3", "3"}},
    {F::StormTime, "EditStormTime", "btn_StormTime", "降雨历时t(分钟)：", nullptr, "降雨历时", true, "t", "",
     {"5", "5", "20", "10"}},
    {F::FlowArea, "EditFlowArea", "btn_FlowArea", "汇水面积F(m²)：", "[汇水面积F]", "汇水面积", true, "area", "",
     {nullptr, nullptr, nullptr, nullptr}},
    {F::RunoffCoefficient, "EditRunoffCoefficient", "btn_RunoffCoefficient", "综合径流系数ψ：", "[综合径流系数ψ]",
     "综合径流系数", true, "psi", "", {"1.00", "1.00", "0.65", "0.65"}},
    {F::PipeNum, "EditPipeNum", "btn_CalcAreaNum", "管道数量n：", "[管道数量]", "管道数量", true, "pipes", "",
     {"1", "1", "1", nullptr}},
    {F::HengGuanPoDu, "EditHengGuanPoDu", "btn_HengGuanPoDu", "排出管坡度(‰)：", nullptr, "横管坡度", true, "slope", "",
     {"10.0", "10.0", "5.0", "3.0"}},
    {F::XuanDiaoGuanPoDu, "EditXuanDiaoGuanPoDu", "btn_XuanDiaoGuanPoDu", "悬吊管坡度(‰)：", "[悬吊管坡度]",
     "悬吊管坡度", true, "hanging-slope", "", {nullptr, "10.0", nullptr, nullptr}},
    {F::FlowK, "EditFlowK", "btn_FlowK", "流量校正系数k：", "[流量校正系数k]", "流量校正系数", true, "k", "",
     {"1.0", "1.0", nullptr, nullptr}},
    {F::GouKuan, "EditGouKuan", "btn_GouKuan", "明沟底宽(m)：", "[明沟宽度]", "明沟宽", false, "width", "0.40",
     {nullptr, nullptr, "0.40", "0.40"}},
    {F::GouCuCaoXiShu, "EditGouCuCaoXiShu", "btn_GouCuCaoXiShu", "明沟粗糙系数：", "[明沟粗糙系数]", "明沟粗糙系数",
     false, "roughness", "0.013", {nullptr, nullptr, "0.013", nullptr}},
    {F::BianPoXiShu, "EditBianPoXiShu", "btn_BianPoXiShu", "边坡系数：", "[边坡系数]", nullptr, false, "side-slope",
     "2.0", {nullptr, nullptr, nullptr, nullptr}},
}};

constexpr bool rowsInFieldOrder() {
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (static_cast<std::size_t>(kRows[i].field) != i) return false;
    return true;
}
static_assert(rowsInFieldOrder(), "the input rows follow the order of InputField");

}  // namespace

const char* modeCaption(CalcMode mode) {
    switch (mode) {
    case CalcMode::RoofSingle: return "屋面单斗重力流";
    case CalcMode::RoofMulti: return "屋面多斗重力流";
    case CalcMode::OutdoorEstimate: return "室外估算";
    case CalcMode::OutdoorDetailed: return "室外详算";
    }
    return "";
}

std::optional<CalcMode> modeFromNumber(int number) {
    if (number < 1 || number > 4) return std::nullopt;
    return static_cast<CalcMode>(number);
}

const std::array<InputRow, kInputFieldCount>& inputRows() { return kRows; }

const InputRow& inputRow(InputField field) { return kRows[static_cast<std::size_t>(field)]; }

const char* editName(InputField field) { return inputRow(field).editName; }

const InputRow* inputRowForCliOption(std::string_view option) {
    for (const InputRow& row : kRows)
        if (option == row.cliOption) return &row;
    return nullptr;
}

std::optional<std::string> modeDefaultText(CalcMode mode, InputField field) {
    const char* text = inputRow(field).modeText[static_cast<std::size_t>(static_cast<int>(mode) - 1)];
    if (!text) return std::nullopt;
    return std::string(text);
}

void applyModeDefaults(CalcMode mode, InputTexts& texts) {
    for (std::size_t i = 0; i < kInputFieldCount; ++i) {
        auto field = static_cast<InputField>(i);
        if (auto text = modeDefaultText(mode, field)) texts[field] = *text;
    }
}

InputTexts initialInputTexts() {
    InputTexts texts;
    for (const InputRow& row : kRows) texts[row.field] = row.initialText;
    return texts;
}

InputTexts defaultInputTexts(CalcMode mode) {
    InputTexts texts = initialInputTexts();
    applyModeDefaults(mode, texts);
    return texts;
}

std::optional<std::size_t> modeMaterialIndex(CalcMode mode, std::size_t listSize) {
    const std::size_t index = static_cast<int>(mode) <= 2 ? 3 : 7;
    if (index >= listSize) return std::nullopt;
    return index;
}

void adjustChannelEntries(CalcMode mode, std::vector<std::string>& materials) {
    const bool endsWithChannels = !materials.empty() && materials.back() == kTrapChannel;
    if (static_cast<int>(mode) <= 2) {
        if (endsWithChannels) materials.resize(materials.size() >= 2 ? materials.size() - 2 : 0);
    } else if (!endsWithChannels) {
        materials.emplace_back(kRectChannel);
        materials.emplace_back(kTrapChannel);
    }
}

bool fieldShown(CalcMode mode, const std::string& material, InputField field) {
    const int m = static_cast<int>(mode);
    const bool channel = m >= 3 && isChannel(material);
    switch (field) {
    case F::RepeatYear:
    case F::StormTime:
    case F::HengGuanPoDu: return true;
    case F::FlowArea:
    case F::RunoffCoefficient:
    case F::PipeNum: return m != 4;
    case F::XuanDiaoGuanPoDu: return m == 2;
    case F::FlowK: return m <= 2;
    case F::GouKuan: return channel;
    case F::GouCuCaoXiShu: return channel;
    case F::BianPoXiShu: return channel && material == kTrapChannel;
    }
    return false;
}

std::string fieldCaption(CalcMode mode, const std::string& material, InputField field) {
    const int m = static_cast<int>(mode);
    const bool channel = m >= 3 && isChannel(material);
    switch (field) {
    case F::StormTime:
        if (m == 4) return "地面集水t1(分钟)：";
        break;
    case F::PipeNum:
        if (m == 3 && channel) return "明沟数量n：";
        break;
    case F::HengGuanPoDu:
        if (m <= 2) break;
        if (channel) return "明沟坡度(‰)：";
        return m == 3 ? "坡度(‰)：" : "默认坡度(‰)：";
    default: break;
    }
    return inputRow(field).caption;
}

std::string materialCaption(CalcMode mode) {
    return mode == CalcMode::OutdoorDetailed ? "默认管道材质：" : "管道材质：";
}

std::string fieldCheckName(CalcMode mode, const std::string& material, InputField field) {
    if (const char* name = inputRow(field).checkName) return name;
    return "[" + withoutLastCharacter(fieldCaption(mode, material, field)) + "]";
}

}  // namespace pluvora::calc
