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

const char* editName(InputField field) {
    switch (field) {
    case F::RepeatYear: return "EditRepeatYear";
    case F::StormTime: return "EditStormTime";
    case F::FlowArea: return "EditFlowArea";
    case F::RunoffCoefficient: return "EditRunoffCoefficient";
    case F::PipeNum: return "EditPipeNum";
    case F::HengGuanPoDu: return "EditHengGuanPoDu";
    case F::XuanDiaoGuanPoDu: return "EditXuanDiaoGuanPoDu";
    case F::FlowK: return "EditFlowK";
    case F::GouKuan: return "EditGouKuan";
    case F::GouCuCaoXiShu: return "EditGouCuCaoXiShu";
    case F::BianPoXiShu: return "EditBianPoXiShu";
    }
    return "";
}

std::optional<std::string> modeDefaultText(CalcMode mode, InputField field) {
    const int m = static_cast<int>(mode);
    const bool roof = m <= 2;
    switch (field) {
    case F::RepeatYear: return roof ? "5" : "3";
    case F::StormTime: return roof ? "5" : (m == 3 ? "20" : "10");
    case F::RunoffCoefficient: return roof ? "1.00" : "0.65";
    case F::HengGuanPoDu: return roof ? "10.0" : (m == 3 ? "5.0" : "3.0");
    case F::XuanDiaoGuanPoDu:
        if (m == 2) return "10.0";
        return std::nullopt;
    case F::PipeNum:
        if (m != 4) return "1";
        return std::nullopt;
    case F::FlowK:
        if (roof) return "1.0";
        return std::nullopt;
    case F::GouKuan:
        if (!roof) return "0.40";
        return std::nullopt;
    case F::GouCuCaoXiShu:
        if (m == 3) return "0.013";
        return std::nullopt;
    case F::FlowArea:
    case F::BianPoXiShu: return std::nullopt;
    }
    return std::nullopt;
}

void applyModeDefaults(CalcMode mode, InputTexts& texts) {
    for (std::size_t i = 0; i < kInputFieldCount; ++i) {
        auto field = static_cast<InputField>(i);
        if (auto text = modeDefaultText(mode, field)) texts[field] = *text;
    }
}

InputTexts initialInputTexts() {
    InputTexts texts;
    texts[F::GouKuan] = "0.40";
    texts[F::GouCuCaoXiShu] = "0.013";
    texts[F::BianPoXiShu] = "2.0";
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
    case F::RepeatYear: return "重现期P(年)：";
    case F::StormTime: return m == 4 ? "地面集水t1(分钟)：" : "降雨历时t(分钟)：";
    case F::FlowArea: return "汇水面积F(m²)：";
    case F::RunoffCoefficient: return "综合径流系数ψ：";
    case F::PipeNum: return (m == 3 && channel) ? "明沟数量n：" : "管道数量n：";
    case F::HengGuanPoDu:
        if (m <= 2) return "排出管坡度(‰)：";
        if (channel) return "明沟坡度(‰)：";
        return m == 3 ? "坡度(‰)：" : "默认坡度(‰)：";
    case F::XuanDiaoGuanPoDu: return "悬吊管坡度(‰)：";
    case F::FlowK: return "流量校正系数k：";
    case F::GouKuan: return "明沟底宽(m)：";
    case F::GouCuCaoXiShu: return "明沟粗糙系数：";
    case F::BianPoXiShu: return "边坡系数：";
    }
    return "";
}

std::string materialCaption(CalcMode mode) {
    return mode == CalcMode::OutdoorDetailed ? "默认管道材质：" : "管道材质：";
}

std::string fieldCheckName(CalcMode mode, const std::string& material, InputField field) {
    switch (field) {
    case F::StormTime:
    case F::HengGuanPoDu: return "[" + withoutLastCharacter(fieldCaption(mode, material, field)) + "]";
    case F::RepeatYear: return "[重现期P]";
    case F::FlowArea: return "[汇水面积F]";
    case F::RunoffCoefficient: return "[综合径流系数ψ]";
    case F::PipeNum: return "[管道数量]";
    case F::XuanDiaoGuanPoDu: return "[悬吊管坡度]";
    case F::FlowK: return "[流量校正系数k]";
    case F::GouKuan: return "[明沟宽度]";
    case F::GouCuCaoXiShu: return "[明沟粗糙系数]";
    case F::BianPoXiShu: return "[边坡系数]";
    }
    return "";
}

}  // namespace pluvora::calc
