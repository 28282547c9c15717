#include <gtest/gtest.h>

#include "network/DetailCommands.h"
#include "text/Text.h"

using namespace pluvora::network;

namespace {

SegmentTable withRows(int n) {
    SegmentTable t;
    SegmentInput in;
    in.length = 10;
    in.material = "塑料管";
    for (int i = 0; i < n; ++i) t.writeSegmentRow(SegmentEditMode::Add, in);
    return t;
}

}  // namespace

TEST(DetailCommands, ToolbarOrderTagsAndWidths) {
    std::vector<int> tags;
    for (const auto& b : detailToolbar()) tags.push_back(static_cast<int>(b.tag));
    EXPECT_EQ(tags, (std::vector<int>{1, 2, 3, 4, 6, 5}));
    EXPECT_STREQ(detailToolbar()[3].caption, "初  算");
    EXPECT_STREQ(detailToolbar()[4].hint, "锁定管径、坡度自动计算");
    // Six buttons and five gaps of 4 span the panel when the width divides evenly; the
    // remainder of the division is dropped.
    EXPECT_EQ(toolbarButtonWidth(620), 100);
    EXPECT_EQ(6 * toolbarButtonWidth(620) + 5 * kToolbarGap, 620);
    EXPECT_EQ(toolbarButtonWidth(625), 100);
    EXPECT_EQ(toolbarButtonWidth(626), 101);
}

TEST(DetailCommands, MenuOrderAndShortcuts) {
    std::vector<std::string> items;
    for (const auto& e : segmentMenu()) items.push_back(e.caption ? std::string(e.caption) + "|" + e.shortcut : "-");
    EXPECT_EQ(items, (std::vector<std::string>{"添加 ...|", "修改 ...|", "插入一行|Ctrl+Ins", "删除一行|Ctrl+Del", "-",
                                               "向上移动|Ctrl+U", "向下移动|Ctrl+D", "-", "清空所有数据|", "-",
                                               "最大化计算区|F11"}));
}

TEST(DetailCommands, InsertOnAnEmptyTableOrWithoutCurrentRowAdds) {
    const SegmentTable empty;
    const SegmentTable three = withRows(3);
    EXPECT_EQ(insertCommandFor(empty, 1), SegmentCommand::Add);
    EXPECT_EQ(insertCommandFor(three, 0), SegmentCommand::Add);
    EXPECT_EQ(insertCommandFor(three, 4), SegmentCommand::Add);
    EXPECT_EQ(insertCommandFor(three, 1), SegmentCommand::Insert);
    EXPECT_EQ(insertCommandFor(three, 3), SegmentCommand::Insert);
}

TEST(DetailCommands, Questions) {
    SegmentTable t = withRows(2);
    t.setCell(kColNumber, 2, " 2-3 ");
    const DetailQuestion del = deleteQuestion(t, 2);
    EXPECT_STREQ(del.caption, "删除");
    EXPECT_EQ(del.text, "确定要删除管段“2-3”吗？");
    // A segment number pasted by mistake as a whole paragraph is quoted at a readable length.
    t.setCell(kColNumber, 2, "2-" + std::string(5000, '9'));
    EXPECT_EQ(deleteQuestion(t, 2).text,
              "确定要删除管段“2-" + std::string(pluvora::text::kExcerptCharacters - 2, '9') + "…”吗？");
    EXPECT_STREQ(clearQuestion().caption, "确认");
    EXPECT_EQ(clearQuestion().text, "确定要清空所有的数据吗？");
    EXPECT_STREQ(loadQuestion().caption, "询问");
    EXPECT_EQ(loadQuestion().text, "载入数据会使现有的数据丢失，继续吗？");
    EXPECT_TRUE(loadAsksFirst(t));
    EXPECT_FALSE(loadAsksFirst(SegmentTable()));
}

TEST(DetailCommands, DialogFilters) {
    const auto save = parseDialogFilter(kDetailSaveFilter);
    ASSERT_EQ(save.size(), 2u);
    EXPECT_EQ(save[0].display, "文本文件（*.txt）");
    EXPECT_EQ(save[0].patterns, (std::vector<std::string>{"*.txt"}));
    EXPECT_EQ(save[1].display, "文本文件（*.*）");
    EXPECT_EQ(save[1].patterns, (std::vector<std::string>{"*"}));
    const auto open = parseDialogFilter(kDetailOpenFilter);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[1].display, "  所有文件（*.*）");
    const auto book = parseDialogFilter(kWorkbookFilter);
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[0].patterns, (std::vector<std::string>{"*.xlsx"}));
    const auto several = parseDialogFilter("表格|*.xls;*.xlsx|odd");
    ASSERT_EQ(several.size(), 1u);
    EXPECT_EQ(several[0].patterns, (std::vector<std::string>{"*.xls", "*.xlsx"}));
}

TEST(DetailCommands, ColumnWidthsAndFullWindowWidth) {
    const auto widths = segmentColumnWidths(pluvora::text::defaultTextWidth);
    ASSERT_EQ(widths.size(), 20u);
    for (int c = 0; c < kSegmentColumns; ++c) {
        SCOPED_TRACE(c);
        const int expected = c == kColMaterial ? 120 : pluvora::text::defaultTextWidth(kSegmentHeaders[c]) + 10;
        EXPECT_EQ(widths[static_cast<std::size_t>(c)], expected);
    }
    int sum = 0;
    for (int w : widths) sum += w + 4;
    EXPECT_EQ(maximisedTableWidth(widths), sum + 10);
    EXPECT_EQ(maximisedTableWidth({}), 10);
}
