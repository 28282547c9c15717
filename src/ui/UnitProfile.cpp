#include "ui/UnitProfile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "drawing/ProfileDxf.h"
#include "platform/FileIo.h"
#include "render/ProfilePainter.h"
#include "text/Number.h"
#include "ui/BalloonHint.h"
#include "ui/FileDialogs.h"
#include "ui/ToolWindowKit.h"

using namespace pluvora::network;

namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }
QString q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QString fixed(int decimals, const std::optional<double>& value) {
    return value ? q(pluvora::text::FormatFixed(decimals, *value)) : QString();
}

// Paints the profile of its window.
class ProfileCanvas : public QWidget {
public:
    ProfileCanvas(QWidget* parent, const Profile& profile) : QWidget(parent), profile_(profile) {
        setObjectName("PaintBox_Profile");
        setMinimumSize(400, 240);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        pluvora::render::paintProfile(painter, QRectF(rect()), profile_);
    }

private:
    const Profile& profile_;
};

}  // namespace

std::vector<std::string> TFormProfile::headNodes(const SegmentTable& table) {
    std::vector<std::string> heads;
    if (table.isEmpty()) return heads;
    const SegmentGraph graph = buildSegmentGraph(table);
    for (int r = 1; r < table.rowCount(); ++r)
        if (graph.incoming[static_cast<std::size_t>(r)].empty()) heads.push_back(table.segmentNodes(r).upstream);
    return heads;
}

TFormProfile::TFormProfile(QWidget* owner, const SegmentTable& table, const std::vector<std::string>& heads,
                           Roughness roughness)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMaximizeButtonHint),
      table_(table),
      roughness_(std::move(roughness)) {
    setObjectName("FormProfile");
    setWindowTitle(q("纵断面图"));
    setFont(toolkit::windowFont());
    setModal(true);

    auto* head = new QLabel(q("起端节点："), this);
    cbb_HeadNode = new QComboBox(this);
    cbb_HeadNode->setObjectName("cbb_HeadNode");
    cbb_HeadNode->setToolTip(q("纵断面图从这个节点画到出口"));
    cbb_HeadNode->setMinimumWidth(120);
    for (const std::string& h : heads) cbb_HeadNode->addItem(q(h));
    btn_Export = new QPushButton(q("导出PNG"), this);
    btn_Export->setObjectName("btn_Export");
    btn_Export->setToolTip(q("把纵断面图保存为PNG图片"));
    btn_ExportDxf = new QPushButton(q("导出DXF"), this);
    btn_ExportDxf->setObjectName("btn_ExportDxf");
    btn_ExportDxf->setToolTip(q("把纵断面图保存为CAD图纸（DXF），含管道、检查井、标注和表格，有水力坡度线时一并绘出"));
    btn_Close = new QPushButton(q("关闭"), this);
    btn_Close->setObjectName("btn_Close");

    // The grade line's inputs.
    auto edit = [this](const char* name, const char* hint) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setToolTip(q(hint));
        e->setMaximumWidth(90);
        return e;
    };
    edit_OutfallLevel = edit("edit_OutfallLevel", "每个出水口的水位（m），留空为自由出流");
    edit_NodeLoss = edit("edit_NodeLoss", "每个节点的局部损失系数K，留空按节点类型：直通0.00、汇合0.40");
    edit_Freeboard = edit("edit_Freeboard", "水位距地面小于此值时标记“溢流风险”（m），留空为0");
    edit_HScale = edit("edit_HScale", "DXF图纸的横向比例1:N（整数），默认1:1000");
    edit_HScale->setText(QString::number(pluvora::drawing::kDefaultHorizontalScale));
    edit_VScale = edit("edit_VScale", "DXF图纸的竖向比例1:N（整数），默认1:100");
    edit_VScale->setText(QString::number(pluvora::drawing::kDefaultVerticalScale));
    btn_GradeLine = new QPushButton(q("水力坡度线"), this);
    btn_GradeLine->setObjectName("btn_GradeLine");
    btn_GradeLine->setToolTip(q("按设计流量从出水口向上游推算各节点水位"));
    balloon_ = new BalloonHint(this);
    auto* hgl = new QHBoxLayout;
    hgl->addWidget(new QLabel(q("出水口水位m："), this));
    hgl->addWidget(edit_OutfallLevel);
    hgl->addWidget(new QLabel(q("局部损失系数："), this));
    hgl->addWidget(edit_NodeLoss);
    hgl->addWidget(new QLabel(q("安全超高m："), this));
    hgl->addWidget(edit_Freeboard);
    hgl->addWidget(btn_GradeLine);
    hgl->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(head);
    top->addWidget(cbb_HeadNode);
    top->addStretch(1);
    top->addWidget(new QLabel(q("横向比例1:"), this));
    top->addWidget(edit_HScale);
    top->addWidget(new QLabel(q("竖向比例1:"), this));
    top->addWidget(edit_VScale);
    top->addWidget(btn_ExportDxf);
    top->addWidget(btn_Export);
    top->addWidget(btn_Close);

    PaintBox_Profile = new ProfileCanvas(this, profile_);
    SG_ProfileNodes = new QTableWidget(0, kNodeColumns, this);
    SG_ProfileNodes->setObjectName("SG_ProfileNodes");
    SG_ProfileNodes->setHorizontalHeaderLabels(
        {q("节点"), q("桩号m"), q("地面标高m"), q("进管管内底标高m"), q("出管管内底标高m"), q("水位m"), q("标志")});
    SG_ProfileNodes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_ProfileNodes->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_ProfileNodes->verticalHeader()->setVisible(false);
    SG_ProfileNodes->verticalHeader()->setDefaultSectionSize(22);
    SG_ProfileNodes->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(hgl);
    layout->addWidget(PaintBox_Profile, 3);
    layout->addWidget(SG_ProfileNodes, 1);
    resize(1000, 680);

    connect(cbb_HeadNode, &QComboBox::currentIndexChanged, this, [this](int) { cbb_HeadNodeChange(); });
    connect(btn_Export, &QPushButton::clicked, this, &TFormProfile::btn_ExportClick);
    connect(btn_ExportDxf, &QPushButton::clicked, this, &TFormProfile::btn_ExportDxfClick);
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::close);
    connect(btn_GradeLine, &QPushButton::clicked, this, &TFormProfile::btn_GradeLineClick);
    // Typing into a field puts its balloon away.
    for (QLineEdit* e : {edit_OutfallLevel, edit_NodeLoss, edit_Freeboard, edit_HScale, edit_VScale})
        connect(e, &QLineEdit::textEdited, balloon_, &BalloonHint::hideHint);
    cbb_HeadNodeChange();
}

void TFormProfile::cbb_HeadNodeChange() {
    profile_ = {};
    SG_ProfileNodes->setRowCount(0);
    if (cbb_HeadNode->currentIndex() >= 0) {
        try {
            profile_ = profileFrom(table_, cbb_HeadNode->currentText().toStdString());
            if (gradeLine_) applyGradeLine(profile_, *gradeLine_);
        } catch (const std::exception& e) {
            message(QMessageBox::Critical, q("错误"), q("出错：") + q(e.what()));
        }
    }
    const auto& nodes = profile_.nodes;
    SG_ProfileNodes->setRowCount(static_cast<int>(nodes.size()));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        std::optional<double> in, out;
        if (i > 0) in = profile_.segments[i - 1].downInvert_m;
        if (i < profile_.segments.size()) out = profile_.segments[i].upInvert_m;
        QString flags;
        if (gradeLine_)
            if (const GradeLineNode* g = gradeLine_->node(nodes[i].name))
                for (const std::string& f : g->flags()) flags += (flags.isEmpty() ? QString() : q("、")) + q(f);
        const QString cells[kNodeColumns] = {q(nodes[i].name), fixed(2, nodes[i].chainage_m), fixed(3, nodes[i].ground_m),
                                             fixed(3, in), fixed(3, out), fixed(3, nodes[i].waterLevel_m), flags};
        for (int c = 0; c < kNodeColumns; ++c)
            SG_ProfileNodes->setItem(static_cast<int>(i), c, new QTableWidgetItem(cells[c]));
    }
    btn_Export->setEnabled(!profile_.segments.empty());
    btn_ExportDxf->setEnabled(!profile_.segments.empty());
    PaintBox_Profile->update();
}

void TFormProfile::setGradeLineInputs(const GradeLineRequest& inputs, bool draw) {
    edit_OutfallLevel->setText(QString::fromStdString(inputs.outfallLevelText));
    edit_NodeLoss->setText(QString::fromStdString(inputs.nodeLossText));
    edit_Freeboard->setText(QString::fromStdString(inputs.freeboardText));
    if (draw) drawGradeLine();
}

bool TFormProfile::drawGradeLine() {
    GradeLineRequest request;
    request.outfallLevelText = edit_OutfallLevel->text().toStdString();
    request.nodeLossText = edit_NodeLoss->text().toStdString();
    request.freeboardText = edit_Freeboard->text().toStdString();
    request.pipeRoughness = roughness_;
    GradeLineOutcome outcome;
    try {
        outcome = computeGradeLine(table_, request);
    } catch (const std::exception& e) {
        message(QMessageBox::Critical, q("错误"), q("出错：") + q(e.what()));
        return false;
    }
    if (outcome.inputError) {
        QLineEdit* at = outcome.inputError->field == GradeLineField::OutfallLevel ? edit_OutfallLevel
                        : outcome.inputError->field == GradeLineField::NodeLoss   ? edit_NodeLoss
                                                                                  : edit_Freeboard;
        toolkit::showInputError(balloon_, at, q(outcome.inputError->message));
        return false;
    }
    balloon_->hideHint();
    gradeLine_ = std::move(outcome);
    usedInputs_ = request;
    usedInputs_->pipeRoughness = nullptr;  // texts only
    cbb_HeadNodeChange();
    return true;
}

void TFormProfile::btn_GradeLineClick() {
    if (!drawGradeLine()) return;
    if (!gradeLine_->notes.empty()) {
        QStringList lines;
        for (const std::string& n : gradeLine_->notes) lines << q(n);
        message(QMessageBox::Warning, q("注意"), lines.join('\n'));
    }
}

void TFormProfile::btn_ExportClick() {
    const QString chosen = filedialogs::chooseFile(this, true, {filedialogs::filterEntry(q("PNG图片"), {"*.png"})},
                                                   q("纵断面图-") + cbb_HeadNode->currentText() + ".png",
                                                   "ProfileSaveDialog", "png");
    if (chosen.isEmpty()) return;
    if (!pluvora::render::saveProfilePng(profile_, chosen))
        message(QMessageBox::Critical, q("错误"), q("出错：纵断面图无法写入“") + chosen + q("”"));
}

void TFormProfile::btn_ExportDxfClick() {
    using namespace pluvora::drawing;
    const std::optional<int> h = parseScale(edit_HScale->text().trimmed().toStdString());
    if (!h) {
        toolkit::showInputError(balloon_, edit_HScale,
                                q("出错：[横向比例]须为1～") + QString::number(kMaxScale) + q("之间的整数，请检查！"));
        return;
    }
    const std::optional<int> v = parseScale(edit_VScale->text().trimmed().toStdString());
    if (!v) {
        toolkit::showInputError(balloon_, edit_VScale,
                                q("出错：[竖向比例]须为1～") + QString::number(kMaxScale) + q("之间的整数，请检查！"));
        return;
    }
    const QString chosen = filedialogs::chooseFile(this, true, {filedialogs::filterEntry(q("DXF图纸"), {"*.dxf"})},
                                                   q("纵断面图-") + cbb_HeadNode->currentText() + ".dxf",
                                                   "ProfileDxfSaveDialog", "dxf");
    if (chosen.isEmpty()) return;

    ProfileDrawingRequest request;
    request.profile = profile_;
    request.materials = segmentMaterials(table_, profile_);
    if (gradeLine_) request.waterLevels_m = nodeWaterLevels(*gradeLine_, profile_);
    request.horizontalScale = *h;
    request.verticalScale = *v;
    std::vector<std::string> missing;
    try {
        missing = writeProfileDxf(std::filesystem::path(chosen.toStdU32String()), request);
    } catch (const std::exception& e) {
        message(QMessageBox::Critical, q("错误"), q("出错：") + q(e.what()));
        return;
    }
    if (!missing.empty()) {
        QStringList lines;
        lines << q("图纸已保存，但以下内容缺少数据，未能绘出：");
        const std::size_t shown = std::min<std::size_t>(missing.size(), 20);
        for (std::size_t i = 0; i < shown; ++i) lines << q(missing[i]);
        if (missing.size() > shown) lines << q("…等") + QString::number(missing.size()) + q("项");
        message(QMessageBox::Warning, q("注意"), lines.join('\n'));
    }
}

void TFormProfile::message(int icon, const QString& caption, const QString& text) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), caption, text, QMessageBox::Ok, this);
    box.setObjectName("MessageBox");
    box.exec();
}
