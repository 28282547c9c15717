// The formula picture: the five texts of the formula display drawn anew on a white 24-bit
// canvas (微软雅黑, else an installed CJK font; 20 points, the exponent 16 points) and
// saved as BMP, JPG or PNG by the file's extension. Where each piece goes is
// tools::layoutFormulaPicture; the names and file types are in tools/FormulaPicture.h.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>

class QWidget;

struct FormulaPictureTexts {
    QString left;     // LabelFormulaLeft
    QString top;      // LabelFormulaTop
    QString bottom1;  // LabelFormulaBottom1
    QString bottom2;  // LabelFormulaBottom2
    QString right;    // LabelFormulaRight
};

// The picture's font at a size in points, and the canvas every measure is taken on
// (96 dots per inch, whatever the screen).
QFont formulaPictureFont(int points);
QImage formulaPictureCanvas(int width, int height);

// The picture itself.
QImage drawFormulaPicture(const FormulaPictureTexts& texts);

// Draws the picture and writes it (whole, or not at all) in the format of the file name's
// extension. False with a message when the extension is none of the three or the file
// cannot be written.
bool SaveFormulaPicture(const FormulaPictureTexts& texts, const QString& fileName, QString* error = nullptr);

// The save command of the three menu items (tag 1 BMP, 2 JPG, 3 PNG): the save dialog
// FileSaveDialog1 with the default name and the tag's file type preselected, the chosen
// type's extension forced onto the name, the picture written and then opened with the
// desktop's default application. A write that fails is shown in the error box.
void BMP1Click(QWidget* parent, int tag, const QString& defaultName, const FormulaPictureTexts& texts);
