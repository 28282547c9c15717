#include "ui/UnitFormulaFit.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

#include "calc/CalcSession.h"
#include "database/UserFormulaMaintenance.h"
#include "platform/FileIo.h"
#include "text/Number.h"
#include "ui/BalloonHint.h"
#include "ui/ToolWindowKit.h"

using namespace pluvora;
using toolkit::q;
using toolkit::u;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

const QColor kColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c),
                           QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2),
                           QColor(0x17, 0xbe, 0xcf), QColor(0xbc, 0xbd, 0x22), QColor(0x7f, 0x7f, 0x7f)};

}  // namespace

TFormFormulaFit::TFormFormulaFit(QWidget* parent, calc::CalcSession& session,
                                 std::function<void(const std::string&, const std::string&, int)> stored)
    : QDialog(parent), session_(session), stored_(std::move(stored)) {
    setObjectName("FormFormulaFit");
    setWindowTitle(s("公式推求"));
    setFont(toolkit::windowFont());
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    resize(1180, 720);
    balloon_ = new BalloonHint(this);

    auto* top = new QHBoxLayout;
    auto* open = new QPushButton(s("打开资料..."), this);
    open->setObjectName(kOpenName);
    open->setToolTip(s("强度表或年最大值资料：CSV、TSV（UTF-8或GBK）或Excel工作簿"));
    maxima_ = new QCheckBox(s("年最大值资料"), this);
    maxima_->setObjectName(kMaximaName);
    maxima_->setToolTip(s("首行为“年份”和各历时（分钟），每行一年各历时的最大降雨量（mm）"));
    auto* fit = new QPushButton(s("推求粘贴的资料"), this);
    fit->setObjectName(kFitName);
    top->addWidget(open);
    top->addWidget(maxima_);
    top->addStretch(1);
    top->addWidget(fit);
    connect(open, &QPushButton::clicked, this, &TFormFormulaFit::openFile);
    connect(fit, &QPushButton::clicked, this, &TFormFormulaFit::fitPasted);

    paste_ = new QPlainTextEdit(this);
    paste_->setObjectName(kPasteName);
    paste_->setPlaceholderText(s("在此粘贴资料（逗号或制表符分隔）：\n首行为单位 i(mm/min) 或 q(L/s.ha)（年最大值资料为“年份”）及各历时（分钟）；"
                                 "\n以下每行为重现期（年）或年份，及各历时的数值"));
    paste_->setMaximumHeight(90);

    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignRight);
    chartView_ = new QChartView(chart_, this);
    chartView_->setObjectName(kChartName);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(460, 340);

    model_ = new QStandardItemModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(kTableName);
    table_->setModel(model_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    report_ = new QPlainTextEdit(this);
    report_->setObjectName(kReportName);
    report_->setReadOnly(true);
    auto* right = new QSplitter(Qt::Vertical, this);
    right->addWidget(table_);
    right->addWidget(report_);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(chartView_);
    splitter->addWidget(right);
    splitter->setSizes({640, 540});

    auto* bottom = new QHBoxLayout;
    province_ = new QLineEdit(q(session_.province()), this);
    province_->setObjectName(kProvinceName);
    city_ = new QLineEdit(this);
    city_->setObjectName(kCityName);
    city_->setPlaceholderText(s("城市或分区"));
    save_ = new QPushButton(s("保存总公式为自定义公式"), this);
    save_->setObjectName(kSaveName);
    save_->setEnabled(false);
    bottom->addWidget(new QLabel(s("省/直辖市："), this));
    bottom->addWidget(province_);
    bottom->addWidget(new QLabel(s("市/地："), this));
    bottom->addWidget(city_);
    bottom->addWidget(save_);
    bottom->addStretch(1);
    auto* quit = new QPushButton(s("退  出"), this);
    bottom->addWidget(quit);
    connect(save_, &QPushButton::clicked, this, &TFormFormulaFit::saveFormula);
    connect(quit, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(paste_);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
}

void TFormFormulaFit::openFile() {
    const QString name = QFileDialog::getOpenFileName(this, s("打开降雨资料"), QString(),
                                                      s("降雨资料(*.csv *.tsv *.txt *.xlsx);;所有文件(*)"));
    if (name.isEmpty()) return;
    std::string bytes;
    try {
        bytes = platform::readFileBytes(std::filesystem::path(name.toStdU16String()));
    } catch (const std::exception& e) {
        toolkit::showError(this, q(e.what()));
        return;
    }
    fitBytes(name, bytes);
}

void TFormFormulaFit::fitPasted() {
    const std::string text = u(paste_->toPlainText());
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        toolkit::showInputError(balloon_, paste_, s("出错：请先粘贴资料或打开资料文件！"));
        return;
    }
    fitBytes(s("粘贴的资料"), text);
}

void TFormFormulaFit::fitBytes(const QString& fileName, const std::string& bytes) {
    fileName_ = fileName;
    outcome_ = fit::fitFormula({u(QFileInfo(fileName).fileName().isEmpty() ? fileName : QFileInfo(fileName).fileName()),
                                bytes, maxima_->isChecked()});
    showOutcome();
}

void TFormFormulaFit::showOutcome() {
    model_->clear();
    chart_->removeAllSeries();
    for (QAbstractAxis* axis : chart_->axes()) chart_->removeAxis(axis);
    save_->setEnabled(outcome_.failure.empty());
    if (!outcome_.failure.empty()) {
        report_->setPlainText(q(outcome_.failure));
        const QString message = q(outcome_.failure);
        toolkit::showError(this, message.startsWith(s("出错：")) ? message.mid(3) : message);
        return;
    }
    report_->setPlainText(q(outcome_.report).replace("\r\n", "\n"));

    // The table: one row per formula.
    model_->setHorizontalHeaderLabels({s("公式"), s("A或167A1"), s("C"), s("b"), s("n")});
    auto cell = [](const std::string& t) {
        auto* item = new QStandardItem(q(t));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return item;
    };
    for (const auto& f : outcome_.single)
        model_->appendRow({new QStandardItem(s("P=") + q(text::FormatGeneral(f.P_years)) + s("年")), cell(text::FormatFixed(3, f.A)),
                           cell(""), cell(text::FormatFixed(3, f.b)), cell(text::FormatFixed(4, f.n))});
    model_->appendRow({new QStandardItem(s("总公式")), cell(text::FormatFixed(3, 167 * outcome_.total.A1)),
                       cell(text::FormatFixed(4, outcome_.total.C)), cell(text::FormatFixed(3, outcome_.total.b)),
                       cell(text::FormatFixed(4, outcome_.total.n))});

    // The chart: the table's points and the total formula's line per return period.
    auto* axisX = new QValueAxis;
    axisX->setTitleText(s("降雨历时t（分钟）"));
    auto* axisY = new QValueAxis;
    axisY->setTitleText(s("暴雨强度q（L/(s·ha)）"));
    chart_->addAxis(axisX, Qt::AlignBottom);
    chart_->addAxis(axisY, Qt::AlignLeft);
    const auto& table = outcome_.table;
    double qMax = 0;
    const double tMax = table.durations_min.back();
    for (std::size_t p = 0; p < table.returnPeriods_years.size(); ++p) {
        const QColor colour = kColours[p % std::size(kColours)];
        const QString label = s("P=") + q(text::FormatGeneral(table.returnPeriods_years[p])) + s("年");
        auto* points = new QScatterSeries;
        points->setName(label + s(" 资料"));
        points->setColor(colour);
        points->setMarkerSize(7);
        for (std::size_t c = 0; c < table.durations_min.size(); ++c) {
            points->append(table.durations_min[c], table.q_lsha[p][c]);
            qMax = std::max(qMax, table.q_lsha[p][c]);
        }
        auto* line = new QLineSeries;
        line->setName(label + s(" 总公式"));
        line->setColor(colour);
        const int steps = 120;
        for (int k = 0; k <= steps; ++k) {
            const double t = table.durations_min.front() + (tMax - table.durations_min.front()) * k / steps;
            line->append(t, fit::totalQ(outcome_.total, table.returnPeriods_years[p], t));
        }
        for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(points), static_cast<QAbstractSeries*>(line)}) {
            chart_->addSeries(series);
            series->attachAxis(axisX);
            series->attachAxis(axisY);
        }
    }
    axisX->setRange(0, tMax);
    axisY->setRange(0, qMax * 1.1);
    chart_->setTitle(q("资料（点）与总公式（线），平均相对均方差" + text::FormatFixed(2, outcome_.totalAccuracy.meanRelative * 100) + "%"));
}

void TFormFormulaFit::saveFormula() {
    if (!outcome_.failure.empty() || outcome_.single.empty()) return;
    database::FormulaFields fields;
    fields.province = u(province_->text());
    fields.city = u(city_->text());
    fields.a1 = text::FormatFixed(3, 167 * outcome_.total.A1);
    fields.c = text::FormatFixed(4, outcome_.total.C);
    fields.b = text::FormatFixed(3, outcome_.total.b);
    fields.n = text::FormatFixed(4, outcome_.total.n);
    fields.source = outcome_.sourceText;  // kept with the formula, shown as its 出处
    database::FormulaChoices choices;  // q (L/s·ha), style one, lg
    if (const auto error = database::checkFormulaFields(fields, database::formulaPreview(choices))) {
        QWidget* at = error->field == database::FormulaField::Province ? static_cast<QWidget*>(province_) : city_;
        toolkit::showInputError(balloon_, at, q(error->message));
        return;
    }
    const database::StoreRequest request{fields, choices, std::nullopt};
    const auto stored = database::storeFormula(session_.programFolder(), session_.userFormulaLines(), request);
    if (!stored.saved) {
        toolkit::showError(this, q(stored.errorMessage));
        return;
    }
    QMessageBox box(QMessageBox::Information, s("信息"),
                    q("已保存为“" + fields.province + "-" + fields.city + "”的自定义公式。\n出处：" + outcome_.sourceText),
                    QMessageBox::Ok, this);
    box.setObjectName("MessageBox");
    box.exec();
    if (stored_) stored_(fields.province, fields.city, stored.id);
}
