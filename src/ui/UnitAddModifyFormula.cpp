#include "ui/UnitAddModifyFormula.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <initializer_list>

#include "BuildSettings.h"
#include "app/FormulaShare.h"
#include "calc/CalcSession.h"
#include "ui/BalloonHint.h"
#include "ui/FormulaUpload.h"

using namespace pluvora::database;
using pluvora::app::Attachment;

namespace {

constexpr int kBalloonTimeoutMs = 1500;
constexpr int kClientWidth = 300;
constexpr int kMargin = 8;  // below the OK button or the share group

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string u(const QString& text) { return text.toStdString(); }

QFont songTi(double points) {
    QFont font;
    font.setFamilies({QString::fromUtf8("宋体"), "SimSun", "Noto Serif CJK SC", "Noto Sans CJK SC", "WenQuanYi Micro Hei"});
    font.setPointSizeF(points);
    return font;
}

QLabel* label(const char* text, QWidget* parent, int x, int y, int w, int h = 22) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setGeometry(x, y, w, h);
    return l;
}

QLineEdit* lineEdit(const char* name, QWidget* parent, int x, int y, int w, int h = 22) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x, y, w, h);
    return e;
}

template <std::size_t N>
QComboBox* list(const char* name, const std::array<const char*, N>& entries, QWidget* parent, int y) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const char* e : entries) box->addItem(QString::fromUtf8(e));
    box->setGeometry(84, y, 206, 22);
    return box;
}

std::vector<Attachment> attachments(const QListWidget* list) {
    std::vector<Attachment> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back({u(list->item(i)->text()), u(list->item(i)->data(Qt::UserRole).toString())});
    return out;
}

}  // namespace

TFormAddModifyFormula::TFormAddModifyFormula(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      // No address until the main window sets the one of its settings: sharing is off.
      uploadUrl_(),
      uploadTimeoutMs_(kUploadTimeoutMs) {
    setObjectName("FormAddModifyFormula");
    setFont(songTi(9));
    buildControls();
    offerSharing();
    ComboBoxTypeChange();
}

void TFormAddModifyFormula::setUploadTarget(const QUrl& url, int timeoutMs) {
    uploadUrl_ = url;
    uploadTimeoutMs_ = timeoutMs;
    offerSharing();
}

// Sharing needs an address: without one the box is unticked and disabled, and says why.
void TFormAddModifyFormula::offerSharing() {
    const bool can = !uploadUrl_.isEmpty() && uploadUrl_.isValid();
    CheckBoxShare->setEnabled(can);
    if (!can) CheckBoxShare->setChecked(false);
    CheckBoxShare->setToolTip(QString::fromUtf8(can ? pluvora::app::kShareHint : pluvora::app::kShareNoAddressHint));
    CheckBoxShareClick();
}

void TFormAddModifyFormula::buildControls() {
    label("省/直辖市：", this, 10, 10, 74);
    EditProvince = lineEdit("EditProvince", this, 84, 10, 206);
    label("市/地：", this, 10, 38, 74);
    EditCity = lineEdit("EditCity", this, 84, 38, 206);
    label("公式类型：", this, 10, 66, 74);
    ComboBoxType_DanWei = list("ComboBoxType_DanWei", kUnitEntries, this, 66);
    label("公式样式：", this, 10, 94, 74);
    ComboBoxType_YangShi = list("ComboBoxType_YangShi", kStyleEntries, this, 94);
    label("对数：", this, 10, 122, 74);
    ComboBoxType_DuiShu = list("ComboBoxType_DuiShu", kLogEntries, this, 122);

    // The preview: the formula's shape with the four parameter edits in their places.
    PanelPreview = new QFrame(this);
    PanelPreview->setObjectName("PanelPreview");
    PanelPreview->setFrameShape(QFrame::StyledPanel);
    PanelPreview->setGeometry(10, 152, 280, 66);
    PanelPreview->setFont(songTi(10.5));
    LabelLeft = label("q=", PanelPreview, 6, 22, 24);
    LabelLeft->setObjectName("LabelLeft");
    Edit_a1_1 = lineEdit("Edit_a1_1", PanelPreview, 30, 6, 70);
    LabelBracketLeft = label("(1+", PanelPreview, 101, 6, 26);
    LabelBracketLeft->setObjectName("LabelBracketLeft");
    LabelBracketLeft->setAlignment(Qt::AlignCenter);
    Edit_c_1 = lineEdit("Edit_c_1", PanelPreview, 128, 6, 62);
    LabelLog = label("lgP", PanelPreview, 191, 6, 26);
    LabelLog->setObjectName("LabelLog");
    LabelBracketRight = label(")", PanelPreview, 217, 6, 10);
    LabelBracketRight->setObjectName("LabelBracketRight");
    auto* rule = new QFrame(PanelPreview);
    rule->setFrameShape(QFrame::HLine);
    rule->setGeometry(30, 31, 198, 3);
    LabelTPlus = label("(t+", PanelPreview, 96, 37, 28);
    LabelTPlus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Edit_b_1 = lineEdit("Edit_b_1", PanelPreview, 125, 37, 50);
    LabelTClose = label(")", PanelPreview, 176, 37, 10);
    Edit_n_1 = lineEdit("Edit_n_1", PanelPreview, 232, 22, 42);
    Edit_a1_1->setPlaceholderText("167A1");
    Edit_c_1->setPlaceholderText("C");
    Edit_b_1->setPlaceholderText("b");
    Edit_n_1->setPlaceholderText("n");

    // 适用范围 and 出处 are kept with the formula and shown with it like a shipped formula's.
    label("适用范围：", this, 10, 226, 74);
    EditArea = lineEdit("EditArea", this, 84, 226, 206);
    EditArea->setPlaceholderText(QString::fromUtf8("公式适用的地区、分区或流域"));
    label("出处：", this, 10, 254, 74);
    EditFormulaSourth = lineEdit("EditFormulaSourth", this, 84, 254, 206);
    EditFormulaSourth->setPlaceholderText(QString::fromUtf8("请提供公式出自哪里，可以添加附件"));

    CheckBoxShare = new QCheckBox(QString::fromUtf8("分享新公式"), this);
    CheckBoxShare->setObjectName("CheckBoxShare");
    CheckBoxShare->setToolTip(QString::fromUtf8(pluvora::app::kShareHint));
    CheckBoxShare->setGeometry(10, 284, 100, 25);
    ButtonOK = new QPushButton(QString::fromUtf8("确定"), this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonOK->setGeometry(134, 284, 75, 25);
    ButtonOK->setDefault(true);
    ButtonCancle = new QPushButton(QString::fromUtf8("取消"), this);
    ButtonCancle->setObjectName("ButtonCancle");
    ButtonCancle->setGeometry(215, 284, 75, 25);

    GroupBox_Share = new QGroupBox(this);
    GroupBox_Share->setObjectName("GroupBox_Share");
    GroupBox_Share->setGeometry(10, 314, 280, 122);
    label("留言：", GroupBox_Share, 8, 14, 44);
    EditMemo = lineEdit("EditMemo", GroupBox_Share, 52, 14, 218);
    label("附件：", GroupBox_Share, 8, 42, 44);
    ListBoxAboutFiles = new QListWidget(GroupBox_Share);
    ListBoxAboutFiles->setObjectName("ListBoxAboutFiles");
    ListBoxAboutFiles->setToolTip(QString::fromUtf8("公式有关的图片、文件等"));
    ListBoxAboutFiles->setGeometry(52, 42, 186, 70);
    ButtonAdd = new QPushButton("+", GroupBox_Share);
    ButtonAdd->setObjectName("ButtonAdd");
    ButtonAdd->setToolTip(QString::fromUtf8("添加公式相关的文件，如图片、WORD、PDF等"));
    ButtonAdd->setGeometry(244, 42, 26, 24);
    ButtonAdd->setAutoDefault(false);
    ButtonDel = new QPushButton("-", GroupBox_Share);
    ButtonDel->setObjectName("ButtonDel");
    ButtonDel->setToolTip(QString::fromUtf8("删除列表中选中的文件"));
    ButtonDel->setGeometry(244, 72, 26, 24);
    ButtonDel->setAutoDefault(false);

    balloon_ = new BalloonHint(this);

    for (QComboBox* box : {ComboBoxType_DanWei, ComboBoxType_YangShi, ComboBoxType_DuiShu})
        connect(box, &QComboBox::currentIndexChanged, this, [this](int) { ComboBoxTypeChange(); });
    connect(CheckBoxShare, &QCheckBox::clicked, this, &TFormAddModifyFormula::CheckBoxShareClick);
    connect(ButtonOK, &QPushButton::clicked, this, &TFormAddModifyFormula::ButtonOKClick);
    connect(ButtonCancle, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonAdd, &QPushButton::clicked, this, &TFormAddModifyFormula::ButtonAddClick);
    connect(ButtonDel, &QPushButton::clicked, this, &TFormAddModifyFormula::ButtonDelClick);
    for (QLineEdit* e : {EditProvince, EditCity, Edit_a1_1, Edit_c_1, Edit_b_1, Edit_n_1, EditArea, EditFormulaSourth})
        connect(e, &QLineEdit::textEdited, balloon_, &BalloonHint::hideHint);
}

QLineEdit* TFormAddModifyFormula::edit(FormulaField field) const {
    switch (field) {
    case FormulaField::Province: return EditProvince;
    case FormulaField::City: return EditCity;
    case FormulaField::A1: return Edit_a1_1;
    case FormulaField::C: return Edit_c_1;
    case FormulaField::B: return Edit_b_1;
    case FormulaField::N: return Edit_n_1;
    case FormulaField::Area: return EditArea;
    case FormulaField::Source: return EditFormulaSourth;
    }
    return EditProvince;
}

FormulaChoices TFormAddModifyFormula::choices() const {
    return {static_cast<FormulaUnit>(std::max(0, ComboBoxType_DanWei->currentIndex())),
            static_cast<FormulaStyle>(std::max(0, ComboBoxType_YangShi->currentIndex())),
            static_cast<FormulaLog>(std::max(0, ComboBoxType_DuiShu->currentIndex()))};
}

FormulaFields TFormAddModifyFormula::fields() const {
    FormulaFields f{u(EditProvince->text()), u(EditCity->text()), u(Edit_a1_1->text()),
                    u(Edit_c_1->text()),     u(Edit_b_1->text()), u(Edit_n_1->text())};
    f.area = u(EditArea->text());
    f.source = u(EditFormulaSourth->text());
    // A free-form formula has no A1 and no n: what those hidden edits hold is not stored.
    if (formulaPreview(choices()).freeForm) {
        f.a1.clear();
        f.n.clear();
    }
    return f;
}

bool TFormAddModifyFormula::shareChecked() const { return CheckBoxShare->isChecked(); }

void TFormAddModifyFormula::ComboBoxTypeChange() {
    const FormulaPreview p = formulaPreview(choices());
    LabelLeft->setText(q(p.left));
    LabelBracketLeft->setText(q(p.bracketLeft));
    LabelBracketRight->setText(q(p.bracketRight));
    LabelLog->setText(q(p.logLabel));
    Edit_a1_1->setPlaceholderText(q(p.a1Hint));
    Edit_a1_1->setToolTip(q(p.a1ToolTip));
    Edit_c_1->setPlaceholderText(q(p.cHint));
    Edit_c_1->setToolTip(q(p.cToolTip));
    Edit_b_1->setPlaceholderText(q(p.bHint));
    Edit_b_1->setToolTip(q(p.bHint));
    Edit_n_1->setPlaceholderText(q(p.nHint));
    // Free form: the numerator over the denominator, each across the whole fraction; the
    // logarithm is written in the expressions, so its list has nothing to choose.
    for (QWidget* w : std::initializer_list<QWidget*>{Edit_a1_1, LabelBracketLeft, LabelLog, LabelBracketRight, LabelTPlus,
                                                      LabelTClose, Edit_n_1})
        w->setVisible(!p.freeForm);
    ComboBoxType_DuiShu->setEnabled(!p.freeForm);
    if (p.freeForm) {
        Edit_c_1->setGeometry(30, 6, 244, 22);
        Edit_b_1->setGeometry(30, 37, 244, 22);
    } else {
        Edit_c_1->setGeometry(128, 6, 62, 22);
        Edit_b_1->setGeometry(125, 37, 50, 22);
    }
}

void TFormAddModifyFormula::CheckBoxShareClick() {
    const bool on = CheckBoxShare->isChecked();
    GroupBox_Share->setVisible(on);
    const int bottom = on ? GroupBox_Share->geometry().bottom() + 1 : ButtonOK->geometry().bottom() + 1;
    setFixedSize(kClientWidth, bottom + kMargin);
}

void TFormAddModifyFormula::prepare(const DialogPreparation& d) {
    CheckBoxShareClick();
    setWindowTitle(q(d.title));
    EditProvince->setEnabled(d.regionEditable);
    EditCity->setEnabled(d.regionEditable);
    {
        const QSignalBlocker b1(ComboBoxType_DanWei), b2(ComboBoxType_YangShi), b3(ComboBoxType_DuiShu);
        ComboBoxType_DanWei->setCurrentIndex(static_cast<int>(d.choices.unit));
        ComboBoxType_YangShi->setCurrentIndex(static_cast<int>(d.choices.style));
        ComboBoxType_DuiShu->setCurrentIndex(static_cast<int>(d.choices.log));
    }
    PanelPreview->show();
    ComboBoxTypeChange();
    EditProvince->setText(q(d.fields.province));
    EditCity->setText(q(d.fields.city));
    Edit_a1_1->setText(q(d.fields.a1));
    Edit_c_1->setText(q(d.fields.c));
    Edit_b_1->setText(q(d.fields.b));
    Edit_n_1->setText(q(d.fields.n));
    EditArea->setText(q(d.fields.area));
    EditFormulaSourth->setText(q(d.fields.source));
    balloon_->hideHint();
}

void TFormAddModifyFormula::showEvent(QShowEvent* event) {
    // The message and the attachments belong to one share; area and source come with the
    // formula (prepare).
    EditMemo->clear();
    ListBoxAboutFiles->clear();
    CheckBoxShare->setChecked(true);
    offerSharing();
    QDialog::showEvent(event);
}

void TFormAddModifyFormula::ButtonOKClick() {
    if (const auto bad = checkFormulaFields(fields(), formulaPreview(choices()))) {
        QLineEdit* at = edit(bad->field);
        at->setFocus();
        balloon_->showAt(at, QString(), q(bad->message), BalloonHint::Icon::Error, kBalloonTimeoutMs);
        return;
    }
    balloon_->hideHint();
    accept();
}

void TFormAddModifyFormula::addAttachmentFiles(const QStringList& paths) {
    std::vector<Attachment> list = attachments(ListBoxAboutFiles);
    std::vector<std::filesystem::path> chosen;
    for (const QString& p : paths) chosen.emplace_back(u(QFileInfo(p).absoluteFilePath()));
    pluvora::app::addAttachments(list, chosen);
    ListBoxAboutFiles->clear();
    for (const Attachment& a : list) {
        auto* item = new QListWidgetItem(q(a.name), ListBoxAboutFiles);
        item->setData(Qt::UserRole, q(a.path.string()));
    }
}

void TFormAddModifyFormula::ButtonAddClick() {
    const QStringList files = QFileDialog::getOpenFileNames(this, QString(), QString(),
                                                            QString::fromUtf8("暴雨强度公式相关文件(*.* *)"));
    addAttachmentFiles(files);
}

void TFormAddModifyFormula::ButtonDelClick() {
    QListWidgetItem* item = ListBoxAboutFiles->currentItem();
    if (!item || !item->isSelected()) return;
    const Attachment entry{u(item->text()), u(item->data(Qt::UserRole).toString())};
    QMessageBox box(QMessageBox::Question, QString::fromUtf8("确认"), q(pluvora::app::removeAttachmentQuestion(entry)),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    if (box.exec() == QMessageBox::Ok) delete item;
}

void TFormAddModifyFormula::share(const std::vector<std::string>& userFormulaLines) {
    pluvora::app::ShareRequest request;
    request.message = u(EditMemo->text());
    request.source = u(EditFormulaSourth->text());
    for (const Attachment& a : attachments(ListBoxAboutFiles)) request.attachments.push_back(a.path);
    request.userFormulaLines = userFormulaLines;

    QWidget* owner = parentWidget() ? parentWidget() : this;
    const std::filesystem::path temp = u(QFileInfo(QDir::tempPath()).canonicalFilePath());
    const auto outcome = pluvora::app::shareFormula(
        temp, request, pluvora::app::randomArchiveNumber(), [&](const std::filesystem::path& archive) {
            return uploadShareArchive(owner, q(archive.string()), uploadUrl_, uploadTimeoutMs_);
        });
    switch (outcome.kind) {
    case pluvora::app::ShareOutcome::Kind::Answer: {
        QMessageBox box(QMessageBox::Information, QString::fromUtf8("信息"), q(outcome.text), QMessageBox::Ok, owner);
        box.exec();
        break;
    }
    case pluvora::app::ShareOutcome::Kind::Error: {
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8("错误"), q(outcome.text), QMessageBox::Ok, owner);
        box.exec();
        break;
    }
    case pluvora::app::ShareOutcome::Kind::Cancelled: break;
    }
}

std::optional<StoredFormula> TFormAddModifyFormula::run(int tag, pluvora::calc::CalcSession& session) {
    std::optional<std::string> modifyId;
    if (tag == 2) {
        const int entry = session.selectedFormulaEntry();
        const int record = entry >= 0 ? session.formulaEntries()[static_cast<std::size_t>(entry)].formula : -1;
        if (record < 0) return std::nullopt;  // no formula of the list is current
        const TFormulaObject& formula = session.cityFormulas()[static_cast<std::size_t>(record)];
        prepare(prepareForModify(formula, session.province(), session.city(), choices()));
        modifyId = formula.id;
    } else {
        prepare(prepareForAdd());
    }
    if (exec() != QDialog::Accepted) return std::nullopt;

    const StoreRequest request{fields(), choices(), modifyId};
    const MaintenanceOutcome stored = storeFormula(session.programFolder(), session.userFormulaLines(), request);
    QWidget* owner = parentWidget() ? parentWidget() : this;
    if (!stored.saved) {
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8("错误"), QString::fromUtf8("出错：") + q(stored.errorMessage),
                        QMessageBox::Ok, owner);
        box.exec();
        return std::nullopt;
    }
    if (shareChecked()) share(stored.lines);
    const UserFormulaLine line = makeFormulaLine(stored.id, request.fields, request.choices);
    return StoredFormula{line.province, line.city, line.id};
}
