// The formula dialog TFormAddModifyFormula: adds a formula of the user's own or modifies
// the current one (styles one and two, or free form: a numerator over a denominator), keeps
// its 适用范围 and 出处 with it, and offers to share it with the maintainers. The rules (type codes,
// preview, preparing, checks, the lines written, the share archive) are the core's
// (database/UserFormulaMaintenance, app/FormulaShare); the dialog binds its controls to
// them. The main window makes it on first use and keeps it.
#pragma once

#include <QDialog>
#include <QUrl>
#include <optional>
#include <string>
#include <vector>

#include "database/UserFormulaMaintenance.h"

class BalloonHint;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pluvora::calc {
class CalcSession;
}

// What an add or modify stored: the main window selects it afterwards.
struct StoredFormula {
    std::string province;
    std::string city;
    std::string id;
};

class TFormAddModifyFormula : public QDialog {
    Q_OBJECT
public:
    explicit TFormAddModifyFormula(QWidget* parent);

    // Where shares go (default: the upload address of the build) and how long an upload
    // may wait without any answer before it stops.
    void setUploadTarget(const QUrl& url, int timeoutMs);
    const QUrl& uploadUrl() const { return uploadUrl_; }
    // Ticks and enables the share box when an upload address is set; unticks and disables
    // it with a hint otherwise.
    void offerSharing();
    int uploadTimeoutMs() const { return uploadTimeoutMs_; }

    // Adding (tag 1) or modifying the formula selected in the session (tag 2): prepares the
    // dialog, runs it and, after "确定", stores the formula in the user formula file and
    // shares it when "分享新公式" is ticked. Errors are shown here; nothing is returned
    // when nothing was stored.
    std::optional<StoredFormula> run(int tag, pluvora::calc::CalcSession& session);

    // The steps of run, for the window and its tests.
    void prepare(const pluvora::database::DialogPreparation& preparation);
    pluvora::database::FormulaFields fields() const;
    pluvora::database::FormulaChoices choices() const;
    bool shareChecked() const;
    // Shares the formula: the share group's inputs and the user formula lines as stored.
    void share(const std::vector<std::string>& userFormulaLines);
    // Adds files to the attachment list (what the "+" chooser returns).
    void addAttachmentFiles(const QStringList& paths);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void ComboBoxTypeChange();  // the preview rule
    void CheckBoxShareClick();  // the height rule
    void ButtonOKClick();
    void ButtonAddClick();
    void ButtonDelClick();
    QLineEdit* edit(pluvora::database::FormulaField field) const;

    QUrl uploadUrl_;
    int uploadTimeoutMs_;

    QLineEdit* EditProvince{};
    QLineEdit* EditCity{};
    QComboBox* ComboBoxType_DanWei{};
    QComboBox* ComboBoxType_YangShi{};
    QComboBox* ComboBoxType_DuiShu{};
    QFrame* PanelPreview{};
    QLabel* LabelLeft{};
    QLabel* LabelBracketLeft{};
    QLabel* LabelLog{};
    QLabel* LabelBracketRight{};
    QLabel* LabelTPlus{};    // "(t+" before Edit_b_1
    QLabel* LabelTClose{};   // ")" after Edit_b_1
    QLineEdit* Edit_a1_1{};
    QLineEdit* Edit_c_1{};
    QLineEdit* Edit_b_1{};
    QLineEdit* Edit_n_1{};
    QLineEdit* EditArea{};           // 适用范围, kept with the formula
    QLineEdit* EditFormulaSourth{};  // 出处, kept with the formula (and sent with a share)
    QPushButton* ButtonOK{};
    QPushButton* ButtonCancle{};
    QCheckBox* CheckBoxShare{};
    QGroupBox* GroupBox_Share{};
    QLineEdit* EditMemo{};
    QListWidget* ListBoxAboutFiles{};
    QPushButton* ButtonAdd{};
    QPushButton* ButtonDel{};
    BalloonHint* balloon_{};
};
