// The pipe parameter editor TFormPipeInfo "编辑管道参数": a material's diameters with their
// calculation inner diameters, diameter symbol, roughness and pipe type, loaded from the
// pipe catalogue (custom pipe file first, then the database) and saved as a section of the
// custom pipe file. The rules are in tools/PipeInfoEdit; this window binds its controls.
// It is made at its first opening and lives as long as the main window.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "tools/PipeInfoEdit.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace pluvora::calc {
class CalcSession;
}

class TFormPipeInfo : public QDialog {
    Q_OBJECT
public:
    TFormPipeInfo(QWidget* parent, pluvora::calc::CalcSession& session);

    // Set-up at the first opening: the main window's material list without the channel
    // entries, its selection, and that material loaded.
    void setUp(const std::vector<std::string>& materials, int selected);

private:
    void buildControls();
    void cbb_PipeChange();
    void Button1Click(int tag);
    // The grid's rows and the fields as they are now, and writing rows back to the grid.
    pluvora::tools::PipeInfoForm form() const;
    std::vector<pluvora::tools::PipeInfoRow> gridRows() const;
    void setGridRows(const std::vector<pluvora::tools::PipeInfoRow>& rows, int current);
    int currentRow() const;
    void save();

    pluvora::calc::CalcSession& session_;

    QComboBox* cbb_Pipe{};
    QLineEdit* edt_Pre{};
    QComboBox* cbb_PipeType{};
    QLineEdit* edt_HW{};
    QTableWidget* StringGrid1{};
};
