// The formula derivation window TFormFormulaFit ("公式推求"): open or paste an intensity table
// or annual maxima, see the fitted single-P and total formulas with their accuracy, a chart of
// the table against the total formula, and save the total formula as a user formula. The
// numbers come from fit::fitFormula; storing follows the formula dialog's rules
// (database::storeFormula).
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "fit/FormulaFit.h"

class QChart;
class QChartView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class BalloonHint;

namespace pluvora::calc {
class CalcSession;
}

class TFormFormulaFit : public QDialog {
    Q_OBJECT
public:
    // stored: called with province, city and id after the formula was saved.
    TFormFormulaFit(QWidget* parent, pluvora::calc::CalcSession& session,
                    std::function<void(const std::string&, const std::string&, int)> stored);

    const pluvora::fit::FitOutcome& outcome() const { return outcome_; }
    // Fits the given bytes as if the file had been opened (the window test's way in).
    void fitBytes(const QString& fileName, const std::string& bytes);

    static constexpr const char* kOpenName = "btn_OpenData";
    static constexpr const char* kPasteName = "MemoFitData";
    static constexpr const char* kFitName = "btn_Fit";
    static constexpr const char* kMaximaName = "chk_AnnualMaxima";
    static constexpr const char* kChartName = "ChartFit";
    static constexpr const char* kTableName = "GridFit";
    static constexpr const char* kReportName = "MemoFitReport";
    static constexpr const char* kProvinceName = "EditFitProvince";
    static constexpr const char* kCityName = "EditFitCity";
    static constexpr const char* kSaveName = "btn_SaveFormula";

private:
    void openFile();
    void fitPasted();
    void showOutcome();
    void saveFormula();

    pluvora::calc::CalcSession& session_;
    std::function<void(const std::string&, const std::string&, int)> stored_;
    pluvora::fit::FitOutcome outcome_;
    QString fileName_;

    QCheckBox* maxima_{};
    QPlainTextEdit* paste_{};
    QChartView* chartView_{};
    QChart* chart_{};
    QTableView* table_{};
    QStandardItemModel* model_{};
    QPlainTextEdit* report_{};
    QLineEdit* province_{};
    QLineEdit* city_{};
    QPushButton* save_{};
    BalloonHint* balloon_{};
};
