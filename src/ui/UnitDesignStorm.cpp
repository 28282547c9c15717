#include "ui/UnitDesignStorm.h"

#include <QBarSet>
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <filesystem>

#include "calc/CalcDriver.h"
#include "calc/CalcSession.h"
#include "platform/FileIo.h"
#include "text/Number.h"
#include "ui/BalloonHint.h"
#include "ui/ToolWindowKit.h"
#include "ui/FileDialogs.h"

using namespace pluvora::calc;
using pluvora::text::FormatText;
using toolkit::q;
using toolkit::u;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

std::filesystem::path toPath(const QString& name) { return std::filesystem::path(name.toStdU16String()); }

QString withoutErrorPrefix(const std::string& message) {
    const std::string prefix = kErrorPrefix;
    return q(message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message);
}

QComboBox* numberBox(QWidget* parent, const char* name, const double* values, std::size_t count, const char* current) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    for (std::size_t i = 0; i < count; ++i) box->addItem(q(FormatText("%g", {values[i]})));
    box->setCurrentText(s(current));
    return box;
}

}  // namespace

TFormDesignStorm::TFormDesignStorm(QWidget* parent, CalcSession& session, DesignStormRequest request)
    : QDialog(parent), session_(session), request_(std::move(request)) {
    setObjectName("FormDesignStorm");
    setFont(toolkit::windowFont());
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    resize(1180, 700);
    try {
        peaks_ = publishedPeaks(session_, request_.province, request_.city);
    } catch (const std::exception&) {
        peaks_.clear();  // the storm itself reports a database failure
    }

    auto* inputs = new QHBoxLayout;
    auto addLabelled = [&](const char* caption, QWidget* control) {
        auto* label = new QLabel(s(caption), this);
        label->setBuddy(control);
        inputs->addWidget(label);
        inputs->addWidget(control);
    };
    editP_ = new QLineEdit(q(request_.returnPeriodText), this);
    editP_->setObjectName(kReturnPeriodName);
    addLabelled("重现期P(年)：", editP_);
    boxT_ = numberBox(this, kDurationName, kDesignStormOfferedDurations, std::size(kDesignStormOfferedDurations),
                      request_.durationText.c_str());
    addLabelled("总历时T(分钟)：", boxT_);
    boxStep_ = numberBox(this, kStepName, kDesignStormOfferedSteps, std::size(kDesignStormOfferedSteps),
                         request_.stepText.c_str());
    addLabelled("时间步长Δt(分钟)：", boxStep_);
    editR_ = new QLineEdit(q(request_.peakText), this);
    editR_->setObjectName(kPeakName);
    editR_->setPlaceholderText(s("0～1，必填"));
    addLabelled("雨峰系数r：", editR_);
    auto* make = new QPushButton(s("生  成"), this);
    make->setObjectName(kMakeName);
    inputs->addWidget(make);
    inputs->addStretch(1);
    connect(make, &QPushButton::clicked, this, &TFormDesignStorm::calculateFromControls);
    for (QLineEdit* edit : {editP_, editR_, boxT_->lineEdit(), boxStep_->lineEdit()})
        connect(edit, &QLineEdit::returnPressed, this, &TFormDesignStorm::calculateFromControls);
    connect(boxT_, &QComboBox::currentTextChanged, this, [this] { offerPublishedPeak(); });
    connect(boxT_, &QComboBox::activated, this, [this] { calculateFromControls(); });
    connect(boxStep_, &QComboBox::activated, this, [this] { calculateFromControls(); });

    peakSource_ = new QLabel(this);
    peakSource_->setObjectName(kPeakSourceName);
    peakSource_->setWordWrap(true);

    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignTop);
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
    splitter->setSizes({700, 460});

    note_ = new QLabel(this);
    note_->setObjectName(kNoteName);
    note_->setWordWrap(true);
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const char* text, const char* name) {
        auto* b = new QPushButton(s(text), this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch(1);
    connect(addButton("导出CSV", kCsvName), &QPushButton::clicked, this, [this] {
        if (outcome_.ok()) exportText("FileSaveDialogCsv", s("CSV文件 (*.csv)"), "csv", designStormCsv(outcome_));
    });
    connect(addButton("导出SWMM时间序列", kSwmmName), &QPushButton::clicked, this, [this] {
        if (outcome_.ok())
            exportText("FileSaveDialogSwmm", s("SWMM输入片段 (*.inp *.txt)"), "inp",
                       designStormSwmmTimeseries(outcome_, "DS_P" + FormatText("%g", {outcome_.P_years})));
    });
    connect(addButton("退  出", "Button1"), &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(inputs);
    layout->addWidget(peakSource_);
    layout->addWidget(splitter, 1);
    layout->addWidget(note_);
    layout->addLayout(buttons);

    offerPublishedPeak();
    calculateFromControls();
}

void TFormDesignStorm::offerPublishedPeak() {
    const auto T = pluvora::text::tryTextToFloat(u(boxT_->currentText()));
    const auto peak = T ? publishedPeakFor(peaks_, *T) : std::nullopt;
    const QString current = editR_->text().trimmed();
    const QString offer = peak ? q(FormatText("%g", {peak->r})) : QString();
    if (current.isEmpty() || current == offeredPeak_) editR_->setText(offer);
    offeredPeak_ = offer;
    if (peak)
        peakSource_->setText(s("雨峰系数r=") + offer + s("：") + q(peak->source));
    else
        peakSource_->setText(peaks_.empty() ? s("该城市没有公布雨峰系数，请输入r。")
                                            : s("该城市没有此总历时的雨峰系数，请输入r。"));
}

void TFormDesignStorm::calculateFromControls() {
    request_.returnPeriodText = u(editP_->text());
    request_.durationText = u(boxT_->currentText());
    request_.stepText = u(boxStep_->currentText());
    // The published value standing in the field is the city's own: the core then names its source.
    const QString typedPeak = editR_->text().trimmed();
    request_.peakText = !offeredPeak_.isEmpty() && typedPeak == offeredPeak_ ? std::string() : u(editR_->text());
    DesignStormOutcome next = computeDesignStorm(session_, request_);
    if (next.inputError) {
        auto* balloon = findChild<BalloonHint*>();
        if (!balloon) balloon = new BalloonHint(this);
        QWidget* field = editP_;
        switch (next.inputError->field) {
        case DesignStormInputError::Field::ReturnPeriod: field = editP_; break;
        case DesignStormInputError::Field::Duration: field = boxT_; break;
        case DesignStormInputError::Field::Step: field = boxStep_; break;
        case DesignStormInputError::Field::Peak: field = editR_; break;
        }
        toolkit::showInputError(balloon, field, q(next.inputError->message));
        return;  // the storm shown stays as it was
    }
    outcome_ = std::move(next);
    setWindowTitle(q(outcome_.title));
    if (!outcome_.failure.empty()) toolkit::showError(this, withoutErrorPrefix(outcome_.failure));
    showChart();
    showTable();

    QStringList notes;
    if (!outcome_.notice.empty()) notes << q(outcome_.notice);
    if (outcome_.ok()) {
        const DesignStormStep& peak = outcome_.steps[static_cast<std::size_t>(outcome_.peakStep)];
        notes << q(FormatText("总雨量 %.3f mm；雨峰在第%d时段（%g～%g分钟）；r=%g（%s）",
                              {outcome_.totalDepth_mm, outcome_.peakStep + 1, peak.start_min, peak.end_min, outcome_.r,
                               outcome_.peakSource}));
        for (const DesignStormFormulaUse& f : outcome_.formulasUsed)
            notes << q(FormatText("时段长度%g～%g分钟的雨量：", {f.fromWindow_min, f.toWindow_min}) + f.formula);
    }
    for (const std::string& n : outcome_.notes) notes << q(n);
    note_->setText(notes.join(s("\n")));
}

void TFormDesignStorm::showChart() {
    chart_->removeAllSeries();
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    chart_->setTitle(q(outcome_.title));
    if (!outcome_.ok()) return;
    const int N = static_cast<int>(outcome_.steps.size());

    // The bars stand at their index; a hidden axis over the indices lies under the visible
    // axis of minutes, so that bar k covers the minutes of step k.
    auto* set = new QBarSet(s("雨强 i (mm/h)"));
    double iMax = 0;
    for (const DesignStormStep& st : outcome_.steps) {
        *set << st.intensity_mm_h;
        iMax = std::max(iMax, st.intensity_mm_h);
    }
    auto* bars = new QBarSeries;
    bars->setObjectName(kBarsName);
    bars->setBarWidth(1.0);
    bars->append(set);
    chart_->addSeries(bars);

    auto* cumulative = new QLineSeries;
    cumulative->setObjectName(kCumulativeName);
    cumulative->setName(s("累计雨量 (mm)"));
    cumulative->append(0, 0);
    for (const DesignStormStep& st : outcome_.steps) cumulative->append(st.end_min, st.cumulative_mm);
    chart_->addSeries(cumulative);

    auto* axisIndex = new QValueAxis;
    axisIndex->setRange(-0.5, N - 0.5);
    axisIndex->setVisible(false);
    auto* axisMinutes = new QValueAxis;
    axisMinutes->setTitleText(s("时间 (min)"));
    axisMinutes->setRange(0, outcome_.duration_min);
    axisMinutes->setLabelFormat("%g");
    auto* axisI = new QValueAxis;
    axisI->setTitleText(s("雨强 i (mm/h)"));
    axisI->setRange(0, iMax > 0 ? iMax * 1.05 : 1);
    axisI->applyNiceNumbers();
    axisI->setLabelFormat("%g");
    auto* axisCum = new QValueAxis;
    axisCum->setTitleText(s("累计雨量 (mm)"));
    axisCum->setRange(0, outcome_.totalDepth_mm > 0 ? outcome_.totalDepth_mm * 1.05 : 1);
    axisCum->applyNiceNumbers();
    axisCum->setLabelFormat("%g");
    chart_->addAxis(axisIndex, Qt::AlignBottom);
    chart_->addAxis(axisMinutes, Qt::AlignBottom);
    chart_->addAxis(axisI, Qt::AlignLeft);
    chart_->addAxis(axisCum, Qt::AlignRight);
    bars->attachAxis(axisIndex);
    bars->attachAxis(axisI);
    cumulative->attachAxis(axisMinutes);
    cumulative->attachAxis(axisCum);
}

void TFormDesignStorm::showTable() {
    model_->clear();
    model_->setHorizontalHeaderLabels({s("时段"), s("起(min)"), s("止(min)"), s("i(mm/min)"), s("i(mm/h)"), s("雨量(mm)"),
                                       s("累计(mm)")});
    int index = 0;
    for (const DesignStormStep& st : outcome_.steps) {
        QList<QStandardItem*> row;
        for (const std::string& cell :
             {FormatText("%d", {++index}), FormatText("%g", {st.start_min}), FormatText("%g", {st.end_min}),
              FormatText("%.4f", {st.intensity_mm_min}), FormatText("%.3f", {st.intensity_mm_h}),
              FormatText("%.4f", {st.depth_mm}), FormatText("%.4f", {st.cumulative_mm})}) {
            auto* item = new QStandardItem(q(cell));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row << item;
        }
        model_->appendRow(row);
    }
}

void TFormDesignStorm::exportText(const char* dialogName, const QString& filter, const QString& suffix,
                                  const std::string& content) {
    QFileDialog dialog(this);
    dialog.setObjectName(dialogName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    filedialogs::openInLastFolder(dialog);
    dialog.selectFile(q(request_.city) + s("设计雨型.") + suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString name = dialog.selectedFiles().first().trimmed();
    if (name.isEmpty()) return;
    filedialogs::rememberFolderOf(name);
    try {
        pluvora::platform::writeFileAtomically(toPath(name), content);
    } catch (const std::exception& e) {
        toolkit::showError(this, q(e.what()));
    }
}
