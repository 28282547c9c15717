// The storm-intensity curves window TFormIdfCurves: one q–t line per return period of the
// main window's city and formula, the main window's P and t marked, the table beside it,
// and the export as PNG and CSV. The points come from calc::computeIdfCurves; the window
// only draws and lists them.
#pragma once

#include <QDialog>

#include "calc/IdfCurves.h"

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace pluvora::calc {
class CalcSession;
}

class TFormIdfCurves : public QDialog {
    Q_OBJECT
public:
    // request: the main window's province, city, formula entry, "总公式优先" box and its P and
    // t texts (the lists start at their defaults).
    TFormIdfCurves(QWidget* parent, pluvora::calc::CalcSession& session, pluvora::calc::IdfRequest request);

    const pluvora::calc::IdfOutcome& outcome() const { return outcome_; }

    // The object names of the controls.
    static constexpr const char* kChartName = "ChartIdf";
    static constexpr const char* kTableName = "GridIdf";
    static constexpr const char* kReturnPeriodsName = "EditIdfP";
    static constexpr const char* kDurationsName = "EditIdfT";
    static constexpr const char* kDrawName = "btn_Draw";
    static constexpr const char* kPngName = "btn_ExportPng";
    static constexpr const char* kCsvName = "btn_ExportCsv";
    static constexpr const char* kNoteName = "LabelIdfNote";
    // The series of the current point and of its duration line.
    static constexpr const char* kCurrentPointName = "SeriesCurrentPoint";
    static constexpr const char* kCurrentLineName = "SeriesCurrentT";

private:
    // Reads the two lists into the request, calls the core and shows the outcome.
    void calculateFromControls();
    void showChart();
    void showTable();
    void exportPng();
    void exportCsv();
    // The save dialog; an empty name when cancelled.
    QString askFileName(const char* dialogName, const QString& filter, const QString& suffix);

    pluvora::calc::CalcSession& session_;
    pluvora::calc::IdfRequest request_;
    pluvora::calc::IdfOutcome outcome_;

    QLineEdit* editP_{};
    QLineEdit* editT_{};
    QChartView* chartView_{};
    QChart* chart_{};
    QTableView* table_{};
    QStandardItemModel* model_{};
    QLabel* note_{};
};
