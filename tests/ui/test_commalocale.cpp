// The window under a locale whose decimal separator is a comma (de_DE.UTF-8, set for this
// program by its test entry): the program's own number texts must not follow the
// locale, so the window shows the report that pluvora-cli gives in the C locale.
#include <QComboBox>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <clocale>

#include "UiFixture.h"
#include "calc/ModeDefaults.h"

using pluvora::calc::InputField;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Types initials into a region drop-down and picks the entry named `name` from its list.
void pickRegion(QComboBox* box, const QString& initials, const QString& name) {
    box->lineEdit()->clear();
    for (QChar c : initials) {
        QWidget* target = box->view()->isVisible() ? static_cast<QWidget*>(box->view()) : box->lineEdit();
        QTest::keyClick(target, c.toLatin1());
    }
    QVERIFY(box->view()->isVisible());
    const int row = box->findText(name);
    QVERIFY2(row >= 0, qPrintable(name));
    box->view()->setCurrentIndex(box->view()->model()->index(row, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    QCOMPARE(box->currentText(), name);
}

void retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// A report with every run of blanks made one and no blanks at line ends: the window pads
// its columns with its font's widths, the command-line tool with its own.
QString withoutPadding(QString report) {
    report.replace("\r\n", "\n");
    report.replace(QRegularExpression(" +"), " ");
    report.replace(QRegularExpression(" +\n"), "\n");
    return report.trimmed();
}

}  // namespace

class CommaLocaleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The locale must really be in force, as the program gets it at start.
        QCOMPARE(QLocale().decimalPoint(), s(","));
        QCOMPARE(QString::fromLatin1(std::localeconv()->decimal_point), s(","));
    }

    void reportEqualsTheCommandLineReport_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("mode 1, t = 5") << 1;
        QTest::newRow("mode 3, t = 20") << 3;
    }
    void reportEqualsTheCommandLineReport() {
        QFETCH(int, mode);
        uitest::WindowRig rig;  // the program's own database
        uitest::MessageCatcher boxes;
        auto w = uitest::startWindow(rig.paths());
        auto* radio = w->findChild<QRadioButton*>(QString("RadioButton%1").arg(mode));
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        pickRegion(w->findChild<QComboBox*>("cbb_Province"), "gd", s("广东"));
        pickRegion(w->findChild<QComboBox*>("cbb_City"), "gz", s("广州(中心城区)"));
        retype(w->findChild<QLineEdit*>(pluvora::calc::editName(InputField::RepeatYear)), "7");
        retype(w->findChild<QLineEdit*>(pluvora::calc::editName(InputField::FlowArea)), "1000");
        const QString shown = w->findChild<QPlainTextEdit*>("Memo_Result")->toPlainText();
        for (const auto& box : boxes.boxes) qWarning("message box: %s", qPrintable(box.text));
        QVERIFY(boxes.boxes.empty());

        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("LANG", "C.UTF-8");
        cli.setProcessEnvironment(env);
        cli.start(QString(PLUVORA_BINARY_DIR) + "/pluvora-cli",
                  {"calc", "--province", s("广东"), "--city", s("广州(中心城区)"), "--mode", QString::number(mode), "--P", "7",
                   "--area", "1000", "--program-folder", rig.programDir.path()});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        const QString expected = QString::fromUtf8(cli.readAllStandardOutput());
        QVERIFY(expected.contains(s("暴雨强度 q = ")));
        QCOMPARE(withoutPadding(shown), withoutPadding(expected));
    }
};

QTEST_MAIN(CommaLocaleTest)
#include "test_commalocale.moc"
