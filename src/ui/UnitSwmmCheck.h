// The model check window TFormSwmmCheck ("模型校核") of the detailed mode: the computed table
// with its inverts written as a SWMM 5 model under the city's design storm (P, T, Δt, r), the
// engine the user names run on it, and what the engine reports shown per segment beside the
// rational design flow, with the continuity errors, the notes and the engine's warnings.
// The storm, the model and the run are the core's (network/SwmmStormCheck.h); the window
// binds them. The engine's path is kept in the settings file ([MODEL] 模型程序).
#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "network/SegmentTable.h"
#include "network/SwmmStormCheck.h"

class BalloonHint;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace pluvora::calc {
class CalcSession;
}

inline constexpr const char* kSwmmSettingsSection = "MODEL";
inline constexpr const char* kSwmmEngineKey = "模型程序";

class TFormSwmmCheck : public QDialog {
    Q_OBJECT
public:
    using Roughness = std::function<std::optional<double>(const std::string& material)>;

    // The window on a copy of the computed table; `settingsFile` keeps the engine's path
    // (empty: not kept). The storm's P starts as `returnPeriod` (the main window's P).
    TFormSwmmCheck(QWidget* owner, pluvora::calc::CalcSession& session, const pluvora::network::SegmentTable& table,
                   const QString& returnPeriod, std::filesystem::path settingsFile, Roughness roughness = {});

    // "运行校核": writes the model to the file of edit_ModelFile and runs the engine.
    void btn_RunClick();
    // "只写模型": writes the model only.
    void btn_WriteClick();
    // The last check made, if any.
    const std::optional<pluvora::network::SwmmStormCheckOutcome>& outcome() const { return outcome_; }

private:
    void check(bool run);
    void showOutcome();
    void message(int icon, const QString& caption, const QString& text);

    pluvora::calc::CalcSession& session_;
    pluvora::network::SegmentTable table_;
    std::filesystem::path settingsFile_;
    Roughness roughness_;
    std::optional<pluvora::network::SwmmStormCheckOutcome> outcome_;
    QString modelFile_;  // the file the last check wrote
    BalloonHint* balloon_{};
    QLineEdit* edit_P{};
    QLineEdit* edit_Duration{};
    QLineEdit* edit_Step{};
    QLineEdit* edit_Peak{};
    QLineEdit* edit_OutfallLevel{};
    QLineEdit* edit_ModelFile{};
    QLineEdit* edit_Engine{};
    QPushButton* btn_BrowseModel{};
    QPushButton* btn_BrowseEngine{};
    QPushButton* btn_Write{};
    QPushButton* btn_Run{};
    QPushButton* btn_Close{};
    QLabel* lbl_Storm{};
    QTableWidget* SG_Check{};
    QPlainTextEdit* mmo_Report{};
};
