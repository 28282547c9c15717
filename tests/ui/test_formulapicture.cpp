// The formula picture, saved from the main window's Edit menu and the formula pop-up menu:
// the dialog, the forced extension, the size and placement rules on the saved files of the
// three formats, the opening afterwards and a failing write.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <functional>

#include "ToolTestKit.h"
#include "UiFixture.h"
#include "calc/CalcSession.h"
#include "tools/FormulaPicture.h"
#include "ui/FormulaPicture.h"

using tooltest::BoxAnswerer;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Waits for the save dialog, notes what it offers, and then acts on it.
class DialogDriver : public QObject {
public:
    explicit DialogDriver(std::function<void(QFileDialog*)> act) : act_(std::move(act)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || seen) return;
            seen = true;
            objectName = dialog->objectName();
            filters = dialog->nameFilters();
            filter = dialog->selectedNameFilter();
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            name = edit ? edit->text() : QString();
            act_(dialog);
        });
        timer_.start(10);
    }
    bool seen = false;
    QString objectName, filter, name;
    QStringList filters;

private:
    std::function<void(QFileDialog*)> act_;
    QTimer timer_;
};

// Chooses a file type and a name in the dialog and accepts it.
std::function<void(QFileDialog*)> choose(int type, const QString& path) {
    return [type, path](QFileDialog* d) {
        d->selectNameFilter(d->nameFilters().value(type));
        // Typed after the type was chosen, so the dialog leaves the typed extension alone.
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        edit->selectAll();
        edit->insert(path);
        QMetaObject::invokeMethod(d, "accept");  // the dialog's own "保存"
    };
}

// Measures of the pieces as the rules state them, taken with the picture's own fonts.
struct Measures {
    int leftW, fracW, rightW, width, height;
};
Measures measuresOf(const FormulaPictureTexts& t) {
    const QImage canvas = formulaPictureCanvas(1, 1);
    const QFontMetrics m20(formulaPictureFont(20), &canvas);
    const QFontMetrics m16(formulaPictureFont(16), &canvas);
    const int topW = m20.horizontalAdvance(t.top);
    const int bottomW = m20.horizontalAdvance(t.bottom1) + m16.horizontalAdvance(t.bottom2);
    Measures m{};
    m.leftW = m20.horizontalAdvance(t.left + " ");
    m.rightW = m20.horizontalAdvance(" " + t.right);
    m.fracW = topW > bottomW ? topW : bottomW;
    m.width = m.leftW + m.fracW + m.rightW + 8;
    m.height = m20.height() + m20.height() + 8;
    return m;
}

// Selects a province and a city by typing their initials and taking the first match.
void chooseRegion(TFormStormCalc& w, const char* provinceKeys, const char* cityKeys) {
    for (auto [name, keys] : {std::pair{"cbb_Province", provinceKeys}, std::pair{"cbb_City", cityKeys}}) {
        auto* box = w.findChild<QComboBox*>(name);
        box->lineEdit()->clear();
        for (const char* k = keys; *k; ++k) {
            QWidget* target = box->view()->isVisible() ? static_cast<QWidget*>(box->view()) : box->lineEdit();
            QTest::keyClick(target, *k);
        }
        QVERIFY(box->view()->isVisible());
        box->view()->setCurrentIndex(box->view()->model()->index(0, 0));
        QTest::keyClick(box->view(), Qt::Key_Return);
    }
}

bool isBlack(QRgb p) { return qGray(p) < 64; }
bool isWhite(QRgb p) { return qGray(p) > 245; }

}  // namespace

// Receives the files the window asks the desktop to open.
class OpenCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class FormulaPictureTest : public QObject {
    Q_OBJECT
    QTemporaryDir outDir_;
    uitest::FixtureDatabase db_;
    std::unique_ptr<uitest::WindowRig> rig_;
    std::unique_ptr<TFormStormCalc> main_;
    OpenCatcher opened_;

    FormulaPictureTexts labels() const {
        auto text = [this](const char* name) { return main_->findChild<QLabel*>(name)->text(); };
        return {text("LabelFormulaLeft"), text("LabelFormulaTop"), text("LabelFormulaBottom1"),
                text("LabelFormulaBottom2"), text("LabelFormulaRight")};
    }

private slots:
    void initTestCase() {
        db_.build();
        rig_ = std::make_unique<uitest::WindowRig>();
        rig_->databaseFile = db_.file();
        main_ = uitest::startWindow(rig_->paths());
        chooseRegion(*main_, "sd", "jn");
        QTest::keyClicks(main_->findChild<QLineEdit*>("EditFlowArea"), "1000");
        QDesktopServices::setUrlHandler("file", &opened_, "open");
        QVERIFY(!labels().top.isEmpty());
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }

    // Each menu item offers the default name and its own file type; the saved file has the
    // chosen type's extension and format, the rule's size, the bar on row H / 2, and is
    // opened afterwards.
    void savesEachFormat_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("chosenType");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("BMP from the menu") << "menu_SaveBmp" << 1 << 0 << "a.bmp" << "a.bmp" << QByteArray("bmp");
        QTest::newRow("PNG from the pop-up") << "pm_SavePng" << 3 << 2 << "b.png" << "b.png" << QByteArray("png");
        QTest::newRow("JPG chosen over a typed .bmp") << "menu_SaveBmp" << 1 << 1 << "c.bmp" << "c.jpg"
                                                      << QByteArray("jpeg");
        QTest::newRow("PNG typed without extension") << "menu_SaveJpg" << 2 << 2 << "d" << "d.png" << QByteArray("png");
    }
    void savesEachFormat() {
        QFETCH(QString, action);
        QFETCH(int, tag);
        QFETCH(int, chosenType);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(QByteArray, format);
        opened_.urls.clear();
        BoxAnswerer boxes;
        DialogDriver driver(choose(chosenType, outDir_.filePath(typed)));
        auto* item = main_->findChild<QAction*>(action);
        QVERIFY(item && item->isEnabled());
        item->trigger();
        QVERIFY(driver.seen);
        QCOMPARE(driver.objectName, s("FileSaveDialog1"));
        QCOMPARE(driver.filters, QStringList({s("位图文件 (*.bmp)"), s("JPG文件 (*.jpg)"), s("PNG文件 (*.png)")}));
        QCOMPARE(driver.filter, driver.filters.value(tag - 1));
        const auto& data = main_->session()->data();
        const QString formula = main_->findChild<QComboBox*>("ComboBoxFormulaInCity")->currentText();
        QCOMPARE(driver.name, QString::fromStdString(pluvora::tools::formulaPictureName(
                                  data.Province, data.City, formula.toStdString(), tag)));
        QVERIFY(driver.name.endsWith(QString::fromStdString(
            ")" + pluvora::tools::extensionOfMask(pluvora::tools::kPictureFileTypes[tag - 1].mask))));
        QVERIFY(boxes.boxes.empty());

        const QString path = outDir_.filePath(saved);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        if (saved != typed) QVERIFY(!QFile::exists(outDir_.filePath(typed)));
        QCOMPARE(opened_.urls, QList<QUrl>({QUrl::fromLocalFile(path)}));

        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), format);
        const QImage image = reader.read();
        const Measures m = measuresOf(labels());
        QCOMPARE(image.width(), m.width);
        QCOMPARE(image.height(), m.height);

        // The bar: rows H / 2 - 1 and H / 2 black from leftW + 4 to leftW + fracW + 4, white
        // just above and below it (JPEG only approximately).
        const int row = m.height / 2;
        const bool exact = format != "jpeg";
        for (int x = m.leftW + 4 + 1; x < m.leftW + m.fracW + 4 - 1; ++x) {
            QVERIFY2(isBlack(image.pixel(x, row)), qPrintable(QString("x %1").arg(x)));
            QVERIFY(isBlack(image.pixel(x, row - 1)));
            if (exact) {
                QVERIFY(isWhite(image.pixel(x, row - 2)));
                QVERIFY(isWhite(image.pixel(x, row + 1)));
            }
        }
        if (exact) {
            QVERIFY(isWhite(image.pixel(m.leftW + 2, row)));  // the bar starts at leftW + 4
            QVERIFY(isWhite(image.pixel(m.leftW + m.fracW + 5, row)));
            QVERIFY(isWhite(image.pixel(0, 0)));
            QVERIFY(isWhite(image.pixel(image.width() - 1, image.height() - 1)));
        }
    }

    // The BMP as another reader sees it: ImageMagick's identify, and 24 bits per pixel in
    // its header.
    void bmpIsA24BitBitmap() {
        BoxAnswerer boxes;
        const QString path = outDir_.filePath("check.bmp");
        DialogDriver driver(choose(0, path));
        main_->findChild<QAction*>("menu_SaveBmp")->trigger();
        QVERIFY(QFile::exists(path));
        const Measures m = measuresOf(labels());
        QProcess identify;
        identify.start("identify", {"-format", "%m %w %h", path});
        QVERIFY(identify.waitForFinished(20000));
        QCOMPARE(identify.exitCode(), 0);
        QCOMPARE(QString::fromLatin1(identify.readAllStandardOutput()).trimmed(),
                 QString("BMP3 %1 %2").arg(m.width).arg(m.height));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(30);
        QCOMPARE(header.left(2), QByteArray("BM"));
        QCOMPARE(int(quint8(header[28])) | (int(quint8(header[29])) << 8), 24);
    }

    // The name written is the typed one with the chosen type's extension: the question about
    // an existing file names that file (x.bmp typed, JPG chosen: x.jpg), "取消" keeps it,
    // "替换" replaces it; an existing file of the typed name alone is no reason to ask.
    void asksAboutTheNameWritten() {
        auto write = [](const QString& path, const QByteArray& bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        auto read = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QString typed = outDir_.filePath("x.bmp"), written = outDir_.filePath("x.jpg");
        write(typed, "typed");
        write(written, "older");
        opened_.urls.clear();
        {
            BoxAnswerer boxes(QMessageBox::No);
            DialogDriver driver(choose(1, typed));
            main_->findChild<QAction*>("menu_SaveBmp")->trigger();
            QVERIFY(driver.seen);
            QCOMPARE(boxes.boxes.size(), std::size_t(1));
            QVERIFY2(boxes.boxes[0].text.contains(QDir::toNativeSeparators(written)), qPrintable(boxes.boxes[0].text));
            QVERIFY(!boxes.boxes[0].text.contains(s("x.bmp")));
            QCOMPARE(read(written), QByteArray("older"));
            QVERIFY(opened_.urls.isEmpty());
        }
        {
            BoxAnswerer boxes(QMessageBox::Yes);
            DialogDriver driver(choose(1, typed));
            main_->findChild<QAction*>("menu_SaveBmp")->trigger();
            QCOMPARE(boxes.boxes.size(), std::size_t(1));
            QImageReader reader(written);
            reader.setDecideFormatFromContent(true);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            QCOMPARE(read(typed), QByteArray("typed"));
            QCOMPARE(opened_.urls, QList<QUrl>({QUrl::fromLocalFile(written)}));
        }
        {
            // y.bmp exists, y.png does not: no question, y.bmp untouched.
            const QString other = outDir_.filePath("y.bmp");
            write(other, "typed");
            BoxAnswerer boxes(QMessageBox::No);
            DialogDriver driver(choose(2, other));
            main_->findChild<QAction*>("menu_SaveBmp")->trigger();
            QVERIFY(boxes.boxes.empty());
            QVERIFY(QFile::exists(outDir_.filePath("y.png")));
            QCOMPARE(read(other), QByteArray("typed"));
        }
    }

    // The dialog opens in the folder of the file last chosen.
    void opensInTheLastFolder() {
        QTemporaryDir elsewhere;
        BoxAnswerer boxes;
        DialogDriver first(choose(2, elsewhere.filePath("z.png")));
        main_->findChild<QAction*>("menu_SavePng")->trigger();
        QVERIFY(QFile::exists(elsewhere.filePath("z.png")));
        QString opened;
        DialogDriver second([&opened](QFileDialog* d) {
            opened = d->directory().absolutePath();
            d->reject();
        });
        main_->findChild<QAction*>("menu_SavePng")->trigger();
        QCOMPARE(QDir(opened).canonicalPath(), QDir(elsewhere.path()).canonicalPath());
    }

    // A cancelled dialog writes and opens nothing; a write that fails shows the error box.
    void cancelAndFailingWrite() {
        opened_.urls.clear();
        {
            BoxAnswerer boxes;
            DialogDriver driver([](QFileDialog* d) { d->reject(); });
            main_->findChild<QAction*>("menu_SavePng")->trigger();
            QVERIFY(driver.seen);
            QVERIFY(boxes.boxes.empty());
        }
        {
            // The name the type makes of the typed one is a folder: no file can be written there.
            QVERIFY(QDir(outDir_.path()).mkdir("e.jpg"));
            BoxAnswerer boxes;
            DialogDriver driver(choose(1, outDir_.filePath("e.bmp")));
            main_->findChild<QAction*>("menu_SaveJpg")->trigger();
            QVERIFY(driver.seen);
            QCOMPARE(boxes.boxes.size(), std::size_t(1));
            QCOMPARE(boxes.boxes[0].title, s("错误"));
            QVERIFY(boxes.boxes[0].text.startsWith(s("出错：")));
            QVERIFY(boxes.boxes[0].text.contains(outDir_.filePath("e.jpg")));
            QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        }
        QVERIFY(opened_.urls.isEmpty());
    }
};

QTEST_MAIN(FormulaPictureTest)
#include "test_formulapicture.moc"
