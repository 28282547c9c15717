#include "ui/WindowActions.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {

using C = WindowCommand;

// One entry of a menu: its control name, text, tag and command; a null name is a separator.
struct MenuEntry {
    const char* name;
    const char* text;
    int tag;
    WindowCommand command;
};
struct MenuDef {
    const char* name;
    const char* title;
    std::vector<MenuEntry> entries;
};

const MenuEntry kSeparator{nullptr, nullptr, 0, C::Count};

const std::vector<MenuDef>& menuBarDefs() {
    static const std::vector<MenuDef> def = {
        {"menu_File", "文件(&F)",
         {{"menu_ShowAreaDefine", "显示适用范围图示", 0, C::AreaIllustration},
          kSeparator,
          {"menu_PipeInfo", "编辑管道参数", 0, C::PipeEditor},
          kSeparator,
          {"menu_Exit", "退出", 0, C::Exit}}},
        {"menu_Edit", "编辑(&E)",
         {{"menu_SaveBmp", "保存公式图片(BMP格式)", 1, C::SavePicture},
          {"menu_SaveJpg", "保存公式图片(JPG格式)", 2, C::SavePicture},
          {"menu_SavePng", "保存公式图片(PNG格式)", 3, C::SavePicture},
          {"menu_IdfCurves", "暴雨强度曲线", 0, C::IdfCurves},
          {"menu_DesignStorm", "设计雨型", 0, C::DesignStorm},
          {"menu_FormulaFit", "公式推求", 0, C::FormulaFit},
          kSeparator,
          {"menu_Add", "添加新公式", 1, C::AddFormula},
          {"menu_modify", "修改公式", 2, C::ModifyFormula},
          kSeparator,
          {"menu_Del", "删除公式", 0, C::DeleteFormula}}},
        {"menu_Tools", "工具(&T)",
         {{"menu_PipeCalc", "雨水管优化计算", 1, C::PipeTool}, {"menu_RectDitchCalc", "矩形(梯形)明沟计算", 2, C::ChannelTool}}},
        {"menu_HelpMenu", "帮助(&H)",
         {{"menu_Help", "帮助", 0, C::Help},
          {"menu_Update", "检查更新...", 0, C::Update},
          kSeparator,
          {"menu_QQ", "加QQ讨论群", 0, C::DiscussionGroup},
          kSeparator,
          {"menu_About", "关于", 0, C::About}}},
    };
    return def;
}

const MenuDef& formulaMenuDef() {
    static const MenuDef def = {"PopupMenuFormula", "",
                                  {{"pm_SaveBmp", "保存公式图片(BMP格式)", 1, C::SavePicture},
                                   {"pm_SaveJpg", "保存公式图片(JPG格式)", 2, C::SavePicture},
                                   {"pm_SavePng", "保存公式图片(PNG格式)", 3, C::SavePicture},
                                   {"pm_IdfCurves", "暴雨强度曲线", 0, C::IdfCurves},
                                   {"pm_DesignStorm", "设计雨型", 0, C::DesignStorm},
                                   kSeparator,
                                   {"pm_EditFormula", "编辑公式", 0, C::ModifyFormula},
                                   {"pm_DelFormula", "删除公式", 0, C::DeleteFormula}}};
    return def;
}

void setControlEnabled(QObject* control, bool on) {
    if (auto* action = qobject_cast<QAction*>(control)) action->setEnabled(on);
    if (auto* button = qobject_cast<QPushButton*>(control)) button->setEnabled(on);
}

}  // namespace

WindowActions::WindowActions(QMainWindow* window) : QObject(window) {
    auto fill = [this](QMenu* menu, const MenuDef& def) {
        menu->setObjectName(def.name);
        for (const MenuEntry& e : def.entries) {
            if (!e.name) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(e.text));
            action->setObjectName(e.name);
            if (e.tag) action->setData(e.tag);
            bind(action, e.command, e.tag);
        }
    };
    QMenuBar* bar = window->menuBar();
    bar->setObjectName("MainMenu");
    for (const MenuDef& def : menuBarDefs()) fill(bar->addMenu(QString::fromUtf8(def.title)), def);
    PopupMenuFormula = new QMenu(window);
    fill(PopupMenuFormula, formulaMenuDef());

    areaIllustration_ = window->findChild<QAction*>("menu_ShowAreaDefine");
    areaIllustration_->setCheckable(true);
    areaIllustration_->setChecked(true);
}

void WindowActions::addFormulaButtons(QWidget* group) {
    auto* add = new QPushButton(QString::fromUtf8("添加"), group);
    add->setObjectName("ButtonAdd");
    add->setProperty("tag", 1);
    add->setGeometry(354, 18, 44, 24);
    bind(add, C::AddFormula, 1);
    auto* modify = new QPushButton(QString::fromUtf8("修改"), group);
    modify->setObjectName("ButtonModify");
    modify->setProperty("tag", 2);
    modify->setGeometry(400, 18, 44, 24);
    bind(modify, C::ModifyFormula, 2);
}

void WindowActions::bind(QObject* control, WindowCommand command, int tag) {
    controls(command).push_back(control);
    setControlEnabled(control, static_cast<bool>(handlers_[static_cast<std::size_t>(command)]));
    if (auto* action = qobject_cast<QAction*>(control))
        connect(action, &QAction::triggered, this, [this, command, tag] { run(command, tag); });
    if (auto* button = qobject_cast<QPushButton*>(control))
        connect(button, &QPushButton::clicked, this, [this, command, tag] { run(command, tag); });
}

void WindowActions::run(WindowCommand command, int tag) {
    if (const auto& handler = handlers_[static_cast<std::size_t>(command)]) handler(tag);
}

void WindowActions::setHandler(WindowCommand command, std::function<void(int tag)> handler) {
    handlers_[static_cast<std::size_t>(command)] = std::move(handler);
    setAvailable(command, true);
}

void WindowActions::setAvailable(WindowCommand command, bool available) {
    const bool on = available && static_cast<bool>(handlers_[static_cast<std::size_t>(command)]);
    for (QObject* c : controls(command)) setControlEnabled(c, on);
}
