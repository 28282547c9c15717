#include "ui/UnitProfile.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

#include "render/ProfilePainter.h"
#include "text/Number.h"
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

TFormProfile::TFormProfile(QWidget* owner, const SegmentTable& table, const std::vector<std::string>& heads)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMaximizeButtonHint),
      table_(table) {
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
    btn_Close = new QPushButton(q("关闭"), this);
    btn_Close->setObjectName("btn_Close");

    auto* top = new QHBoxLayout;
    top->addWidget(head);
    top->addWidget(cbb_HeadNode);
    top->addStretch(1);
    top->addWidget(btn_Export);
    top->addWidget(btn_Close);

    PaintBox_Profile = new ProfileCanvas(this, profile_);
    SG_ProfileNodes = new QTableWidget(0, kNodeColumns, this);
    SG_ProfileNodes->setObjectName("SG_ProfileNodes");
    SG_ProfileNodes->setHorizontalHeaderLabels(
        {q("节点"), q("桩号m"), q("地面标高m"), q("进管管内底标高m"), q("出管管内底标高m")});
    SG_ProfileNodes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_ProfileNodes->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_ProfileNodes->verticalHeader()->setVisible(false);
    SG_ProfileNodes->verticalHeader()->setDefaultSectionSize(22);
    SG_ProfileNodes->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PaintBox_Profile, 3);
    layout->addWidget(SG_ProfileNodes, 1);
    resize(1000, 680);

    connect(cbb_HeadNode, &QComboBox::currentIndexChanged, this, [this](int) { cbb_HeadNodeChange(); });
    connect(btn_Export, &QPushButton::clicked, this, &TFormProfile::btn_ExportClick);
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::close);
    cbb_HeadNodeChange();
}

void TFormProfile::cbb_HeadNodeChange() {
    profile_ = {};
    SG_ProfileNodes->setRowCount(0);
    if (cbb_HeadNode->currentIndex() >= 0) {
        try {
            profile_ = profileFrom(table_, cbb_HeadNode->currentText().toStdString());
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
        const QString cells[kNodeColumns] = {q(nodes[i].name), fixed(2, nodes[i].chainage_m), fixed(3, nodes[i].ground_m),
                                             fixed(3, in), fixed(3, out)};
        for (int c = 0; c < kNodeColumns; ++c)
            SG_ProfileNodes->setItem(static_cast<int>(i), c, new QTableWidgetItem(cells[c]));
    }
    btn_Export->setEnabled(!profile_.segments.empty());
    PaintBox_Profile->update();
}

void TFormProfile::btn_ExportClick() {
    QFileDialog dialog(this);
    dialog.setObjectName("ProfileSaveDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({q("PNG图片（*.png） (*.png)")});
    dialog.setDefaultSuffix("png");
    dialog.selectFile(q("纵断面图-") + cbb_HeadNode->currentText() + ".png");
    if (dialog.exec() != QDialog::Accepted) return;
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.trimmed().isEmpty()) return;
    if (!pluvora::render::saveProfilePng(profile_, chosen))
        message(QMessageBox::Critical, q("错误"), q("出错：纵断面图无法写入“") + chosen + q("”"));
}

void TFormProfile::message(int icon, const QString& caption, const QString& text) {
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), caption, text, QMessageBox::Ok, this);
    box.setObjectName("MessageBox");
    box.exec();
}
