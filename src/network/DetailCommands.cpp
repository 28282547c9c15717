#include "network/DetailCommands.h"

#include "text/Text.h"

namespace pluvora::network {

const std::vector<DetailButtonSpec>& detailToolbar() {
    static const std::vector<DetailButtonSpec> buttons = {
        {DetailButton::Input, "输入数据", "输入原始数据"},
        {DetailButton::Save, "保存数据", "保存数据"},
        {DetailButton::Load, "载入数据", "载入保存的数据"},
        {DetailButton::Preliminary, "初  算", "锁定坡度自动计算"},
        {DetailButton::Recalc, "复  算", "锁定管径、坡度自动计算"},
        {DetailButton::Export, "输出结果", "输入计算书到excel表格"},
    };
    return buttons;
}

int toolbarButtonWidth(int panelClientWidth) { return (panelClientWidth - 20) / 6; }

const std::vector<SegmentMenuEntry>& segmentMenu() {
    using C = SegmentCommand;
    static const std::vector<SegmentMenuEntry> menu = {
        {"mni_Add", "添加 ...", "", C::Add},
        {"mni_Modify", "修改 ...", "", C::Modify},
        {"mni_InsertRow", "插入一行", "Ctrl+Ins", C::Insert},
        {"mni_DeleteRow", "删除一行", "Ctrl+Del", C::Delete},
        {nullptr, nullptr, "", C::None},
        {"mni_MoveUp", "向上移动", "Ctrl+U", C::MoveUp},
        {"mni_MoveDown", "向下移动", "Ctrl+D", C::MoveDown},
        {nullptr, nullptr, "", C::None},
        {"mni_ClearAll", "清空所有数据", "", C::ClearAll},
        {nullptr, nullptr, "", C::None},
        {"mni_MaxCalcArea", "最大化计算区", "F11", C::Maximise},
    };
    return menu;
}

SegmentCommand insertCommandFor(const SegmentTable& table, int currentRow) {
    const bool dataRow = currentRow >= 1 && currentRow < table.rowCount();
    return !dataRow || table.isEmpty() ? SegmentCommand::Add : SegmentCommand::Insert;
}

DetailQuestion deleteQuestion(const SegmentTable& table, int row) {
    return {"删除", "确定要删除管段“" + text::Excerpt(text::Trim(table.cell(kColNumber, row))) + "”吗？"};
}

DetailQuestion clearQuestion() { return {"确认", "确定要清空所有的数据吗？"}; }

DetailQuestion loadQuestion() { return {"询问", "载入数据会使现有的数据丢失，继续吗？"}; }

bool loadAsksFirst(const SegmentTable& table) { return !text::TrimView(table.cell(kColNumber, 1)).empty(); }

std::vector<DialogFilter> parseDialogFilter(std::string_view filterText) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = filterText.find('|', start);
        parts.emplace_back(filterText.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    std::vector<DialogFilter> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        DialogFilter f{parts[i], {}};
        std::string_view patterns = parts[i + 1];
        std::size_t from = 0;
        while (from <= patterns.size()) {
            const std::size_t semi = patterns.find(';', from);
            const std::string p = text::Trim(patterns.substr(from, semi == std::string_view::npos ? std::string_view::npos
                                                                                                  : semi - from));
            if (!p.empty()) f.patterns.push_back(p == "*.*" ? "*" : p);
            if (semi == std::string_view::npos) break;
            from = semi + 1;
        }
        filters.push_back(std::move(f));
    }
    return filters;
}

std::vector<int> segmentColumnWidths(const std::function<int(std::string_view)>& textWidth) {
    std::vector<int> widths;
    for (int c = 0; c < kSegmentColumns; ++c) widths.push_back(c == kColMaterial ? 120 : textWidth(kSegmentHeaders[c]) + 10);
    return widths;
}

int maximisedTableWidth(const std::vector<int>& columnWidths) {
    int width = 10;
    for (int w : columnWidths) width += w + 4;
    return width;
}

}  // namespace pluvora::network
