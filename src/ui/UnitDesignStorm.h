// The design-storm window TFormDesignStorm (设计雨型): return period, total duration, time
// step and rain-peak coefficient of the main window's city and formula; the hyetograph as a
// bar chart with its cumulative curve, the table of steps, and the export as CSV and as a
// SWMM 5 [TIMESERIES] block. The storm comes from calc::computeDesignStorm; the window only
// shows it.
#pragma once

#include <QDialog>

#include "calc/DesignStorm.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;

namespace pluvora::calc {
class CalcSession;
}

class TFormDesignStorm : public QDialog {
    Q_OBJECT
public:
    // request: the main window's province, city, formula entry, "总公式优先" box and P text;
    // duration and step start at their defaults, r at the city's published value.
    TFormDesignStorm(QWidget* parent, pluvora::calc::CalcSession& session, pluvora::calc::DesignStormRequest request);

    const pluvora::calc::DesignStormOutcome& outcome() const { return outcome_; }

    // The object names of the controls.
    static constexpr const char* kReturnPeriodName = "EditStormP";
    static constexpr const char* kDurationName = "cbb_StormT";
    static constexpr const char* kStepName = "cbb_StormStep";
    static constexpr const char* kPeakName = "EditStormR";
    static constexpr const char* kPeakSourceName = "LabelStormRSource";
    static constexpr const char* kMakeName = "btn_MakeStorm";
    static constexpr const char* kChartName = "ChartStorm";
    static constexpr const char* kTableName = "GridStorm";
    static constexpr const char* kNoteName = "LabelStormNote";
    static constexpr const char* kCsvName = "btn_ExportCsv";
    static constexpr const char* kSwmmName = "btn_ExportSwmm";
    static constexpr const char* kBarsName = "SeriesStormBars";
    static constexpr const char* kCumulativeName = "SeriesStormCumulative";

private:
    // Reads the controls into the request, calls the core and shows the outcome.
    void calculateFromControls();
    // Puts the published r for the duration into the r field (when the field holds the
    // previous published value or nothing) and its source under it.
    void offerPublishedPeak();
    void showChart();
    void showTable();
    void exportText(const char* dialogName, const QString& filter, const QString& suffix, const std::string& content);

    pluvora::calc::CalcSession& session_;
    pluvora::calc::DesignStormRequest request_;
    pluvora::calc::DesignStormOutcome outcome_;
    std::vector<pluvora::calc::PublishedPeak> peaks_;
    QString offeredPeak_;

    QLineEdit* editP_{};
    QComboBox* boxT_{};
    QComboBox* boxStep_{};
    QLineEdit* editR_{};
    QLabel* peakSource_{};
    QChartView* chartView_{};
    QChart* chart_{};
    QTableView* table_{};
    QStandardItemModel* model_{};
    QLabel* note_{};
};
