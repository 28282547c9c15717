#include "ui/UnitIdfCurves.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iterator>

#include "calc/CalcDriver.h"
#include "calc/CalcSession.h"
#include "platform/FileIo.h"
#include "ui/BalloonHint.h"
#include "ui/ToolWindowKit.h"
#include "ui/FileDialogs.h"

using namespace pluvora::calc;
using toolkit::q;
using toolkit::u;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Line colours that stay apart for the eight default return periods, then repeat.
const QColor kLineColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
                               QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2),
                               QColor(0x17, 0xbe, 0xcf), QColor(0xbc, 0xbd, 0x22), QColor(0x7f, 0x7f, 0x7f)};

std::filesystem::path toPath(const QString& name) { return std::filesystem::path(name.toStdU16String()); }

// The error text after "出错：", as toolkit::showError adds it again.
QString withoutErrorPrefix(const std::string& message) {
    const std::string prefix = kErrorPrefix;
    return q(message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message);
}

}  // namespace

TFormIdfCurves::TFormIdfCurves(QWidget* parent, CalcSession& session, IdfRequest request)
    : QDialog(parent), session_(session), request_(std::move(request)) {
    setObjectName("FormIdfCurves");
    setFont(toolkit::windowFont());
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    resize(1180, 680);

    auto* lists = new QHBoxLayout;
    auto addEdit = [&](const char* caption, const char* name, const std::string& text) {
        auto* label = new QLabel(s(caption), this);
        auto* edit = new QLineEdit(q(text), this);
        edit->setObjectName(name);
        label->setBuddy(edit);
        lists->addWidget(label);
        lists->addWidget(edit, 1);
        connect(edit, &QLineEdit::returnPressed, this, &TFormIdfCurves::calculateFromControls);
        return edit;
    };
    editP_ = addEdit("重现期P(年)：", kReturnPeriodsName, request_.returnPeriodsText);
    editT_ = addEdit("降雨历时t(分钟)：", kDurationsName, request_.durationsText);
    auto* draw = new QPushButton(s("绘  制"), this);
    draw->setObjectName(kDrawName);
    lists->addWidget(draw);
    connect(draw, &QPushButton::clicked, this, &TFormIdfCurves::calculateFromControls);

    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignRight);
    chartView_ = new QChartView(chart_, this);
    chartView_->setObjectName(kChartName);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(480, 360);

    model_ = new QStandardItemModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(kTableName);
    table_->setModel(model_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(chartView_);
    splitter->addWidget(table_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({660, 500});

    note_ = new QLabel(this);
    note_->setObjectName(kNoteName);
    note_->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const char* text, const char* name) {
        auto* b = new QPushButton(s(text), this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    connect(addButton("导出图片(PNG)", kPngName), &QPushButton::clicked, this, &TFormIdfCurves::exportPng);
    connect(addButton("导出CSV", kCsvName), &QPushButton::clicked, this, &TFormIdfCurves::exportCsv);
    connect(addButton("退  出", "Button1"), &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(splitter, 1);
    layout->addWidget(note_);
    layout->addLayout(buttons);

    calculateFromControls();
}

void TFormIdfCurves::calculateFromControls() {
    request_.returnPeriodsText = u(editP_->text());
    request_.durationsText = u(editT_->text());
    outcome_ = computeIdfCurves(session_, request_);
    setWindowTitle(q(outcome_.title));
    if (outcome_.inputError) {
        auto* balloon = findChild<BalloonHint*>();
        if (!balloon) balloon = new BalloonHint(this);
        QLineEdit* edit = outcome_.inputError->list == IdfInputError::List::ReturnPeriods ? editP_ : editT_;
        toolkit::showInputError(balloon, edit, q(outcome_.inputError->message));
        return;
    }
    if (!outcome_.failure.empty()) toolkit::showError(this, withoutErrorPrefix(outcome_.failure));
    showChart();
    showTable();

    QStringList notes;
    if (!outcome_.notice.empty()) notes << q(outcome_.notice);
    for (const std::string& line : idfNotes(outcome_)) notes << q(line);
    note_->setText(notes.join(s("\n")));
}

void TFormIdfCurves::showChart() {
    chart_->removeAllSeries();
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    chart_->setTitle(q(outcome_.title));
    auto* axisT = new QValueAxis;
    axisT->setTitleText(s("降雨历时 t (min)"));
    auto* axisQ = new QValueAxis;
    axisQ->setTitleText(s("暴雨强度 q (L/s.ha)"));
    chart_->addAxis(axisT, Qt::AlignBottom);
    chart_->addAxis(axisQ, Qt::AlignLeft);

    double tMax = outcome_.durations.empty() ? 1 : outcome_.durations.back();
    double qMax = 0;
    auto attach = [&](QAbstractSeries* series) {
        chart_->addSeries(series);
        series->attachAxis(axisT);
        series->attachAxis(axisQ);
    };
    // One line per return period, in the legend even when it has no point; a missing
    // point breaks the line, drawn on in the same colour after it without a legend entry.
    std::size_t colour = 0;
    for (const IdfSeries& curve : outcome_.series) {
        const QColor lineColour = kLineColours[colour++ % std::size(kLineColours)];
        auto newPiece = [&](bool inLegend) {
            auto* piece = new QLineSeries;
            piece->setName(q(curve.label));
            piece->setPointsVisible(true);
            piece->setProperty("P", curve.P_years);
            piece->setColor(lineColour);
            attach(piece);
            if (!inLegend)
                for (QLegendMarker* m : chart_->legend()->markers(piece)) m->setVisible(false);
            return piece;
        };
        QLineSeries* piece = newPiece(true);
        bool broken = false;
        for (const IdfPoint& p : curve.points) {
            if (!p.q_lsha) {
                broken = piece->count() > 0;
                continue;
            }
            if (broken) {
                piece = newPiece(false);
                broken = false;
            }
            piece->append(p.t_min, *p.q_lsha);
            qMax = std::max(qMax, *p.q_lsha);
        }
    }
    if (outcome_.current && outcome_.current->q_lsha) {
        const IdfPoint& c = *outcome_.current;
        tMax = std::max(tMax, c.t_min);
        qMax = std::max(qMax, *c.q_lsha);
        auto* line = new QLineSeries;
        line->setObjectName(kCurrentLineName);
        QPen pen(Qt::darkGray);
        pen.setStyle(Qt::DashLine);
        line->setPen(pen);
        attach(line);
        for (QLegendMarker* m : chart_->legend()->markers(line)) m->setVisible(false);
        auto* point = new QScatterSeries;
        point->setObjectName(kCurrentPointName);
        point->setName(s("当前 ") + q(idfSeriesLabel(c.P_years)) + s(" t=") + q(idfNumberText(c.t_min)) + s("分钟"));
        point->setMarkerSize(12);
        point->setColor(Qt::red);
        point->append(c.t_min, *c.q_lsha);
        attach(point);
        line->append(c.t_min, 0);
        line->append(c.t_min, qMax * 1.05);
    }
    axisT->setRange(0, tMax);
    axisQ->setRange(0, qMax > 0 ? qMax * 1.05 : 1);
    axisT->applyNiceNumbers();
    axisQ->applyNiceNumbers();
    axisT->setLabelFormat("%g");
    axisQ->setLabelFormat("%g");
}

void TFormIdfCurves::showTable() {
    const IdfTable table = idfTable(outcome_);
    model_->clear();
    QStringList header;
    for (const std::string& h : table.header) header << q(h);
    model_->setHorizontalHeaderLabels(header);
    for (std::size_t r = 0; r < table.cells.size(); ++r) {
        QList<QStandardItem*> row;
        for (std::size_t c = 0; c < table.cells[r].size(); ++c) {
            const bool missing = c > 0 && table.cells[r][c].empty();
            auto* item = new QStandardItem(missing ? s("—") : q(table.cells[r][c]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!table.notes[r][c].empty()) item->setToolTip(q(table.notes[r][c]));
            if (missing) item->setForeground(Qt::gray);
            row << item;
        }
        model_->appendRow(row);
    }
}

QString TFormIdfCurves::askFileName(const char* dialogName, const QString& filter, const QString& suffix) {
    QFileDialog dialog(this);
    dialog.setObjectName(dialogName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    filedialogs::openInLastFolder(dialog);
    dialog.selectFile(q(request_.city) + s("暴雨强度曲线.") + suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    filedialogs::rememberFolderOf(dialog.selectedFiles().first().trimmed());
    return dialog.selectedFiles().first().trimmed();
}

void TFormIdfCurves::exportPng() {
    const QString name = askFileName("FileSaveDialogPng", s("PNG图片 (*.png)"), "png");
    if (name.isEmpty()) return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!chartView_->grab().save(&buffer, "PNG")) {
        toolkit::showError(this, s("图片生成失败"));
        return;
    }
    try {
        pluvora::platform::writeFileAtomically(toPath(name), std::string_view(bytes.constData(), bytes.size()));
    } catch (const std::exception& e) {
        toolkit::showError(this, q(e.what()));
    }
}

void TFormIdfCurves::exportCsv() {
    const QString name = askFileName("FileSaveDialogCsv", s("CSV文件 (*.csv)"), "csv");
    if (name.isEmpty()) return;
    try {
        pluvora::platform::writeFileAtomically(toPath(name), idfCsv(outcome_));
    } catch (const std::exception& e) {
        toolkit::showError(this, q(e.what()));
    }
}
