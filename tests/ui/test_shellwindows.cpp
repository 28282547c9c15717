// The three small windows around the main window, offscreen: the area illustration
// (search, docking, following, double click, the menu check), the help pictures behind
// the caption buttons, and the About box.
#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <functional>

#include "BuildSettings.h"
#include "UiFixture.h"
#include "app/AreaIllustration.h"
#include "app/HelpPictures.h"
#include "database/FormulaDatabase.h"
#include "platform/FileIo.h"
#include "ui/Translations.h"
#include "ui/UnitAreaDefine.h"

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Picks an entry of a drop-down by its text through its open list, as a user does.
void pick(QComboBox* box, const QString& text) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 8, box->height() / 2));
    QAbstractItemView* view = box->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    view->setCurrentIndex(found.first());
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(box->currentText(), text);
}

void chooseRegion(TFormStormCalc& w, const QString& province, const QString& city) {
    pick(w.findChild<QComboBox*>("cbb_Province"), province);
    pick(w.findChild<QComboBox*>("cbb_City"), city);
}

// Writes a picture of the given size and format into the rig's picture folder.
void addPicture(const uitest::WindowRig& r, const QString& name, QSize size, Qt::GlobalColor colour) {
    QDir(r.programDir.path()).mkpath("res");
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(QDir(r.programDir.path()).filePath("res/" + name)));
}

QString shownFile(TFormStormCalc& w) {
    TFormAreaDefine* area = w.areaIllustration();
    return area && area->isVisible() ? QFileInfo(area->pictureFile()).fileName() : QString();
}

double screenDpi(const QWidget& w) { return w.screen()->logicalDotsPerInch(); }

// Runs `inspect` on the modal window opened by `open`, then closes it with `close`.
void whileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& inspectAndClose) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        inspectAndClose(modal);
        ran = true;
    });
    open();
    QVERIFY(ran);
}

}  // namespace

class ShellWindowsTest : public QObject {
    Q_OBJECT
private:
    uitest::FixtureDatabase db_;

    std::unique_ptr<uitest::WindowRig> rig() { return db_.rig(); }
    QAction* areaCheck(TFormStormCalc& w) { return w.findChild<QAction*>("menu_ShowAreaDefine"); }

private slots:
    void initTestCase() {
        db_.build();
    }

    // A province's JPEG stands for every city of the province; a city's picture only for
    // that city; without a picture the window hides.
    void pictureSearchOnCityChange() {
        auto r = rig();
        addPicture(*r, s("北京.jpg"), {120, 80}, Qt::red);
        addPicture(*r, s("北京.png"), {120, 80}, Qt::green);
        addPicture(*r, s("北京-北京(I区).png"), {120, 80}, Qt::blue);
        addPicture(*r, s("重庆-渝中.png"), {90, 160}, Qt::yellow);
        auto w = uitest::startWindow(r->paths());
        QVERIFY(areaCheck(*w)->isChecked());

        chooseRegion(*w, s("北京"), s("北京(I区)"));
        QCOMPARE(shownFile(*w), s("北京.jpg"));
        chooseRegion(*w, s("北京"), s("北京"));
        QCOMPARE(shownFile(*w), s("北京.jpg"));

        chooseRegion(*w, s("重庆"), s("渝中"));
        QCOMPARE(shownFile(*w), s("重庆-渝中.png"));
        chooseRegion(*w, s("重庆"), s("江北"));
        QVERIFY(w->areaIllustration());
        QVERIFY(!w->areaIllustration()->isVisible());

        chooseRegion(*w, s("四川"), s("成都"));
        QVERIFY(!w->areaIllustration()->isVisible());
        // The main window keeps the focus.
        QVERIFY(!w->areaIllustration()->isActiveWindow());
    }

    // Beside the main window, on the screen and clear of it: right of the main window when
    // there is room, as tall as the main window with the picture's proportions (narrower,
    // proportions kept, when the room is smaller); follows the main window's moves and
    // resizes while visible, stays where it is while hidden.
    void dockedAndFollowing() {
        auto r = rig();
        const QSize picture(640, 480);
        addPicture(*r, s("北京.png"), picture, Qt::red);
        auto w = uitest::startWindow(r->paths());
        const QRect screen = w->screen()->availableGeometry();
        w->move(screen.topLeft());
        chooseRegion(*w, s("北京"), s("北京"));
        TFormAreaDefine* area = w->areaIllustration();
        QVERIFY(area && area->isVisible());
        const double dpi = screenDpi(*w);
        const int minHeight = pluvora::app::scaledByDpi(350, dpi);
        auto besideAndReadable = [&] {
            const QRect a = area->frameGeometry(), m = w->frameGeometry();
            QVERIFY2(screen.contains(a), qPrintable(QString("%1,%2 %3x%4").arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height())));
            QVERIFY(!a.intersects(m));
            QCOMPARE(a.left(), m.right() + 1);
            QCOMPARE(a.top(), std::clamp(m.top(), screen.top(), screen.bottom() + 1 - a.height()));
            // The picture's proportions within a pixel.
            QVERIFY(std::abs(a.width() * picture.height() - a.height() * picture.width()) <= picture.width());
            // As tall as the main window (at least the normal height, at most the screen), or as
            // wide as the room beside it.
            const int room = screen.right() - m.right();
            const int opening = std::min(std::max(minHeight, m.height()), screen.height());
            QVERIFY2(a.height() == opening || a.height() == opening - 1 || a.width() == room || a.width() == room - 1,
                     qPrintable(QString("%1x%2 room %3 opening %4").arg(a.width()).arg(a.height()).arg(room).arg(opening)));
        };
        besideAndReadable();

        w->move(w->pos() + QPoint(37, 21));
        QTRY_COMPARE(area->x(), w->frameGeometry().right() + 1);
        besideAndReadable();

        // A wider main window: the picture moves out of its way and stays on the screen.
        w->resize(w->width() + 60, w->height());
        QTRY_COMPARE(area->x(), w->frameGeometry().right() + 1);
        besideAndReadable();

        chooseRegion(*w, s("河北"), s("石家庄"));
        QVERIFY(!area->isVisible());
        const QPoint hiddenAt = area->pos();
        w->move(w->pos() + QPoint(-50, 12));
        QTRY_VERIFY(w->pos() != hiddenAt);
        QTest::qWait(20);
        QVERIFY(!area->isVisible());
        QCOMPARE(area->pos(), hiddenAt);
    }

    // Double clicks toggle between the opening size and the picture's own size, which is
    // shrunk (proportions kept) to stay on the screen.
    void doubleClickTogglesTheSize() {
        auto r = rig();
        const QSize picture(520, 610);
        addPicture(*r, s("北京.bmp"), picture, Qt::cyan);
        auto w = uitest::startWindow(r->paths());
        chooseRegion(*w, s("北京"), s("北京"));
        TFormAreaDefine* area = w->areaIllustration();
        QVERIFY(area && area->isVisible());
        QCOMPARE(QFileInfo(area->pictureFile()).suffix(), QString("bmp"));
        auto* image = area->findChild<QWidget*>("Image_AreaDefine");
        QCOMPARE(image->toolTip(), s("双击放大"));
        const double dpi = screenDpi(*area);
        const QRect screen = area->screen()->availableGeometry();
        QSize full(pluvora::app::scaledByDpi(picture.width(), dpi), pluvora::app::scaledByDpi(picture.height(), dpi));
        if (full.width() > screen.width() || full.height() > screen.height()) full.scale(screen.size(), Qt::KeepAspectRatio);
        const QSize opening = area->size();

        QTest::mouseDClick(image, Qt::LeftButton);
        QTRY_VERIFY(area->fullSize());
        QVERIFY(std::abs(area->width() - full.width()) <= 1 && std::abs(area->height() - full.height()) <= 1);
        QVERIFY(screen.contains(area->frameGeometry()));
        QTest::mouseDClick(image, Qt::LeftButton);
        QTRY_COMPARE(area->size(), opening);
        // A city change brings the opening size back.
        QTest::mouseDClick(image, Qt::LeftButton);
        QTRY_VERIFY(area->fullSize());
        chooseRegion(*w, s("北京"), s("北京(I区)"));
        QCOMPARE(area->size(), opening);
        QVERIFY(!area->fullSize());
    }

    // Unchecking the menu item removes the window; checking it makes a new one for the
    // city shown.
    void menuCheckRemovesAndRemakes() {
        auto r = rig();
        addPicture(*r, s("北京.png"), {200, 200}, Qt::red);
        auto w = uitest::startWindow(r->paths());
        chooseRegion(*w, s("北京"), s("北京"));
        QPointer<TFormAreaDefine> first = w->areaIllustration();
        QVERIFY(first && first->isVisible());

        areaCheck(*w)->trigger();
        QVERIFY(!areaCheck(*w)->isChecked());
        QVERIFY(!w->areaIllustration());
        QVERIFY(first.isNull());
        // Unchecked: city changes show nothing.
        chooseRegion(*w, s("北京"), s("北京(I区)"));
        QVERIFY(!w->areaIllustration());

        areaCheck(*w)->trigger();
        QVERIFY(areaCheck(*w)->isChecked());
        QVERIFY(w->areaIllustration() && w->areaIllustration()->isVisible());
        QCOMPARE(shownFile(*w), s("北京.png"));
    }

    // Each caption button opens its picture at the picture's size, titled with the caption
    // without its colon and centred over the main window; a click on the picture closes it.
    void captionButtonsOpenTheirPictures() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        QStringList seen;
        for (int mode = 1; mode <= 3; ++mode) {
            auto* radio = w->findChild<QRadioButton*>(QString("RadioButton%1").arg(mode));
            QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
            for (QPushButton* button : w->findChildren<QPushButton*>()) {
                const int tag = pluvora::app::helpPictureTag(button->objectName().toStdString());
                if (!tag || !button->isVisible()) continue;
                const auto* picture = pluvora::app::helpPicture(tag);
                QString caption = button->text();
                caption.chop(1);  // "："
                whileModal([&] { QTest::mouseClick(button, Qt::LeftButton); },
                           [&](QWidget* hint) {
                               QCOMPARE(hint->windowTitle(), caption);
                               QCOMPARE(hint->size(), QSize(picture->size.width, picture->size.height));
                               const QRect main = w->frameGeometry();
                               QCOMPARE(hint->pos(), QPoint(main.x() + (main.width() - picture->size.width) / 2,
                                                            main.y() + (main.height() - picture->size.height) / 2));
                               QList<QLabel*> shown;
                               for (QLabel* image : hint->findChildren<QLabel*>())
                                   if (image->isVisible()) shown << image;
                               QCOMPARE(shown.size(), 1);
                               QCOMPARE(shown.front()->property("tag").toInt(), tag);
                               QCOMPARE(shown.front()->pixmap().size(), QSize(picture->size.width, picture->size.height));
                               QTest::mouseClick(shown.front(), Qt::LeftButton);
                           });
                QVERIFY(!QApplication::activeModalWidget());
                seen << button->objectName();
            }
        }
        // Both slopes show the same picture, each with its own title (checked above).
        QVERIFY(seen.contains("btn_HengGuanPoDu"));
        QVERIFY(seen.contains("btn_XuanDiaoGuanPoDu"));
        for (const char* name : {"btn_RepeatYear", "btn_StormTime", "btn_FlowK", "btn_FlowArea", "btn_RunoffCoefficient",
                                 "btn_CalcAreaNum", "btn_Pipe"})
            QVERIFY2(seen.contains(name), name);
    }

    // The About box shows the version and the database's formula total and date; its link
    // goes to the maker's site through the desktop; "确定" closes it.
    void aboutBoxShowsTheDatabaseFacts() {
        uitest::UrlCatcher opened;
        QDesktopServices::setUrlHandler("https", &opened, "open");
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("https"); });
        pluvora::database::FormulaDatabase db(pluvora::platform::readFileBytes(db_.file().toStdString()),
                                              pluvora::build::kDatabasePassword);
        QCOMPARE(db.open().status, pluvora::database::OpenStatus::Ok);

        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        auto* about = w->findChild<QAction*>("menu_About");
        QVERIFY(about->isEnabled());
        whileModal([&] { about->trigger(); },
                   [&](QWidget* box) {
                       QCOMPARE(box->windowTitle(), s("关于"));
                       QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
                       auto text = [box](const char* name) { return box->findChild<QLabel*>(name)->text(); };
                       QCOMPARE(text("LabelName"), QString("Pluvora"));
                       QCOMPARE(text("LabelVersion"), s("版本：Ver") + QString::fromUtf8(pluvora::build::kVersion));
                       QCOMPARE(text("LabelTotal"), s("公式总数：") + QString::fromStdString(db.formulaTotal()));
                       QCOMPARE(text("LabelUpdate"), s("最后更新：") + QString::fromStdString(db.lastUpdate()));
                       auto* link = box->findChild<QLabel*>("LabelLink");
                       QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
                       QTest::mouseClick(box->findChild<QPushButton*>("ButtonOK"), Qt::LeftButton);
                   });
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(QString::fromUtf8(pluvora::build::kMakerUrl))});
    }

    // "加QQ讨论群" hands the group's address to the desktop, once.
    void qqGroupOpensThroughTheDesktop() {
        uitest::UrlCatcher opened;
        QDesktopServices::setUrlHandler("https", &opened, "open");
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("https"); });
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        auto* qq = w->findChild<QAction*>("menu_QQ");
        QVERIFY(qq && qq->isEnabled());
        qq->trigger();
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(QString::fromUtf8(pluvora::build::kQqGroupUrl))});
    }

    // Without a browser (the test platform opens nothing) "加QQ讨论群" says so and gives the
    // address instead of doing nothing.
    void qqGroupWithoutBrowserSaysSo() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        uitest::MessageCatcher boxes;
        w->findChild<QAction*>("menu_QQ")->trigger();
        QTRY_COMPARE(boxes.boxes.size(), std::size_t(1));
        QCOMPARE(boxes.boxes[0].text, s("无法打开QQ讨论群网页：系统中没有找到可用的浏览器。\n请自行打开：") +
                                          QUrl(QString::fromUtf8(pluvora::build::kQqGroupUrl)).toString());
    }

    // Qt's own Chinese texts are loaded: the standard buttons of a message box read
    // 保存/丢弃/取消/打开 (last in this program: the translation stays installed).
    void standardButtonsInChinese() {
        QMessageBox before(QMessageBox::Question, QString(), QString(), QMessageBox::Save | QMessageBox::Discard);
        QCOMPARE(before.button(QMessageBox::Save)->text(), QString("Save"));
        QVERIFY(translations::installQtChinese(*qApp));
        QMessageBox box(QMessageBox::Question, QString(), QString(),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel | QMessageBox::Open);
        QCOMPARE(box.button(QMessageBox::Save)->text(), s("保存"));
        QCOMPARE(box.button(QMessageBox::Discard)->text(), s("丢弃"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), s("取消"));
        QCOMPARE(box.button(QMessageBox::Open)->text(), s("打开"));
    }
};

QTEST_MAIN(ShellWindowsTest)
#include "test_shellwindows.moc"
