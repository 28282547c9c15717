// The commands of the segment table as the window offers them: the six toolbar buttons, the
// pop-up menu with its shortcuts, the questions asked before a command changes the table,
// the file dialogs' filters, and the pixel rules of the table and its full-window view.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "network/SegmentTable.h"

namespace pluvora::network {

// The toolbar, left to right; one handler dispatches on the tag.
enum class DetailButton : int { Input = 1, Save = 2, Load = 3, Preliminary = 4, Export = 5, Recalc = 6 };
struct DetailButtonSpec {
    DetailButton tag;
    const char* caption;
    const char* hint;
};
// In toolbar order: 输入数据, 保存数据, 载入数据, 初  算, 复  算, 输出结果.
const std::vector<DetailButtonSpec>& detailToolbar();
inline constexpr int kToolbarGap = 4;
// Each button's width for a panel of this client width: (width − 20) / 6, whole pixels.
int toolbarButtonWidth(int panelClientWidth);

// The table's pop-up menu, in order; a null name is a separator.
enum class SegmentCommand { Add, Modify, Insert, Delete, MoveUp, MoveDown, ClearAll, Maximise, None };
struct SegmentMenuEntry {
    const char* name;      // the item's control name
    const char* caption;
    const char* shortcut;  // key sequence in portable text ("Ctrl+Ins"), "" when none
    SegmentCommand command;
};
const std::vector<SegmentMenuEntry>& segmentMenu();

// What "插入一行" does: add when no data row is current or the table is empty.
SegmentCommand insertCommandFor(const SegmentTable& table, int currentRow);

// Questions and notices (caption, text).
struct DetailQuestion {
    const char* caption;
    std::string text;
};
// "确定要删除管段“%s”吗？" with the trimmed segment number of the row (caption "删除").
DetailQuestion deleteQuestion(const SegmentTable& table, int row);
DetailQuestion clearQuestion();   // "确定要清空所有的数据吗？" (caption "确认")
DetailQuestion loadQuestion();    // "载入数据会使现有的数据丢失，继续吗？" (caption "询问")
// Loading asks first when row 1 holds a segment number.
bool loadAsksFirst(const SegmentTable& table);

// A file dialog's filter text "display|pattern|display|pattern" as pairs. A pattern "*.*"
// stands for every file.
struct DialogFilter {
    std::string display;
    std::vector<std::string> patterns;
};
std::vector<DialogFilter> parseDialogFilter(std::string_view filterText);
inline constexpr const char* kDetailSaveFilter = "文本文件（*.txt）|*.txt|文本文件（*.*）|*.*";
inline constexpr const char* kDetailOpenFilter = "文本文件（*.txt）|*.txt|  所有文件（*.*）|*.*";
inline constexpr const char* kWorkbookFilter = "EXCEL表格文件（*.xlsx）|*.xlsx|所有文件（*.*）|*.*";

// Column widths: each header text's width + 10 pixels, column 13 120 pixels.
std::vector<int> segmentColumnWidths(const std::function<int(std::string_view)>& textWidth);
inline constexpr int kSegmentRowHeight = 22;
// The full-window table: width = sum of (column width + 4) + 10, height 518.
int maximisedTableWidth(const std::vector<int>& columnWidths);
inline constexpr int kMaximisedTableHeight = 518;
inline constexpr const char* kMaximisedCaption = "室外详算";

}  // namespace pluvora::network
