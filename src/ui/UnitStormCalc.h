// The main window.
#pragma once

#include <QMainWindow>

class TFormStormCalc : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormStormCalc(QWidget* parent = nullptr);
};
