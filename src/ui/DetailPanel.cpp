#include "ui/DetailPanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>

#include "calc/CalcSession.h"
#include "network/DetailFile.h"
#include "network/NetworkPass.h"
#include "network/SegmentEditor.h"
#include "network/WorkbookExport.h"
#include "text/Number.h"
#include "ui/BalloonHint.h"
#include "ui/DesktopServices.h"
#include "ui/FileDialogs.h"
#include "ui/NumberEditFilter.h"
#include "ui/SegmentGridModel.h"
#include "ui/UnitAddModifyData.h"
#include "ui/UnitDetailCalc.h"
#include "ui/UnitProfile.h"
#include "ui/UnitSwmmCheck.h"
#include "ui/ToolWindowKit.h"

using namespace pluvora::network;
using pluvora::calc::InputField;

namespace {

constexpr int kToolbarTop = 2;
constexpr int kToolbarHeight = 25;
constexpr int kTotalsHeight = 28;
constexpr int kTotalsEditWidth = 90;
constexpr int kSettingEditWidth = 60;
constexpr int kProfileButtonWidth = 80;
// The invert notes a box lists before it only counts the rest.
constexpr std::size_t kNotesShown = 20;

QString q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
QString q(const char* utf8) { return QString::fromUtf8(utf8); }
std::string u8(const QString& text) { return text.toStdString(); }

std::filesystem::path toPath(const QString& name) { return std::filesystem::path(name.toStdU16String()); }
QString fromPath(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(u8.data()), static_cast<qsizetype>(u8.size()));
}

// Paints the header text of column 0 into the grid's corner, above the segment numbers.
class CornerCaption : public QObject {
public:
    CornerCaption(QAbstractButton* corner, QString text) : QObject(corner), corner_(corner), text_(std::move(text)) {
        corner->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != corner_ || event->type() != QEvent::Paint) return false;
        QPainter painter(corner_);
        QStyleOptionHeader option;
        option.initFrom(corner_);
        option.rect = corner_->rect();
        option.text = text_;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        corner_->style()->drawControl(QStyle::CE_Header, &option, &painter, corner_);
        return true;
    }

private:
    QAbstractButton* corner_;
    QString text_;
};

}  // namespace

DetailPanel::DetailPanel(QFrame* frame, DetailPanelHost host) : QWidget(frame), frame_(frame), host_(std::move(host)) {
    setObjectName("DetailPanel");
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(this);
    buildToolbar();
    buildGrid();
    buildTotals();
    buildMenu();
}

DetailPanel::~DetailPanel() { delete editor_; }

TFormAddDetailData* DetailPanel::editor() const { return editor_; }

// ---------------------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------------------

void DetailPanel::buildToolbar() {
    for (const DetailButtonSpec& spec : detailToolbar()) {
        auto* button = new QPushButton(q(spec.caption), this);
        const int tag = static_cast<int>(spec.tag);
        button->setObjectName(QString("btn_XiangSuan%1").arg(tag));
        button->setProperty("tag", tag);
        button->setToolTip(q(spec.hint));
        connect(button, &QPushButton::clicked, this, [this, tag] { btn_XiangSuan1Click(tag); });
        toolbar_.push_back(button);
    }
}

void DetailPanel::buildGrid() {
    model_ = new SegmentGridModel(table_, this);
    SG_DetailCalc = new QTableView(this);
    SG_DetailCalc->setObjectName("SG_DetailCalc");
    SG_DetailCalc->setModel(model_);
    SG_DetailCalc->setItemDelegate(new MarkedCellDelegate(SG_DetailCalc));
    SG_DetailCalc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_DetailCalc->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_DetailCalc->setSelectionMode(QAbstractItemView::SingleSelection);
    SG_DetailCalc->setContextMenuPolicy(Qt::CustomContextMenu);
    SG_DetailCalc->setWordWrap(false);

    // Column 0 is the rows' header: it stays in view when the grid scrolls sideways.
    const QFontMetrics metrics(SG_DetailCalc->horizontalHeader()->font());
    const std::vector<int> widths = segmentColumnWidths([&metrics](std::string_view text) {
        return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });
    QHeaderView* rows = SG_DetailCalc->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(kSegmentRowHeight);
    rows->setDefaultSectionSize(kSegmentRowHeight);
    rows->setFixedWidth(widths[kColNumber]);
    rows->setDefaultAlignment(Qt::AlignCenter);
    SG_DetailCalc->setColumnHidden(kColNumber, true);
    QHeaderView* columns = SG_DetailCalc->horizontalHeader();
    columns->setHighlightSections(false);
    columns->setMinimumSectionSize(8);
    columnWidths_ = widths;
    // The node columns of a network: as wide as their headers, as the others.
    for (int c = kSegmentColumns; c < SegmentGridModel::kGridColumns; ++c) {
        columnWidths_.push_back(metrics.horizontalAdvance(SegmentGridModel::nodeColumnHeader(c)) + 10);
    }
    sizeColumns();
    if (auto* corner = SG_DetailCalc->findChild<QAbstractButton*>())
        new CornerCaption(corner, q(kSegmentHeaders[kColNumber].data()));

    connect(SG_DetailCalc, &QTableView::doubleClicked, this, [this] { ModifySegment(); });
    connect(rows, &QHeaderView::sectionDoubleClicked, this, [this](int row) {
        setCurrentRow(row + 1);
        ModifySegment();
    });
    connect(SG_DetailCalc, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu_StringGrid->popup(SG_DetailCalc->viewport()->mapToGlobal(pos)); });
}

void DetailPanel::updateGradeLine() {
    bool inverts = false;
    if (model_->showsNodes() && !table_.isEmpty())
        for (int r = 1; r <= table_.dataRowCount() && !inverts; ++r)
            inverts = !table_.cell(kColUpInvert, r).empty() && !table_.cell(kColDownInvert, r).empty();
    if (!inverts) {
        model_->setGradeLine(std::nullopt);
        return;
    }
    GradeLineRequest request = gradeLineInputs_;
    request.pipeRoughness = pluvora::calc::manningRoughness(host_.session().catalogue());
    std::optional<GradeLineOutcome> outcome;
    try {
        outcome = computeGradeLine(table_, request);
        if (outcome->inputError) outcome.reset();
    } catch (const std::exception&) {
        // A network that is no forest: the pass says why; the columns stay blank.
        outcome.reset();
    }
    model_->setGradeLine(std::move(outcome));
}

const std::optional<GradeLineOutcome>& DetailPanel::gradeLine() const { return model_->gradeLine(); }

void DetailPanel::setGradeLineInputs(const std::string& outfallLevel, const std::string& nodeLoss, const std::string& freeboard) {
    gradeLineInputs_.outfallLevelText = outfallLevel;
    gradeLineInputs_.nodeLossText = nodeLoss;
    gradeLineInputs_.freeboardText = freeboard;
    refresh();
}

void DetailPanel::reloadGrid() {
    const int columns = model_->columnCount();
    updateGradeLine();
    model_->reload();
    // The node columns come or go: every column gets its width again (widths the user
    // dragged stay while the columns do).
    if (model_->columnCount() != columns) sizeColumns();
}

void DetailPanel::sizeColumns() {
    QHeaderView* columns = SG_DetailCalc->horizontalHeader();
    const int count = std::min(model_->columnCount(), static_cast<int>(columnWidths_.size()));
    for (int c = 1; c < count; ++c) columns->resizeSection(c, columnWidths_[static_cast<std::size_t>(c)]);
}

void DetailPanel::buildTotals() {
    auto label = [this](const char* text) {
        auto* l = new QLabel(q(text), this);
        totalsRow_.push_back(l);
        return l;
    };
    auto total = [this](const char* name) {
        auto* e = new QLineEdit(QStringLiteral("0.00"), this);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        e->setStyleSheet("QLineEdit { color: gray; }");
        totalsRow_.push_back(e);
        return e;
    };
    label("管(沟)总长度：");
    edt_TotalPipeLength = total("edt_TotalPipeLength");
    label("m");
    label("区域总面积：");
    edt_TotalAreaNum = total("edt_TotalAreaNum");
    label("ha");

    // The invert settings, on a row of their own under the totals: used by the next 初算 or
    // 复算 of a table with ground elevations.
    settingsStart_ = totalsRow_.size();
    auto* filter = new toolkit::NumberEditFilter(this);
    auto setting = [&](const char* name, const QString& text, const char* placeholder, const QString& tip) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(name);
        e->setPlaceholderText(q(placeholder));
        e->setToolTip(tip);
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        e->setProperty("rowWidth", kSettingEditWidth);
        filter->watch(e);
        totalsRow_.push_back(e);
        return e;
    };
    label("最小覆土：");
    edt_MinCover = setting("edt_MinCover", q(pluvora::text::FormatGeneral(kDefaultMinCover_m)), "",
                           q("管顶最小覆土深度（地面至管顶），推算管内底标高时用；默认") +
                               q(pluvora::text::FormatGeneral(kDefaultMinCover_m)) + q("m"));
    label("m");
    label("明沟超高：");
    edt_Freeboard = setting("edt_Freeboard", q(pluvora::text::FormatGeneral(kDefaultFreeboard_m)), "",
                            q("明沟设计水面至地面（沟顶）的最小超高，推算明沟沟底标高时用；默认") +
                                q(pluvora::text::FormatGeneral(kDefaultFreeboard_m)) + q("m"));
    label("m");
    label("最大埋深：");
    edt_MaxDepth = setting("edt_MaxDepth", QString(), "不限",
                           q("最大埋深（地面至管内底），管内底更深时提示；不填则不检查"));
    label("m");
    // The buttons at the end of the settings row.
    auto rowButton = [this](const char* name, const char* caption, const char* tip, void (DetailPanel::*open)()) {
        auto* b = new QPushButton(q(caption), this);
        b->setObjectName(name);
        b->setToolTip(q(tip));
        b->setProperty("rowWidth", kProfileButtonWidth);
        connect(b, &QPushButton::clicked, this, [this, open] { (this->*open)(); });
        totalsRow_.push_back(b);
        return b;
    };
    btn_Profile = rowButton("btn_Profile", "纵断面图", "绘制从起端节点到出口的纵断面图", &DetailPanel::ShowProfile);
    btn_SwmmCheck = rowButton("btn_SwmmCheck", "模型校核",
                              "把已计算的管网写成SWMM 5模型，在设计暴雨下运行计算程序并对照设计流量",
                              &DetailPanel::ShowSwmmCheck);
    balloon_ = new BalloonHint(this);
}

void DetailPanel::buildMenu() {
    PopupMenu_StringGrid = new QMenu(this);
    PopupMenu_StringGrid->setObjectName("PopupMenu_StringGrid");
    for (const SegmentMenuEntry& e : segmentMenu()) {
        if (!e.name) {
            PopupMenu_StringGrid->addSeparator();
            continue;
        }
        QAction* action = PopupMenu_StringGrid->addAction(q(e.caption));
        action->setObjectName(e.name);
        if (*e.shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(e.shortcut), QKeySequence::PortableText));
            // The shortcuts work wherever the panel goes (the full-window table too).
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            frame_->addAction(action);
        }
        if (e.command == SegmentCommand::Maximise) action->setCheckable(true);
        const SegmentCommand command = e.command;
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        items_.emplace_back(command, action);
    }
    // The profile and the model check also from the menu: in a narrow window their buttons
    // at the end of the settings row lie beyond its edge.
    PopupMenu_StringGrid->addSeparator();
    QAction* profile = PopupMenu_StringGrid->addAction(q("纵断面图"));
    profile->setObjectName("mnu_Profile");
    connect(profile, &QAction::triggered, this, [this] { ShowProfile(); });
    QAction* check = PopupMenu_StringGrid->addAction(q("模型校核"));
    check->setObjectName("mnu_SwmmCheck");
    connect(check, &QAction::triggered, this, [this] { ShowSwmmCheck(); });
}

QAction* DetailPanel::menuItem(SegmentCommand command) const {
    for (const auto& [c, action] : items_)
        if (c == command) return action;
    return nullptr;
}

void DetailPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    const int bw = toolbarButtonWidth(w);
    for (std::size_t i = 0; i < toolbar_.size(); ++i)
        toolbar_[i]->setGeometry(static_cast<int>(i) * (bw + kToolbarGap), kToolbarTop, bw, kToolbarHeight);
    const int gridTop = kToolbarTop + kToolbarHeight + 4;
    SG_DetailCalc->setGeometry(0, gridTop, w, std::max(0, height() - gridTop - 2 * kTotalsHeight));
    int x = 0;
    int y = height() - 2 * kTotalsHeight + 3;
    for (std::size_t i = 0; i < totalsRow_.size(); ++i) {
        QWidget* c = totalsRow_[i];
        if (i == settingsStart_) {
            x = 0;
            y += kTotalsHeight;
        }
        auto* edit = qobject_cast<QLineEdit*>(c);
        int cw = c->property("rowWidth").toInt();
        if (cw == 0)
            cw = edit ? kTotalsEditWidth : c->fontMetrics().horizontalAdvance(static_cast<QLabel*>(c)->text()) + 4;
        c->setGeometry(x, y, cw, 22);
        x += cw + (c->objectName().isEmpty() && !edit ? 12 : 2);
    }
}

// ---------------------------------------------------------------------------------------
// Rows and totals
// ---------------------------------------------------------------------------------------

int DetailPanel::currentRow() const {
    const QModelIndex current = SG_DetailCalc->currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

void DetailPanel::setCurrentRow(int row) {
    if (row < 1 || row > table_.dataRowCount()) return;
    SG_DetailCalc->setCurrentIndex(model_->index(row - 1, kColLength));
    SG_DetailCalc->selectRow(row - 1);
}

void DetailPanel::refresh() {
    const int row = std::min(currentRow(), table_.dataRowCount());
    reloadGrid();
    setCurrentRow(row);
    showTotals();
}

void DetailPanel::showTotals() {
    edt_TotalPipeLength->setText(q(table_.totalPipeLength));
    edt_TotalAreaNum->setText(q(table_.totalAreaNum));
}

// ---------------------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------------------

void DetailPanel::btn_XiangSuan1Click(int tag) {
    switch (static_cast<DetailButton>(tag)) {
    case DetailButton::Input: AddSegment(); break;
    case DetailButton::Save: SaveDetailFile(); break;
    case DetailButton::Load: LoadDetailFile(); break;
    case DetailButton::Preliminary: CalcDetailSegments(false); break;
    case DetailButton::Recalc: CalcDetailSegments(true); break;
    case DetailButton::Export: ExportDetailWorkbook(); break;
    }
}

void DetailPanel::runCommand(SegmentCommand command) {
    switch (command) {
    case SegmentCommand::Add: AddSegment(); break;
    case SegmentCommand::Modify: ModifySegment(); break;
    case SegmentCommand::Insert:
        if (insertCommandFor(table_, currentRow()) == SegmentCommand::Add)
            AddSegment();
        else
            InsertSegment();
        break;
    case SegmentCommand::Delete: DeleteSegment(); break;
    case SegmentCommand::MoveUp: MoveSegmentUp(); break;
    case SegmentCommand::MoveDown: MoveSegmentDown(); break;
    case SegmentCommand::ClearAll: ClearAllSegments(); break;
    case SegmentCommand::Maximise: MaximiseSegmentTable(); break;
    case SegmentCommand::None: break;
    }
}

void DetailPanel::AddSegment() { openEditor(SegmentEditMode::Add); }
void DetailPanel::InsertSegment() { openEditor(SegmentEditMode::Insert); }
void DetailPanel::ModifySegment() { openEditor(SegmentEditMode::Modify); }

void DetailPanel::openEditor(SegmentEditMode mode) {
    if (mode != SegmentEditMode::Add && (table_.isEmpty() || currentRow() == 0)) return;
    delete editor_;
    pluvora::calc::CalcSession& session = host_.session();
    const std::vector<std::string> materials = session.materials();
    const int mainMaterial = session.selectedMaterialIndex();
    SegmentForm form;
    if (mode == SegmentEditMode::Modify) {
        form = segmentFormFromRow(table_, currentRow(), materials, mainMaterial);
    } else {
        const auto& in = session.inputs();
        form = newSegmentForm(materials, mainMaterial,
                              {in[InputField::HengGuanPoDu], in[InputField::RepeatYear], in[InputField::GouKuan],
                               in[InputField::GouCuCaoXiShu]});
    }
    SegmentEditorHost editorHost;
    pluvora::calc::CalcSession* s = &session;
    editorHost.readMaterial = [s](const std::string& name) { return s->catalogue().ReadMaterialRecord(name); };
    editorHost.calcByInner = session.calcByInner;
    editorHost.writeSegment = [this](SegmentEditMode m, const SegmentInput& input) { return writeSegment(m, input); };
    editorHost.nodeForm = [this, mode] { return nodeFormFor(table_, mode, currentRow()); };

    QWidget* owner = window();
    editor_ = new TFormAddDetailData(owner, mode, materials, form, editorHost);
    if (mode == SegmentEditMode::Add) {
        editor_->exec();
        delete editor_;
        return;
    }
    editor_->show();
    if (mode == SegmentEditMode::Insert) {
        // Centred on the main window, its lower edge at the grid's upper edge.
        const QRect frame = editor_->frameGeometry();
        const QPoint gridTop = SG_DetailCalc->mapToGlobal(QPoint(0, 0));
        const QRect main = owner->frameGeometry();
        editor_->move(main.center().x() - frame.width() / 2, gridTop.y() - frame.height());
    }
    editor_->raise();
    editor_->activateWindow();
}

std::string DetailPanel::writeSegment(SegmentEditMode mode, const SegmentInput& input) {
    // The segment goes into a copy first: a network that is no forest (a cycle, a node with
    // two downstream segments) is refused with the segment named, the table unchanged; the
    // editor shows the message and keeps what was typed.
    SegmentTable trial = table_;
    try {
        writeConfirmedSegment(trial, mode, input, currentRow());
        if (trial.hasEditedNodes()) buildSegmentGraph(trial);
    } catch (const std::exception& e) {
        return std::string("出错：") + e.what();
    }
    table_ = std::move(trial);
    refresh();
    return {};
}

void DetailPanel::DeleteSegment() {
    const int row = currentRow();
    if (row == 0 || table_.isEmpty()) return;
    const DetailQuestion question = deleteQuestion(table_, row);
    if (message(QMessageBox::Warning, q(question.caption), q(question.text), QMessageBox::Ok | QMessageBox::Cancel,
                QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    table_.deleteSegment(row);
    refresh();
}

void DetailPanel::MoveSegmentUp() {
    const int row = table_.moveSegmentUp(currentRow());
    reloadGrid();
    setCurrentRow(row);
}

void DetailPanel::MoveSegmentDown() {
    const int row = table_.moveSegmentDown(currentRow());
    reloadGrid();
    setCurrentRow(row);
}

void DetailPanel::ClearAllSegments() {
    const DetailQuestion question = clearQuestion();
    if (message(QMessageBox::Warning, q(question.caption), q(question.text), QMessageBox::Ok | QMessageBox::Cancel,
                QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    table_.clearAllSegments();
    refresh();
}

void DetailPanel::MaximiseSegmentTable() {
    QAction* mark = menuItem(SegmentCommand::Maximise);
    if (!mark->isChecked()) {
        if (fullWindow_) fullWindow_->close();
        return;
    }
    QWidget* parent = frame_->parentWidget();
    const QRect place = frame_->geometry();
    const bool visible = frame_->isVisible();
    std::unique_ptr<TFormDetailCalc> window;
    try {
        window = std::make_unique<TFormDetailCalc>(this->window());
        fullWindow_ = window.get();
        int width = maximisedTableWidth(TFormDetailCalc::columnWidthsOf(SG_DetailCalc));
        if (const QScreen* screen = window->screen()) {
            const QRect desktop = screen->availableGeometry();
            window->resize(std::min(width, desktop.width()), kMaximisedTableHeight);
            window->move(desktop.center() - window->rect().center());
        } else {
            window->resize(width, kMaximisedTableHeight);
        }
        window->takePanel(frame_);
        SG_DetailCalc->setFont(TFormDetailCalc::tableFont());
        window->exec();
    } catch (const std::exception&) {
        // The table goes back whatever failed.
    }
    // The panel leaves the window before the window goes.
    frame_->setParent(parent);
    frame_->setGeometry(place);
    frame_->setVisible(visible);
    window.reset();
    mark->setChecked(false);
    SG_DetailCalc->setFocus();
}

// ---------------------------------------------------------------------------------------
// Files, the pass and the workbook
// ---------------------------------------------------------------------------------------

namespace {

// A file dialog of the product's kind: filters from the filter text, the default name.
QString chooseFile(QWidget* owner, bool save, const char* filterText, const QString& defaultName, const char* name) {
    QStringList filters;
    for (const DialogFilter& f : parseDialogFilter(filterText)) {
        QStringList patterns;
        for (const auto& p : f.patterns) patterns << q(p);
        filters << filedialogs::filterEntry(q(f.display), patterns);
    }
    return filedialogs::chooseFile(owner, save, filters, defaultName, name);
}

}  // namespace

bool DetailPanel::SaveDetailFile() {
    if (table_.isEmpty()) {
        message(QMessageBox::Information, q("提示"), q(kNothingToSave), QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }
    const QString chosen = chooseFile(window(), true, kDetailSaveFilter, q(kDetailFileDefaultName), "SaveDialog");
    if (chosen.isEmpty()) return false;
    try {
        saveDetailFile(table_, toPath(chosen));
    } catch (const DetailFileError& e) {
        message(QMessageBox::Information, q(e.caption()), q(e.what()), QMessageBox::Ok, QMessageBox::Ok);
        return false;
    } catch (const std::exception& e) {
        message(QMessageBox::Critical, q("错误"), q("出错：") + q(e.what()), QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }
    savedText_ = buildDetailFileText(table_, {});
    return true;
}

bool DetailPanel::hasUnsavedChanges() const {
    if (table_.isEmpty()) return false;
    return buildDetailFileText(table_, {}) != savedText_;
}

void DetailPanel::LoadDetailFile() {
    if (loadAsksFirst(table_)) {
        const DetailQuestion question = loadQuestion();
        if (message(QMessageBox::Question, q(question.caption), q(question.text), QMessageBox::Ok | QMessageBox::Cancel,
                    QMessageBox::Cancel) != QMessageBox::Ok)
            return;
    }
    const QString chosen = chooseFile(window(), false, kDetailOpenFilter, QString(), "OpenDialog");
    if (chosen.isEmpty() || !QFileInfo::exists(chosen)) return;
    try {
        loadDetailFile(toPath(chosen), table_);
    } catch (const DetailFileError& e) {
        message(QMessageBox::Critical, q(e.caption()), q(e.what()), QMessageBox::Ok, QMessageBox::Ok);
        return;
    } catch (const std::exception& e) {
        message(QMessageBox::Critical, q("错误"), q("出错：") + q(e.what()), QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    savedText_ = buildDetailFileText(table_, {});
    refresh();
}

std::optional<InvertSettings> DetailPanel::invertSettings() {
    InvertSettings settings;
    const std::string cover = u8(edt_MinCover->text());
    const auto minCover = pluvora::text::tryTextToFloat(cover);
    if (!minCover) {
        toolkit::showInputError(balloon_, edt_MinCover, q("出错：[最小覆土]数值有误，请检查！"));
        return std::nullopt;
    }
    settings.minCover_m = *minCover;
    const auto freeboard = pluvora::text::tryTextToFloat(u8(edt_Freeboard->text()));
    if (!freeboard || *freeboard < 0) {
        toolkit::showInputError(balloon_, edt_Freeboard, q("出错：[明沟超高]数值有误，请检查！"));
        return std::nullopt;
    }
    settings.freeboard_m = *freeboard;
    const std::string depth = u8(edt_MaxDepth->text().trimmed());
    if (!depth.empty()) {
        const auto maxDepth = pluvora::text::tryTextToFloat(depth);
        if (!maxDepth) {
            toolkit::showInputError(balloon_, edt_MaxDepth, q("出错：[最大埋深]数值有误，请检查！"));
            return std::nullopt;
        }
        settings.maxDepth_m = *maxDepth;
    }
    return settings;
}

QString DetailPanel::minCoverText() const { return edt_MinCover->text(); }
QString DetailPanel::maxDepthText() const { return edt_MaxDepth->text(); }

void DetailPanel::setInvertSettingTexts(const QString& minCover, const QString& maxDepth) {
    if (!minCover.trimmed().isEmpty()) edt_MinCover->setText(minCover);
    edt_MaxDepth->setText(maxDepth);
}

void DetailPanel::setDesignChecks(bool on) {
    model_->setDesignChecks(on);
    refresh();
}

void DetailPanel::CalcDetailSegments(bool recalc) {
    const std::optional<InvertSettings> settings = invertSettings();
    if (!settings) return;
    QString error;
    std::vector<InvertNote> notes;
    try {
        pluvora::calc::CalcSession& session = host_.session();
        // The grid marks the segments failing a design check when "规范校核" is ticked.
        model_->setDesignChecks(session.designChecks);
        session.data().A_是复算 = recalc;
        pluvora::network::CalcDetailSegments(table_, session);
        notes = CalcInverts(table_, *settings);
    } catch (const DetailPassError& e) {
        error = q(e.what());
    } catch (const std::exception& e) {
        error = q("出错：") + q(e.what());
    }
    refresh();
    if (host_.passFinished) host_.passFinished();
    if (!error.isEmpty()) {
        message(QMessageBox::Critical, q("错误"), error, QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    if (notes.empty()) return;
    QStringList lines;
    for (std::size_t i = 0; i < notes.size() && i < kNotesShown; ++i) lines << q(notes[i].message);
    if (notes.size() > kNotesShown) lines << q("……共") + QString::number(notes.size()) + q("条");
    message(QMessageBox::Warning, q("注意"), lines.join('\n'), QMessageBox::Ok, QMessageBox::Ok);
}

void DetailPanel::ShowProfile() {
    if (table_.isEmpty()) {
        message(QMessageBox::Information, q("提示"), q(kNoProfileData), QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    std::vector<std::string> heads;
    try {
        heads = TFormProfile::headNodes(table_);
    } catch (const std::exception& e) {
        message(QMessageBox::Critical, q("错误"), q("出错：") + q(e.what()), QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    TFormProfile profile(window(), table_, heads, pluvora::calc::manningRoughness(host_.session().catalogue()));
    // It opens with the line the grid shows, if any.
    profile.setGradeLineInputs(gradeLineInputs_, model_->gradeLine().has_value());
    profile.exec();
    // The grid's water levels follow the inputs of the window's last grade line.
    if (const auto used = profile.usedGradeLineInputs())
        setGradeLineInputs(used->outfallLevelText, used->nodeLossText, used->freeboardText);
}

void DetailPanel::ShowSwmmCheck() {
    if (table_.isEmpty()) {
        message(QMessageBox::Information, q("提示"), q(kNoProfileData), QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    pluvora::calc::CalcSession& session = host_.session();
    const std::filesystem::path settingsFile = host_.settingsFile ? host_.settingsFile() : std::filesystem::path();
    TFormSwmmCheck check(window(), session, table_, q(session.inputs()[pluvora::calc::InputField::RepeatYear]),
                         settingsFile, pluvora::calc::manningRoughness(session.catalogue()));
    check.exec();
}

void DetailPanel::ExportDetailWorkbook() {
    if (table_.isEmpty()) {
        message(QMessageBox::Information, q("提示"), q(kNothingToExport), QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    pluvora::calc::CalcSession& session = host_.session();
    WorkbookInfo info{session.province(), session.city(), session.selectedMaterial(), session.data().A_重现期, ""};
    if (const auto* formula = session.currentFormula()) info.displayFormula = formula->A_显示公式;
    info.designChecks = session.designChecks;
    if (const auto& grade = model_->gradeLine())
        for (const GradeLineNode& n : grade->nodes)
            if (n.level_m) info.nodeLevels[n.node] = *n.level_m;
    const QString chosen =
        chooseFile(window(), true, kWorkbookFilter, q(defaultWorkbookName(info.province, info.city)), "ExportDialog");
    if (chosen.isEmpty()) return;
    WorkbookExportOptions options;
    options.recycle = [](const std::filesystem::path& path) { return desktop::moveToRecycleBin(fromPath(path)); };
    std::filesystem::path target;
    try {
        target = exportDetailWorkbook(table_, info, toPath(chosen), options);
    } catch (const WorkbookExportError& e) {
        const bool notice = e.caption() == "提示";
        message(notice ? QMessageBox::Information : QMessageBox::Critical, q(e.caption()), q(e.what()), QMessageBox::Ok,
                QMessageBox::Ok);
        return;
    } catch (const std::exception& e) {
        message(QMessageBox::Critical, q("错误"), q("出错：") + q(e.what()), QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    desktop::openWithDefaultApplication(fromPath(target));
}

int DetailPanel::message(int icon, const QString& caption, const QString& text, int buttons, int defaultButton) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), caption, text,
                    static_cast<QMessageBox::StandardButtons>(buttons), window());
    box.setObjectName("MessageBox");
    box.setDefaultButton(static_cast<QMessageBox::StandardButton>(defaultButton));
    return box.exec();
}
