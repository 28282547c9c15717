// The main window TFormStormCalc: province, city and formula selection, the four
// calculation modes with their inputs, the live report, the menus and the settings.
// The window computes nothing: it hands the inputs to the calculation session of the
// core and shows what comes back.
#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "calc/ModeDefaults.h"
#include "database/RegionLists.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class BalloonHint;
class FormulaPanel;
class RegionComboBox;

namespace pluvora::calc {
class CalcSession;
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
    pluvora::calc::CalcSession* session() const { return session_.get(); }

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using InputField = pluvora::calc::InputField;
    using CalcMode = pluvora::calc::CalcMode;

    void buildWindow();
    void buildTopGroup();
    void buildBottomGroup();
    void buildMenus();
    void layoutGroups();

    void startupRoutine();
    void saveSettingsNow();
    void loadSettingsNow();
    void endProgram(int code);

    // handlers
    void RadioButton1Click(int mode);
    void cbb_PipeChange();
    void cbb_ProvinceChange();
    void cbb_CityChange();
    void ComboBoxFormulaInCityChange();
    void ComboBoxRepeatYearChange();
    void chk_ShowMainFOnlyClick();
    void menu_ShowAreaDefineClick();
    void menu_HelpClick();
    void menu_QQClick();

    // helpers
    CalcMode currentMode() const;
    std::string currentMaterial() const;
    QLineEdit* edit(InputField field) const { return edits_[static_cast<std::size_t>(field)]; }
    QPushButton* captionButton(InputField field) const { return captionButtons_[static_cast<std::size_t>(field)]; }
    void placeRow(InputField field, int column, int row);
    void placeMaterialRow(int row, bool narrow);
    void applyResizeRule();
    void fillPipeSelector();
    void refillProvinceItems(const QStringList& names);
    void refillCityItems(const QStringList& names);
    void buildProvinceList();
    void buildCityList(const QString& province);
    void provinceTextEdited(const QString& text);
    void cityTextEdited(const QString& text);
    void provincePopupOpening();
    void cityPopupOpening();
    void layoutInputs();
    void pushInputsToSession();
    void pullInputsFromSession();
    void showFormulaDisplay();
    void showFormulaEntries();
    int showMessage(int icon, const QString& title, const QString& text);
    void showError(const QString& message);
    void selectModeRadio(int mode);

    StormCalcPaths paths_;
    QString programFolder_;
    QString settingsFolder_;
    QString settingsFile_;
    std::unique_ptr<pluvora::calc::CalcSession> session_;
    bool startupFlag_ = true;
    bool started_ = false;
    bool ended_ = false;
    bool settingsSaved_ = false;
    bool filling_ = false;  // the window itself is changing a drop-down's items

    // The province and city lists (initials key=name) and the current province and city.
    QString currentProvince_;
    QString currentCity_;

    // top group
    QGroupBox* groupTop_ = nullptr;
    RegionComboBox* cbb_Province = nullptr;
    RegionComboBox* cbb_City = nullptr;
    QPushButton* ButtonAdd = nullptr;
    QPushButton* ButtonModify = nullptr;
    QComboBox* ComboBoxFormulaInCity = nullptr;
    FormulaPanel* PanelFormula = nullptr;
    QLabel* Label_Notice = nullptr;
    QCheckBox* chk_ShowMainFOnly = nullptr;
    QLabel* LabelNewFormula = nullptr;

    // bottom group
    QGroupBox* groupBottom_ = nullptr;
    std::array<QRadioButton*, 4> radio_{};
    std::array<QLineEdit*, pluvora::calc::kInputFieldCount> edits_{};
    std::array<QPushButton*, pluvora::calc::kInputFieldCount> captionButtons_{};
    QComboBox* ComboBoxRepeatYear = nullptr;
    QPushButton* btn_Pipe = nullptr;
    QComboBox* cbb_Pipe = nullptr;
    QCheckBox* chk_CalcByInner = nullptr;
    QPlainTextEdit* Memo_Result = nullptr;
    QFrame* Panel_CalcDetail = nullptr;
    QPushButton* btn_AllTest = nullptr;
    BalloonHint* balloon_ = nullptr;

    // menus
    QAction* menu_ShowAreaDefine = nullptr;
    QAction* menu_PipeInfo = nullptr;
    QAction* menu_Exit = nullptr;
    QAction* menu_Add = nullptr;
    QAction* menu_modify = nullptr;
    QAction* menu_Del = nullptr;
    QAction* menu_Help = nullptr;
    QMenu* PopupMenuFormula = nullptr;
};
