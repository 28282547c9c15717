// The main window TFormStormCalc: province, city and formula selection, the four
// calculation modes with their inputs, the live report, the menus and the settings.
// The window computes nothing: it hands the inputs to the calculation session of the
// core and shows what comes back. Its parts live in their own files: RegionSelector
// (province and city with the initials filter), FormulaSelector (formula list, display and
// notice), InputPanel (modes, input rows, material, result area) and WindowActions (menus
// and the commands that open other windows); this file binds them to the session.
#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>

class BalloonHint;
class DetailPanel;
class FormulaSelector;
class InputPanel;
class RegionSelector;
class TFormAbout;
class TFormAddModifyFormula;
class TFormAreaDefine;
class TFormMyHint;
class TFormPipeInfo;
class WindowActions;

namespace pluvora::calc {
class CalcSession;
struct CalcOutcome;
struct CalcRequest;
}

// Where the window finds its folders and its database. Empty members mean the real
// ones: the folder of the running program, the settings folder under the user's
// configuration folder, and the database embedded in the program.
struct StormCalcPaths {
    QString programFolder;
    QString settingsFolder;
    QString databaseFile;  // an encrypted database file to copy instead of the embedded one
};

class TFormStormCalc : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormStormCalc(const StormCalcPaths& paths = {}, QWidget* parent = nullptr);
    ~TFormStormCalc() override;

    QString programFolder() const { return programFolder_; }
    QString settingsFolder() const { return settingsFolder_; }
    QString settingsFile() const { return settingsFile_; }
    QString databaseCopyPath() const;

    // Set from creation until the start-up routine has run and while the settings load.
    bool startupFlag() const { return startupFlag_; }
    // True once the start-up routine has finished.
    bool started() const { return started_; }
    // True when the program was ended by a failed database check.
    bool ended() const { return ended_; }

    BalloonHint* balloonHint() const { return balloon_; }
    // The detailed calculation's toolbar, segment grid and totals (in Panel_CalcDetail).
    DetailPanel* detailPanel() const { return detail_; }
    pluvora::calc::CalcSession* session() const { return session_.get(); }
    // The formula dialog, made at its first use and kept.
    TFormAddModifyFormula* formulaDialog();
    // The area illustration (null until first shown, and after its menu item is unchecked),
    // the help pictures and the About box (both made at their first use and kept).
    TFormAreaDefine* areaIllustration() const { return areaDefine_; }
    TFormMyHint* helpWindow();
    TFormAbout* aboutBox();

    // The calculation driver: reads the inputs, runs the calculation of the core and
    // shows its report (or the input error, or the error message).
    void MyCalcFuncMain();

signals:
    // The program must end now with this exit code (failed database check).
    void programEnded(int exitCode);
    // The start-up routine has finished.
    void startupFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildWindow();
    void layoutGroups();

    void startupRoutine();
    void fillPipeSelector();
    void saveSettingsNow();
    void loadSettingsNow();
    void endProgram(int code);
    // Asks before a segment table changed since its last save or load is dropped
    // (保存/不保存/取消); true when the window must stay open.
    bool keepUnsavedSegments();

    // handlers
    void RadioButton1Click(int mode);
    void cbb_PipeChange();
    void cbb_CityChange();
    void ComboBoxFormulaInCityChange();
    void chk_ShowMainFOnlyClick();
    void menu_HelpClick();
    void menu_QQClick();
    // Shows or hides the area illustration for the selected province and city.
    void showAreaIllustration();
    void menu_ShowAreaDefineClick();
    void menu_AboutClick();
    // The tools: pipe optimisation (tag 1) and channel (tag 2), the pipe parameter
    // editor, and the formula picture (tag 1 BMP, 2 JPG, 3 PNG).
    void SmallToolClick(int tag);
    void menu_PipeInfoClick();
    void BMP1Click(int tag);
    // User formulas: add (tag 1) or modify (tag 2) through the formula dialog, delete.
    void ButtonAddClick(int tag);
    // After a formula was stored: the user formulas read again, the lists rebuilt and the
    // formula selected with its province and city.
    void showStoredFormula(const std::string& province, const std::string& city, const std::string& id);
    void menu_DelClick();

    // The calculation: the request is built from the controls here, in one place.
    pluvora::calc::CalcRequest requestFromControls() const;
    pluvora::calc::CalcOutcome calculateFromControls();
    // Makes the controls' request current in the session without calculating (for the
    // windows and the pass that read the session).
    void pushInputsToSession();
    void pullInputsFromSession();
    int showMessage(int icon, const QString& title, const QString& text);
    void showError(const QString& message);

    StormCalcPaths paths_;
    QString programFolder_;
    QString settingsFolder_;
    QString settingsFile_;
    std::unique_ptr<pluvora::calc::CalcSession> session_;
    bool startupFlag_ = true;
    bool started_ = false;
    bool ended_ = false;
    bool settingsSaved_ = false;

    // The parts, made by buildWindow as children of the window.
    WindowActions* actions_{};
    QWidget* groupTop_{};
    RegionSelector* region_{};
    FormulaSelector* formula_{};
    InputPanel* panel_{};
    BalloonHint* balloon_{};
    TFormPipeInfo* pipeInfo_{};  // made at its first opening
    DetailPanel* detail_{};
    TFormAddModifyFormula* formulaDialog_{};  // made at its first use
    TFormAreaDefine* areaDefine_{};
    TFormMyHint* helpWindow_{};
    TFormAbout* aboutBox_{};
};
