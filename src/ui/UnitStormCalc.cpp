#include "ui/UnitStormCalc.h"

#include <QLabel>

#include "BuildSettings.h"

TFormStormCalc::TFormStormCalc(QWidget* parent) : QMainWindow(parent) {
    setObjectName("FormStormCalc");
    setWindowTitle(QString::fromUtf8("Pluvora") + "Ver" + QString::fromUtf8(pluvora::build::kVersion));
    auto* label = new QLabel(windowTitle(), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(800, 600);
}
