// The main window's menus, the formula display's context menu and the buttons "添加" and
// "修改": every control that opens another window or runs a command, in one table. A
// control is enabled once its command has a handler, so connecting a new window is one
// line where the main window sets its handlers:
//
//     actions->setHandler(WindowCommand::About, [this](int) { AboutDialog(this).exec(); });
//
// Controls of one command share the handler; the int is the control's tag (1, 2, 3 for
// the picture formats BMP, JPG, PNG; 1 for adding and 2 for modifying a formula).
#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QPushButton;
class QWidget;

enum class WindowCommand {
    AreaIllustration,  // "显示适用范围图示" (a check, kept in the settings)
    PipeEditor,        // "编辑管道参数"
    Exit,              // "退出"
    SavePicture,       // "保存公式图片(BMP/JPG/PNG格式)", tag = format
    AddFormula,        // "添加新公式", "添加"
    ModifyFormula,     // "修改公式", "修改", "编辑公式"
    DeleteFormula,     // "删除公式"
    PipeTool,          // "雨水管优化计算"
    ChannelTool,       // "矩形(梯形)明沟计算"
    Help,              // "帮助"
    Update,            // "检查更新..."
    DiscussionGroup,   // "加QQ讨论群"
    About,             // "关于"
    IdfCurves,         // "暴雨强度曲线"
    DesignStorm,       // "设计雨型"
    FormulaFit,        // "公式推求"
    Count
};

class WindowActions : public QObject {
    Q_OBJECT
public:
    // Builds the menu bar of window and the formula context menu.
    explicit WindowActions(QMainWindow* window);
    // Builds the buttons "添加" and "修改" at the end of the top row of group.
    void addFormulaButtons(QWidget* group);

    // Connects every control of the command and enables it.
    void setHandler(WindowCommand command, std::function<void(int tag)> handler);
    // Enables or disables the controls of a command that has a handler (a command without
    // one stays disabled).
    void setAvailable(WindowCommand command, bool available);

    QAction* areaIllustration() const { return areaIllustration_; }
    QMenu* formulaMenu() const { return PopupMenuFormula; }

private:
    void bind(QObject* control, WindowCommand command, int tag);
    void run(WindowCommand command, int tag);
    // The controls of each command: QActions and QPushButtons.
    std::vector<QObject*>& controls(WindowCommand command) { return controls_[static_cast<std::size_t>(command)]; }

    std::array<std::vector<QObject*>, static_cast<std::size_t>(WindowCommand::Count)> controls_;
    std::array<std::function<void(int)>, static_cast<std::size_t>(WindowCommand::Count)> handlers_;
    QAction* areaIllustration_ = nullptr;
    QMenu* PopupMenuFormula = nullptr;
};
