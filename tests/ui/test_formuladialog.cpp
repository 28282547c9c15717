// The formula dialog on the main window: adding, modifying and deleting user formulas with
// real keys and clicks, and sharing a new formula with a real HTTP server on loopback.
#include <httplib.h>

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <functional>
#include <mutex>
#include <thread>

#include "BuildSettings.h"
#include "UiFixture.h"
#include "app/FormulaShare.h"
#include "calc/CalcSession.h"
#include "database/FormulaDatabase.h"
#include "database/UserFormulaFile.h"
#include "database/UserFormulaMaintenance.h"
#include "formula/FormulaText.h"
#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "platform/ZipPackage.h"
#include "ui/BalloonHint.h"
#include "ui/UnitAddModifyFormula.h"

using namespace pluvora::database;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }
QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

// Records every message box that opens and answers it: OK (or Cancel when asked to).
class Boxes : public QObject {
public:
    struct Box {
        QString title, text;
        QMessageBox::Icon icon;
    };
    std::vector<Box> seen;
    bool answerCancel = false;
    Boxes() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            seen.push_back({box->windowTitle(), box->text(), box->icon()});
            QAbstractButton* b = box->button(answerCancel ? QMessageBox::Cancel : QMessageBox::Ok);
            if (b)
                b->click();
            else
                box->accept();
        });
        timer_.start(10);
    }

private:
    QTimer timer_;
};

// Runs body while the formula dialog is open (started by trigger), then closes the dialog
// if body left it open.
void whileDialogOpen(TFormStormCalc& w, const std::function<void()>& trigger,
                     const std::function<void(TFormAddModifyFormula&)>& body) {
    TFormAddModifyFormula* d = w.formulaDialog();
    bool ran = false;
    std::function<void()> poll = [&] {
        if (!d->isVisible()) {
            QTimer::singleShot(10, poll);
            return;
        }
        ran = true;
        body(*d);
        if (d->isVisible()) d->reject();
    };
    QTimer::singleShot(0, poll);
    trigger();
    QVERIFY(ran);
}

QPushButton* mainButton(TFormStormCalc& w, const char* name) {
    return w.findChild<QGroupBox*>("GroupBoxTop")->findChild<QPushButton*>(name);
}
void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2)); }
void clickCheck(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

template <typename T>
T* child(QWidget& parent, const char* name) {
    T* c = parent.findChild<T*>(name);
    if (!c) qFatal("no control %s", name);
    return c;
}

// Picks a list entry with the keyboard.
void pickEntry(QComboBox* box, int index) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
}

// Types a text as a user does: ASCII on the keys, other characters through the input
// method, which commits them as a run.
void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QString run;
    auto commit = [&] {
        if (run.isEmpty()) return;
        QInputMethodEvent event;
        event.setCommitString(run);
        QApplication::sendEvent(edit, &event);
        run.clear();
    };
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            commit();
            QTest::keyClick(edit, c.toLatin1());
        } else {
            run += c;
        }
    }
    commit();
}

struct Typed {
    QString province, city, a1, c, b, n;
};
void typeFields(TFormAddModifyFormula& d, const Typed& t) {
    if (child<QLineEdit>(d, "EditProvince")->isEnabled()) {
        typeInto(child<QLineEdit>(d, "EditProvince"), t.province);
        typeInto(child<QLineEdit>(d, "EditCity"), t.city);
    }
    typeInto(child<QLineEdit>(d, "Edit_a1_1"), t.a1);
    typeInto(child<QLineEdit>(d, "Edit_c_1"), t.c);
    typeInto(child<QLineEdit>(d, "Edit_b_1"), t.b);
    typeInto(child<QLineEdit>(d, "Edit_n_1"), t.n);
}

// Picks a province by typing its initials into the drop-down and taking name from the list.
void chooseProvince(TFormStormCalc& w, const char* keys, const QString& name) {
    auto* box = w.findChild<QComboBox*>("cbb_Province");
    box->lineEdit()->clear();
    for (const char* k = keys; *k; ++k) {
        QWidget* target = box->view()->isVisible() ? static_cast<QWidget*>(box->view()) : box->lineEdit();
        QTest::keyClick(target, *k);
    }
    QVERIFY(box->view()->isVisible());
    const int row = box->findText(name);
    QVERIFY(row >= 0);
    box->view()->setCurrentIndex(box->view()->model()->index(row, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
}

std::vector<std::string> fileLines(const QString& programFolder) {
    UserFormulaFile file(programFolder.toStdString());
    file.load();
    return file.lines();
}

// The report a session of its own computes for a city's formula entry on the same files.
QString expectedReport(TFormStormCalc& w, const QString& database, const std::string& province, const std::string& city,
                       int entry) {
    auto headless = uitest::oracleSession(database, w.programFolder());
    pluvora::calc::CalcRequest request = headless->defaultRequest(w.session()->mode());
    request.inputs = w.session()->inputs();
    request.province = province;
    request.city = city;
    request.formulaEntry = entry;
    request.textWidth = uitest::textWidthOf(w.findChild<QPlainTextEdit*>("Memo_Result")->font());
    QString report = q(headless->calculate(request).report);
    return report.replace("\r\n", "\n");
}

// What the upload server received.
struct Upload {
    std::string path, field, filename, contentType, content;
};

// An HTTP server on loopback in its own thread: /upload.php answers a text, /moved
// redirects there (307, the POST kept), /broken answers 500 with an error page.
class UploadServer {
public:
    static constexpr const char* kAnswer = "收到，谢谢分享！";
    static constexpr const char* kErrorPage = "<html><body><h1>500 服务器内部错误</h1></body></html>";
    UploadServer() {
        auto record = [this](const httplib::Request& req) {
            std::lock_guard lock(mutex_);
            Upload u;
            u.path = req.path;
            if (req.has_file("file")) {
                const auto f = req.get_file_value("file");
                u.field = f.name;
                u.filename = f.filename;
                u.contentType = f.content_type;
                u.content = f.content;
            }
            uploads_.push_back(u);
        };
        server_.Post("/upload.php", [record](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content(kAnswer, "text/plain; charset=utf-8");
        });
        server_.Post("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/upload.php", 307); });
        server_.Post("/broken", [record](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.status = 500;
            res.set_content(kErrorPage, "text/html; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~UploadServer() {
        server_.stop();
        thread_.join();
    }
    QUrl url(const char* path) const { return QUrl(QString("http://127.0.0.1:%1%2").arg(port_).arg(path)); }
    std::vector<Upload> uploads() {
        std::lock_guard lock(mutex_);
        return uploads_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Upload> uploads_;
};

std::map<std::string, std::string> unpack(const std::string& zipBytes) {
    QTemporaryDir dir;
    pluvora::platform::unpackZip(zipBytes, dir.path().toStdString());
    std::map<std::string, std::string> files;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
        files[name.toStdString()] = pluvora::platform::readFileBytes(dir.filePath(name).toStdString());
    return files;
}

}  // namespace

class FormulaDialogTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir tempDir_;  // the temporary folder the program sees (TMPDIR)
    uitest::FixtureDatabase db_;

    std::unique_ptr<uitest::WindowRig> rig() { return db_.rig(); }
    QString stagingFolder() const { return QDir(QDir::tempPath()).filePath("formula_share"); }

    // Adds a formula through the dialog without sharing it.
    void addWithoutSharing(TFormStormCalc& w, const Typed& t) {
        whileDialogOpen(w, [&] { click(mainButton(w, "ButtonAdd")); }, [&](TFormAddModifyFormula& d) {
            typeFields(d, t);
            clickCheck(child<QCheckBox>(d, "CheckBoxShare"));
            click(child<QPushButton>(d, "ButtonOK"));
        });
    }

private slots:
    void initTestCase() {
        qputenv("TMPDIR", tempDir_.path().toUtf8());
        db_.build();
    }

    // The preview follows the three lists: labels, hints and tool tips for each choice.
    void previewFollowsTheChoices() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        whileDialogOpen(*w, [&] { click(mainButton(*w, "ButtonAdd")); }, [&](TFormAddModifyFormula& d) {
            QCOMPARE(d.windowTitle(), s("添加"));
            for (int unit = 0; unit < 3; ++unit)
                for (int style = 0; style < 2; ++style)
                    for (int log = 0; log < 2; ++log) {
                        pickEntry(child<QComboBox>(d, "ComboBoxType_DanWei"), unit);
                        pickEntry(child<QComboBox>(d, "ComboBoxType_YangShi"), style);
                        pickEntry(child<QComboBox>(d, "ComboBoxType_DuiShu"), log);
                        const FormulaPreview p = formulaPreview(
                            {FormulaUnit(unit), FormulaStyle(style), FormulaLog(log)});
                        QCOMPARE(child<QComboBox>(d, "ComboBoxType_DanWei")->currentText(), s(kUnitEntries[unit]));
                        QCOMPARE(child<QLabel>(d, "LabelLeft")->text(), q(p.left));
                        QCOMPARE(child<QLabel>(d, "LabelBracketLeft")->text(), q(p.bracketLeft));
                        QCOMPARE(child<QLabel>(d, "LabelBracketRight")->text(), q(p.bracketRight));
                        QCOMPARE(child<QLabel>(d, "LabelLog")->text(), q(p.logLabel));
                        QCOMPARE(child<QLineEdit>(d, "Edit_a1_1")->placeholderText(), q(p.a1Hint));
                        QCOMPARE(child<QLineEdit>(d, "Edit_c_1")->placeholderText(), q(p.cHint));
                        QCOMPARE(child<QLineEdit>(d, "Edit_c_1")->toolTip(), q(p.cToolTip));
                    }
            // The lists only allow choosing an entry.
            QVERIFY(!child<QComboBox>(d, "ComboBoxType_DanWei")->isEditable());
        });
    }

    // The sharing address is a setting ("共享地址" in NETWORK), empty by default: without it
    // the share box is unticked and disabled with a hint and adding uploads nothing; with it
    // the box is offered ticked.
    void sharingNeedsAnAddress() {
        {
            auto r = rig();
            auto w = uitest::startWindow(r->paths());
            QVERIFY(w->formulaDialog()->uploadUrl().isEmpty());
            whileDialogOpen(*w, [&] { click(mainButton(*w, "ButtonAdd")); }, [&](TFormAddModifyFormula& d) {
                auto* share = child<QCheckBox>(d, "CheckBoxShare");
                QVERIFY(!share->isChecked());
                QVERIFY(!share->isEnabled());
                QCOMPARE(share->toolTip(), s(pluvora::app::kShareNoAddressHint));
                QVERIFY(!child<QGroupBox>(d, "GroupBox_Share")->isVisible());
                clickCheck(share);
                QVERIFY(!share->isChecked());
            });
        }
        {
            auto r = rig();
            {
                QVERIFY(QDir().mkpath(r->paths().settingsFolder));
                pluvora::platform::IniFile ini((r->paths().settingsFolder + "/options.ini").toStdString());
                ini.writeString("NETWORK", "共享地址", "http://127.0.0.1:9/upload.php");
                ini.save();
            }
            auto w = uitest::startWindow(r->paths());
            QCOMPARE(w->formulaDialog()->uploadUrl(), QUrl("http://127.0.0.1:9/upload.php"));
            whileDialogOpen(*w, [&] { click(mainButton(*w, "ButtonAdd")); }, [&](TFormAddModifyFormula& d) {
                auto* share = child<QCheckBox>(d, "CheckBoxShare");
                QVERIFY(share->isChecked());
                QVERIFY(share->isEnabled());
                QCOMPARE(share->toolTip(), s(pluvora::app::kShareHint));
                QVERIFY(child<QGroupBox>(d, "GroupBox_Share")->isVisible());
            });
        }
    }

    // Empty [b]: the balloon at that edit, 1500 ms, the dialog stays open; "|" refused;
    // the share box decides the dialog's height; cancel stores nothing.
    void checksAndHeight() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        w->formulaDialog()->setUploadTarget(QUrl("http://127.0.0.1:9/"), 1000);  // sharing offered
        whileDialogOpen(*w, [&] { click(mainButton(*w, "ButtonAdd")); }, [&](TFormAddModifyFormula& d) {
            auto* share = child<QCheckBox>(d, "CheckBoxShare");
            auto* group = child<QGroupBox>(d, "GroupBox_Share");
            auto* ok = child<QPushButton>(d, "ButtonOK");
            QVERIFY(share->isChecked());
            QVERIFY(group->isVisible());
            QCOMPARE(d.height(), group->geometry().bottom() + 1 + 8);
            clickCheck(share);
            QVERIFY(!group->isVisible());
            QCOMPARE(d.height(), ok->geometry().bottom() + 1 + 8);
            clickCheck(share);
            QCOMPARE(d.height(), group->geometry().bottom() + 1 + 8);

            typeFields(d, {s("湖北"), s("黄石"), "1200", "0.7", "", "0.6"});
            click(ok);
            auto* balloon = d.findChild<BalloonHint*>();
            QVERIFY(d.isVisible());
            QVERIFY(balloon->isVisible());
            QCOMPARE(balloon->text(), s("出错：[b]数值有误，请检查！"));
            QCOMPARE(balloon->anchor(), child<QLineEdit>(d, "Edit_b_1"));
            QCOMPARE(balloon->timeoutMs(), 1500);
            QCOMPARE(d.focusWidget(), child<QLineEdit>(d, "Edit_b_1"));

            typeInto(child<QLineEdit>(d, "Edit_b_1"), "8|1");
            click(ok);
            QVERIFY(d.isVisible());
            QCOMPARE(balloon->text(), s("出错：[b]中不能包含“|”或换行，请检查！"));
            typeInto(child<QLineEdit>(d, "Edit_b_1"), "8");
            typeInto(child<QLineEdit>(d, "Edit_a1_1"), "\"1200");
            click(ok);
            QCOMPARE(balloon->text(), s("出错：[167A1]不能以双引号开头，请检查！"));
            // A coefficient that is no number or expression is refused at its edit.
            typeInto(child<QLineEdit>(d, "Edit_a1_1"), "abc");
            click(ok);
            QVERIFY(d.isVisible());
            QCOMPARE(balloon->text(), s("出错：[167A1]不是数值或可计算的表达式，请检查！"));
            QCOMPARE(balloon->anchor(), child<QLineEdit>(d, "Edit_a1_1"));
            click(child<QPushButton>(d, "ButtonCancle"));
            QVERIFY(!d.isVisible());
        });
        QVERIFY(!QFile::exists(QDir(w->programFolder()).filePath(s(kUserFormulaFileName))));
    }

    // A formula added in the window is selected, used by the next calculation, and is
    // there again after a restart.
    void addedFormulaIsCalculatedAndSurvivesRestart() {
        auto r = rig();
        {
            auto w = uitest::startWindow(r->paths());
            typeInto(w->findChild<QLineEdit*>("EditFlowArea"), "2000");
            const Typed t{s(" 河南 "), s("郑州"), "2001", "0.811", "8", "0.711"};
            addWithoutSharing(*w, t);
            QCOMPARE(fileLines(w->programFolder()),
                     (std::vector<std::string>{"50001|河南|郑州|4369|2001|0.811||8|0.711"}));
            QCOMPARE(w->findChild<QComboBox*>("cbb_Province")->currentText(), s("河南"));
            QCOMPARE(w->findChild<QComboBox*>("cbb_City")->currentText(), s("郑州"));
            QCOMPARE(w->findChild<QComboBox*>("ComboBoxFormulaInCity")->currentText(), s("公式一 自定义"));
            const QString report = w->findChild<QPlainTextEdit*>("Memo_Result")->toPlainText();
            QVERIFY(report.contains(s("q=2001(1+0.811lgP)/(t+8)^0.711")));
            QCOMPARE(report, expectedReport(*w, db_.file(), "河南", "郑州", 0));
            w->close();
        }
        auto again = uitest::startWindow(r->paths());
        QCOMPARE(again->findChild<QComboBox*>("cbb_City")->currentText(), s("郑州"));
        QCOMPARE(again->findChild<QComboBox*>("ComboBoxFormulaInCity")->currentText(), s("公式一 自定义"));
        QCOMPARE(again->findChild<QPlainTextEdit*>("Memo_Result")->toPlainText(),
                 expectedReport(*again, db_.file(), "河南", "郑州", 0));
    }

    // Modify a database formula: the dialog shows it, the user line replaces it at the end
    // of the list; delete then removes it and hides the row. Automatic-choice cities offer
    // neither.
    void modifyAndDeleteADatabaseFormula() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        QAction* menuModify = w->findChild<QAction*>("menu_modify");
        QAction* menuDel = w->findChild<QAction*>("menu_Del");
        auto* formulas = w->findChild<QComboBox*>("ComboBoxFormulaInCity");

        // 北京, the first province and city of the fixture, chooses its formula automatically.
        QCOMPARE(w->session()->city(), std::string("北京"));
        QVERIFY(w->session()->cityFormulaList().automatic);
        QVERIFY(!mainButton(*w, "ButtonModify")->isEnabled());
        QVERIFY(!menuModify->isEnabled());
        QVERIFY(!menuDel->isEnabled());

        chooseProvince(*w, "hb", s("湖北"));
        QCOMPARE(w->session()->city(), std::string("武汉"));
        QVERIFY(mainButton(*w, "ButtonModify")->isEnabled());
        QVERIFY(menuModify->isEnabled() && menuDel->isEnabled());

        // The first formula: once modified it leaves its place for the end of the list.
        const std::size_t count = w->session()->cityFormulas().size();
        QVERIFY(count >= 2);
        pickEntry(formulas, 1);
        pickEntry(formulas, 0);
        const TFormulaObject record = w->session()->cityFormulas()[0];
        whileDialogOpen(*w, [&] { click(mainButton(*w, "ButtonModify")); }, [&](TFormAddModifyFormula& d) {
            QCOMPARE(d.windowTitle(), s("修改"));
            QVERIFY(!child<QLineEdit>(d, "EditProvince")->isEnabled());
            QCOMPARE(child<QLineEdit>(d, "EditProvince")->text(), s("湖北"));
            QCOMPARE(child<QLineEdit>(d, "EditCity")->text(), s("武汉"));
            const FormulaChoices c = choicesFromType(record.Formula_Type, {});
            QCOMPARE(child<QComboBox>(d, "ComboBoxType_DanWei")->currentIndex(), int(c.unit));
            QCOMPARE(child<QComboBox>(d, "ComboBoxType_YangShi")->currentIndex(), int(c.style));
            QCOMPARE(child<QLineEdit>(d, "Edit_a1_1")->text(), q(record.a1));
            QCOMPARE(child<QLineEdit>(d, "Edit_b_1")->text(), q(record.b));
            typeInto(child<QLineEdit>(d, "Edit_a1_1"), "1111");
            clickCheck(child<QCheckBox>(d, "CheckBoxShare"));
            click(child<QPushButton>(d, "ButtonOK"));
        });
        const auto lines = fileLines(w->programFolder());
        QCOMPARE(lines.size(), std::size_t(1));
        QVERIFY(lines[0].rfind(record.id + "|湖北|武汉|", 0) == 0);
        QCOMPARE(w->session()->cityFormulas().size(), count);
        QCOMPARE(w->session()->cityFormulas().back().id, record.id);
        QCOMPARE(w->session()->cityFormulas().back().a1, std::string("1111"));
        QCOMPARE(formulas->currentIndex(), formulas->count() - 1);
        QVERIFY(formulas->currentText().endsWith(s("自定义")));

        // Delete from the formula pop-up menu; Cancel first, then OK.
        Boxes boxes;
        TFormulaObject shown = w->session()->cityFormulas().back();
        BuildFormulaText(shown);
        const QString question = q(deleteQuestion("湖北", "武汉", formulas->currentText().toStdString(), shown.A_显示公式));
        boxes.answerCancel = true;
        w->findChild<QAction*>("pm_DelFormula")->trigger();
        QCOMPARE(fileLines(w->programFolder()), lines);
        boxes.answerCancel = false;
        menuDel->trigger();
        QCOMPARE(boxes.seen.size(), std::size_t(2));
        QCOMPARE(boxes.seen[1].title, s("确认"));
        QCOMPARE(boxes.seen[1].text, question);
        QCOMPARE(boxes.seen[1].icon, QMessageBox::Question);
        QCOMPARE(fileLines(w->programFolder()), (std::vector<std::string>{"0|" + record.id}));
        QCOMPARE(w->session()->cityFormulas().size(), count - 1);
        for (const auto& f : w->session()->cityFormulas()) QVERIFY(f.id != record.id);
    }

    // A user formula file that cannot take the change: the error box, the file intact, the
    // lines in memory as before, and the window keeps calculating.
    void unwritableFileLeavesEverythingAsItWas() {
        auto r = rig();
        const QString path = QDir(r->programDir.path()).filePath(s(kUserFormulaFileName));
        const std::string before = pluvora::platform::utf8ToGbk("// 我的\r\n50001|湖北|黄石|4369|1200|0.7||8|0.6\r\n");
        pluvora::platform::writeFileAtomically(path.toStdString(), before);
        auto w = uitest::startWindow(r->paths());
        const auto linesBefore = w->session()->userFormulaLines();
        Boxes boxes;
        addWithoutSharing(*w, {s("湖北"), s("한국"), "1", "2", "3", "4"});  // no GBK form
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QCOMPARE(boxes.seen[0].title, s("错误"));
        QVERIFY(boxes.seen[0].text.startsWith(s("出错：无法写入")));
        QCOMPARE(pluvora::platform::readFileBytes(path.toStdString()), before);
        QCOMPARE(w->session()->userFormulaLines(), linesBefore);
        typeInto(w->findChild<QLineEdit*>("EditFlowArea"), "1500");
        QCOMPARE(w->findChild<QPlainTextEdit*>("Memo_Result")->toPlainText(),
                 expectedReport(*w, db_.file(), w->session()->province(), w->session()->city(),
                                w->session()->selectedFormulaEntry()));
    }

    // Sharing: the archive the server receives, the answer shown, redirects followed, the
    // attachment list's rules; the staging folder gone afterwards.
    void shareUploadsTheArchive() {
        UploadServer server;
        auto r = rig();
        QTemporaryDir files;
        QDir(files.path()).mkpath("a");
        QDir(files.path()).mkpath("b");
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(QDir(files.path()).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        write("a/图.png", "first");
        write("b/图.png", "second");
        write(s("说明.txt"), "source text");
        // A left-over staging folder of an interrupted run.
        QDir().mkpath(stagingFolder());
        {
            QFile leftOver(stagingFolder() + s("/旧.txt"));
            QVERIFY(leftOver.open(QIODevice::WriteOnly));
        }

        auto w = uitest::startWindow(r->paths());
        w->formulaDialog()->setUploadTarget(server.url("/moved"), 10000);
        Boxes boxes;
        whileDialogOpen(*w, [&] { click(mainButton(*w, "ButtonAdd")); }, [&](TFormAddModifyFormula& d) {
            typeFields(d, {s("河南"), s("洛阳"), "1500", "0.8", "10", "0.7"});
            typeInto(child<QLineEdit>(d, "EditMemo"), s("请收录"));
            typeInto(child<QLineEdit>(d, "EditFormulaSourth"), s("洛阳市2020年发布"));
            // "+" with the file chooser: two files, then one of them again and a third.
            auto choose = [&](const QString& folder, const QString& names) {
                QTimer::singleShot(50, [&, folder, names] {
                    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                    QVERIFY(chooser);
                    chooser->setDirectory(folder);
                    auto* nameEdit = chooser->findChild<QLineEdit*>("fileNameEdit");
                    nameEdit->setText(names);
                    QTest::keyClick(nameEdit, Qt::Key_Return);
                });
                click(child<QPushButton>(d, "ButtonAdd"));
            };
            choose(QDir(files.path()).filePath("a"), s("\"图.png\""));
            choose(files.path(), s("\"说明.txt\""));
            choose(QDir(files.path()).filePath("a"), s("\"图.png\""));
            d.addAttachmentFiles({QDir(files.path()).filePath("b/图.png")});
            auto* list = child<QListWidget>(d, "ListBoxAboutFiles");
            QCOMPARE(list->count(), 3);
            QCOMPARE(list->item(0)->text(), s("图.png"));
            // "-" asks first; Cancel keeps the entry, OK removes it.
            list->setCurrentRow(1);
            boxes.answerCancel = true;
            click(child<QPushButton>(d, "ButtonDel"));
            QCOMPARE(list->count(), 3);
            QCOMPARE(boxes.seen.back().text, s("确认删除\"说明.txt\"吗？"));
            boxes.answerCancel = false;
            click(child<QPushButton>(d, "ButtonDel"));
            QCOMPARE(list->count(), 2);
            boxes.seen.clear();
            click(child<QPushButton>(d, "ButtonOK"));
        });
        const auto uploads = server.uploads();
        QCOMPARE(uploads.size(), std::size_t(1));
        const Upload& u = uploads[0];
        QCOMPARE(u.path, std::string("/upload.php"));
        QCOMPARE(u.field, std::string("file"));
        QCOMPARE(u.contentType, std::string("application/zip"));
        const QRegularExpressionMatch m = QRegularExpression("^(\\d{4})\\.zip$").match(q(u.filename));
        QVERIFY(m.hasMatch());
        QVERIFY(m.captured(1).toInt() >= 1000 && m.captured(1).toInt() <= 9998);
        auto files_ = unpack(u.content);
        QCOMPARE(files_.size(), std::size_t(2));
        QCOMPARE(files_["图.png"], std::string("second"));
        std::string info = "留言=请收录\r\n出处=洛阳市2020年发布\r\n";
        for (const auto& line : fileLines(w->programFolder())) info += line + "\r\n";
        QCOMPARE(pluvora::platform::gbkToUtf8(files_["信息.txt"]), info);
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QCOMPARE(boxes.seen[0].title, s("信息"));
        QCOMPARE(boxes.seen[0].text, s(UploadServer::kAnswer));
        QVERIFY(!QFileInfo::exists(stagingFolder()));
        QCOMPARE(w->findChild<QComboBox*>("cbb_City")->currentText(), s("洛阳"));

        // The next opening starts with empty share inputs and the box ticked.
        whileDialogOpen(*w, [&] { click(mainButton(*w, "ButtonAdd")); }, [&](TFormAddModifyFormula& d) {
            QVERIFY(child<QCheckBox>(d, "CheckBoxShare")->isChecked());
            QCOMPARE(child<QLineEdit>(d, "EditMemo")->text(), QString());
            QCOMPARE(child<QListWidget>(d, "ListBoxAboutFiles")->count(), 0);
        });
    }

    // 武汉 公式二 (21003) is free-form: modify shows its numerator and denominator and no
    // other coefficient; OK without changes stores the same formula, with its 出处 and
    // 适用范围, and the window calculates it without an error.
    void freeFormFormulaModifiedWithoutChanges() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        typeInto(w->findChild<QLineEdit*>("EditFlowArea"), "2000");
        auto* formulas = w->findChild<QComboBox*>("ComboBoxFormulaInCity");
        chooseProvince(*w, "hb", s("湖北"));
        QCOMPARE(w->session()->city(), std::string("武汉"));
        int entry = -1;
        for (std::size_t i = 0; i < w->session()->formulaEntries().size(); ++i) {
            const int record = w->session()->formulaEntries()[i].formula;
            if (record >= 0 && w->session()->cityFormulas()[std::size_t(record)].id == "21003") entry = int(i);
        }
        QVERIFY(entry >= 0);
        pickEntry(formulas, entry);
        const TFormulaObject record = w->session()->cityFormulas()[std::size_t(w->session()->formulaEntries()[std::size_t(entry)].formula)];
        QCOMPARE(record.a1, std::string("@"));
        Boxes boxes;
        whileDialogOpen(*w, [&] { click(mainButton(*w, "ButtonModify")); }, [&](TFormAddModifyFormula& d) {
            QCOMPARE(child<QComboBox>(d, "ComboBoxType_YangShi")->currentIndex(), int(FormulaStyle::Free));
            QVERIFY(!child<QLineEdit>(d, "Edit_a1_1")->isVisible());
            QVERIFY(!child<QLineEdit>(d, "Edit_n_1")->isVisible());
            QCOMPARE(child<QLineEdit>(d, "Edit_c_1")->text(), q(record.c));
            QCOMPARE(child<QLineEdit>(d, "Edit_b_1")->text(), q(record.a1c));
            QCOMPARE(child<QLineEdit>(d, "Edit_b_1")->placeholderText(), s("分母"));
            QCOMPARE(child<QLineEdit>(d, "EditArea")->text(), q(record.A_Area));
            QCOMPARE(child<QLineEdit>(d, "EditFormulaSourth")->text(), q(record.A_source));
            clickCheck(child<QCheckBox>(d, "CheckBoxShare"));
            click(child<QPushButton>(d, "ButtonOK"));
            QVERIFY(!d.isVisible());
        });
        QVERIFY(boxes.seen.empty());
        QCOMPARE(fileLines(w->programFolder()),
                 (std::vector<std::string>{"21003|湖北|武汉|17|@|" + record.c + "|" + record.a1c + "|||" + record.A_Area + "|" +
                                           record.A_source}));
        const TFormulaObject& mine = w->session()->cityFormulas().back();
        QCOMPARE(mine.id, std::string("21003"));
        QCOMPARE(formulas->currentIndex(), formulas->count() - 1);
        const QString report = w->findChild<QPlainTextEdit*>("Memo_Result")->toPlainText();
        QVERIFY(report.contains(s("公式出处：") + q(record.A_source)));
        QCOMPARE(report, expectedReport(*w, db_.file(), "湖北", "武汉", formulas->currentIndex()));
    }

    // 适用范围 and 出处 typed in the dialog stay with the formula, also when the upload
    // fails, show in the report like a shipped formula's, and come back in the dialog.
    void areaAndSourceStayWithTheFormula() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 closedPort = closed.serverPort();
        closed.close();
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        typeInto(w->findChild<QLineEdit*>("EditFlowArea"), "2000");
        w->formulaDialog()->setUploadTarget(QUrl(QString("http://127.0.0.1:%1/upload.php").arg(closedPort)), 10000);
        Boxes boxes;
        whileDialogOpen(*w, [&] { click(mainButton(*w, "ButtonAdd")); }, [&](TFormAddModifyFormula& d) {
            typeFields(d, {s("河南"), s("洛阳"), "1500", "0.8", "10", "0.7"});
            typeInto(child<QLineEdit>(d, "EditArea"), s("洛阳市区"));
            typeInto(child<QLineEdit>(d, "EditFormulaSourth"), s("洛阳市2020年发布|第3页"));
            QVERIFY(child<QCheckBox>(d, "CheckBoxShare")->isChecked());
            click(child<QPushButton>(d, "ButtonOK"));
        });
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QCOMPARE(boxes.seen[0].title, s("错误"));  // the upload failed
        QCOMPARE(fileLines(w->programFolder()),
                 (std::vector<std::string>{"50001|河南|洛阳|4369|1500|0.8||10|0.7|洛阳市区|\"洛阳市2020年发布|第3页\""}));
        const QString report = w->findChild<QPlainTextEdit*>("Memo_Result")->toPlainText();
        QVERIFY(report.contains(s("公式出处：洛阳市2020年发布|第3页")));
        QVERIFY(report.contains(s("适用地区：洛阳市区")));
        whileDialogOpen(*w, [&] { click(mainButton(*w, "ButtonModify")); }, [&](TFormAddModifyFormula& d) {
            QCOMPARE(child<QLineEdit>(d, "EditArea")->text(), s("洛阳市区"));
            QCOMPARE(child<QLineEdit>(d, "EditFormulaSourth")->text(), s("洛阳市2020年发布|第3页"));
        });
    }

    // Deleting the only formula of a province the user added takes the province off the
    // lists, and the window shows another province's formula and report.
    void deletingTheLastFormulaOfAnAddedProvince() {
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        addWithoutSharing(*w, {s("河南"), s("郑州"), "2001", "0.811", "8", "0.711"});
        auto* provinces = w->findChild<QComboBox*>("cbb_Province");
        QCOMPARE(provinces->currentText(), s("河南"));
        Boxes boxes;
        w->findChild<QAction*>("menu_Del")->trigger();
        QCOMPARE(boxes.seen.size(), std::size_t(1));
        QCOMPARE(fileLines(w->programFolder()), std::vector<std::string>{});
        QCOMPARE(provinces->findText(s("河南")), -1);
        QVERIFY(provinces->currentText() != s("河南"));
        QVERIFY(w->session()->province() != "河南");
        for (const auto& f : w->session()->cityFormulas()) QVERIFY(f.id != "50001");
        const QString report = w->findChild<QPlainTextEdit*>("Memo_Result")->toPlainText();
        QVERIFY(!report.contains(s("q=2001(1+0.811lgP)/(t+8)^0.711")));
        QCOMPARE(report, expectedReport(*w, db_.file(), w->session()->province(), w->session()->city(),
                                        w->session()->selectedFormulaEntry()));
    }

    // Failures of the upload: the formula stays stored, the message shown, the staging
    // folder gone, the window responsive while it waits.
    void shareFailures() {
        UploadServer server;
        QTcpServer silent;  // accepts and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 closedPort = closed.serverPort();
        closed.close();

        struct Case {
            const char* name;
            QUrl url;
            int timeoutMs;
            QString title;
            QString text;  // empty: checked by its Chinese start below
        };
        const Case cases[] = {
            {"error page", server.url("/broken"), 10000, s("信息"), s(UploadServer::kErrorPage)},
            {"server down", QUrl(QString("http://127.0.0.1:%1/upload.php").arg(closedPort)), 10000, s("错误"), QString()},
            {"no answer", QUrl(QString("http://127.0.0.1:%1/upload.php").arg(silent.serverPort())), 1500, s("错误"),
             s("出错：服务器在1.5秒内没有应答，上传已停止！")},
        };
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        int added = 0;
        for (const Case& c : cases) {
            w->formulaDialog()->setUploadTarget(c.url, c.timeoutMs);
            Boxes boxes;
            int ticks = 0;
            bool progressSeen = false;
            QTimer ticker;
            connect(&ticker, &QTimer::timeout, [&] {
                ++ticks;
                if (auto* p = w->findChild<QProgressDialog*>("ProgressUpload"); p && p->isVisible()) progressSeen = true;
            });
            ticker.start(50);
            QElapsedTimer clock;
            whileDialogOpen(*w, [&] { click(mainButton(*w, "ButtonAdd")); }, [&](TFormAddModifyFormula& d) {
                typeFields(d, {s("河南"), s("开封"), QString::number(1000 + added), "0.8", "10", "0.7"});
                clock.start();
                click(child<QPushButton>(d, "ButtonOK"));
            });
            ++added;
            QCOMPARE(boxes.seen.size(), std::size_t(1));
            QCOMPARE(boxes.seen[0].title, c.title);
            if (c.text.isEmpty())
                // The system's own text only after a Chinese sentence.
                QVERIFY2(boxes.seen[0].text.startsWith(s("出错：无法连接共享服务器：")) &&
                             boxes.seen[0].text.size() > s("出错：无法连接共享服务器：").size(),
                         qPrintable(boxes.seen[0].text));
            else
                QCOMPARE(boxes.seen[0].text, c.text);
            QCOMPARE(fileLines(w->programFolder()).size(), std::size_t(added));  // stored all the same
            QVERIFY2(!QFileInfo::exists(stagingFolder()), c.name);
            if (c.timeoutMs < 10000) {
                QVERIFY(clock.elapsed() >= c.timeoutMs * 9 / 10);  // it waited, it did not give up at once
                QVERIFY(progressSeen);
                QVERIFY2(ticks >= c.timeoutMs / 50 / 2, "the window kept handling its events while it waited");
            }
        }
        QCOMPARE(server.uploads().size(), std::size_t(1));  // the error page's request
    }

    // "取消" in the progress box stops the upload without a message; the formula stays.
    void cancelledUpload() {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        auto r = rig();
        auto w = uitest::startWindow(r->paths());
        w->formulaDialog()->setUploadTarget(QUrl(QString("http://127.0.0.1:%1/").arg(silent.serverPort())), 60000);
        Boxes boxes;
        QTimer canceller;
        connect(&canceller, &QTimer::timeout, [&] {
            if (auto* p = w->findChild<QProgressDialog*>("ProgressUpload"); p && p->isVisible())
                click(p->findChild<QPushButton*>());
        });
        canceller.start(100);
        QElapsedTimer clock;
        clock.start();
        whileDialogOpen(*w, [&] { click(mainButton(*w, "ButtonAdd")); }, [&](TFormAddModifyFormula& d) {
            typeFields(d, {s("河南"), s("开封"), "1", "2", "3", "4"});
            click(child<QPushButton>(d, "ButtonOK"));
        });
        QVERIFY(clock.elapsed() < 30000);
        QVERIFY(boxes.seen.empty());
        QCOMPARE(fileLines(w->programFolder()).size(), std::size_t(1));
        QVERIFY(!QFileInfo::exists(stagingFolder()));
    }
};

QTEST_MAIN(FormulaDialogTest)
#include "test_formuladialog.moc"
