// The Pluvora desktop program.
#include <QApplication>

#include "ui/UnitStormCalc.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TFormStormCalc window;
    window.show();
    return app.exec();
}
