// The update window against an HTTP server on loopback: the check's answers, the headers
// and cookies it sends, the limits of size and time of every transfer, cancelling, refused
// archives, and a valid update that installs and starts its new program.
#include <httplib.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <thread>

#include "../core/update/UpdateFixture.h"
#include "UiFixture.h"
#include "platform/Encoding.h"
#include "ui/UnitUpdate.h"

using namespace updatetest;
namespace platform = pluvora::platform;

namespace {

std::string gbkLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return platform::utf8ToGbk(text);
}

class UpdateServer {
public:
    explicit UpdateServer(const platform::SigningKey& key) {
        const std::string program = platform::readFileBytes(UPDATE_MARKER_PROGRAM);
        const std::vector<ReleaseFile> release = {{"Pluvora", program, true}, {"更新日志.txt", "log 2.2"}};
        auto items = releaseItems("2.2", release, key);
        files_["good.zip"] = makeZip(items);
        items.push_back({"qt.conf", "[Paths]\n"});
        files_["unsigned.zip"] = makeZip(items);
        items.back() = {"../evil", "x"};
        files_["evil.zip"] = makeZip(items);
        files_["truncated.zip"] = files_["good.zip"].substr(0, files_["good.zip"].size() - 40);
        server_.Get(R"(/check/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            const std::string base = "http://127.0.0.1:" + std::to_string(port_) + "/files/";
            const std::string which = req.matches[1];
            std::string body;
            if (which == "older") body = "2.15\r\n" + base + "good.zip\r\n旧\r\n@@@@";
            if (which == "equal") body = "2.16\r\n" + base + "good.zip\r\n同\r\n@@@@";
            if (which == "nomarker") body = "2.17\r\n" + base + "good.zip\r\n新\r\n";
            if (which == "nan") body = "abc\r\n" + base + "good.zip\r\n@@@@";
            if (which == "redirect") {
                res.set_header("Set-Cookie", "visit=42; Path=/");
                res.set_redirect("/check/newer", 302);
                return;
            }
            if (which == "newer" || which == "slow" || which == "unsigned" || which == "evil" || which == "truncated") {
                const std::string file = which == "newer" ? "good" : which;
                body = "2.2\r\n" + base + file + ".zip\r\n新增：A\r\n修正：B\r\n@@@@ignored";
            }
            res.set_content(body, "text/plain; charset=utf-8");
        });
        server_.Get(R"(/files/(\w+)\.zip)", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            if (req.matches[1] == "slow") {
                res.set_content_provider(
                    10'000'000, "application/zip", [this](size_t offset, size_t, httplib::DataSink& sink) {
                        if (stopping_) return false;
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        std::string chunk(1000, 'z');
                        return offset < 10'000'000 && sink.write(chunk.data(), chunk.size());
                    });
                return;
            }
            const auto file = files_.find(std::string(req.matches[1]) + ".zip");
            if (file == files_.end()) res.status = 404;
            else res.set_content(file->second, "application/zip");
        });
        // A reply that trickles a byte at a time, a redirect loop, a
        // redirect to a file: address.
        server_.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
                if (stopping_) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return sink.write("2", 1);
            });
        });
        // A valid reply padded after its marker to exactly the limit of 64 KiB, and one byte more.
        for (const std::size_t size : {std::size_t(65536), std::size_t(65537)}) {
            server_.Get("/pad" + std::to_string(size), [this, size](const httplib::Request&, httplib::Response& res) {
                std::string body = "2.2\r\nhttp://127.0.0.1:" + std::to_string(port_) + "/files/good.zip\r\n新\r\n@@@@";
                body.resize(size, '9');
                res.set_content(body, "text/plain");
            });
        }
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop", 302); });
        server_.Get("/tofile", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd", 307);
        });
        server_.Get("/silent", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 40 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            res.set_content("2.2\r\nx\r\n@@@@", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~UpdateServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    QString url(const std::string& path) const { return QString::fromStdString("http://127.0.0.1:" + std::to_string(port_) + path); }
    std::size_t size(const std::string& file) { return files_[file].size(); }
    struct Seen {
        std::string path, userAgent, accept, cookie;
    };
    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    void record(const httplib::Request& req) {
        std::lock_guard lock(mutex_);
        seen_.push_back({req.path, req.get_header_value("User-Agent"), req.get_header_value("Accept"),
                         req.get_header_value("Cookie")});
    }
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::map<std::string, std::string> files_;
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

}  // namespace

class TestUpdateWindow : public QObject {
    Q_OBJECT
    platform::SigningKey key_ = platform::newSigningKey();
    std::unique_ptr<UpdateServer> server_;

    // The settings of a program folder in box, checking at path of the server.
    UpdateWindowSettings settings(const Sandbox& box, const std::string& path) {
        UpdateWindowSettings s;
        s.checkUrl = server_->url(path);
        s.archivePrefix = server_->url("/files/");
        s.publisherKey = key_.publicKey;
        s.currentVersion = "2.16";
        s.programFolder = QString::fromStdString(box.program.string());
        s.runningProgram = QString::fromStdString((box.program / "Pluvora").string());
        s.installedList = gbkLines({"Pluvora", "更新日志.txt"});
        s.endProgram = [] {};
        return s;
    }
    static void installOldVersion(const Sandbox& box) {
        writeFile(box.program / "Pluvora", "old program");
        writeFile(box.program / "更新日志.txt", "log");
        writeFile(box.program / "自定义暴雨强度公式.txt", "user formulas");
    }
    static QString memo(TFormUpdate& form) { return form.findChild<QPlainTextEdit*>("Memo_WhatNew")->toPlainText(); }

private slots:
    void initTestCase() { server_ = std::make_unique<UpdateServer>(key_); }
    void cleanupTestCase() { server_.reset(); }

    void checkAnswers_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("boxTitle");  // empty: no message box
        QTest::addColumn<QString>("boxStart");
        QTest::addColumn<QString>("news");
        QTest::newRow("older") << "/check/older" << false << "提示" << "已经是最新版本了" << "已经是最新版本";
        QTest::newRow("equal") << "/check/equal" << false << "提示" << "已经是最新版本了" << "已经是最新版本";
        QTest::newRow("newer 2.2 over 2.16") << "/check/newer" << true << "" << "" << "新增：A\n修正：B";
        QTest::newRow("a reply of exactly 64 KiB") << "/pad65536" << true << "" << "" << "新";
        QTest::newRow("no marker") << "/check/nomarker" << true << "错误" << "出错：" << "未能检查更新";
        QTest::newRow("version no number") << "/check/nan" << true << "错误" << "出错：" << "未能检查更新";
        QTest::newRow("no server") << "/closed" << true << "错误" << "出错：无法连接更新服务器：服务器拒绝连接" << "未能检查更新";
    }
    void checkAnswers() {
        QFETCH(QString, path);
        QFETCH(bool, shown);
        QFETCH(QString, boxTitle);
        QFETCH(QString, boxStart);
        QFETCH(QString, news);
        Sandbox box;
        auto s = settings(box, path.toStdString());
        if (path == "/closed") s.checkUrl = "http://127.0.0.1:1/update.php";
        uitest::MessageCatcher catcher;
        TFormUpdate form(s);
        form.check();
        QCOMPARE(form.showFlag(), shown);
        // 升级 only when there is something to install.
        QCOMPARE(form.findChild<QPushButton*>("btn_Upgrade")->isEnabled(), boxTitle.isEmpty());
        QCOMPARE(memo(form), news);
        QCOMPARE(form.findChild<QProgressBar*>("ProgressBar1")->value(), 0);
        QCOMPARE(form.windowTitle(), QString("自动升级"));
        if (boxTitle.isEmpty()) {
            QVERIFY(catcher.boxes.empty());
        } else {
            QCOMPARE(catcher.boxes.size(), std::size_t(1));
            QCOMPARE(catcher.boxes[0].title, boxTitle);
            if (boxTitle == "提示") {
                QCOMPARE(catcher.boxes[0].text, boxStart);
            } else {  // "出错：" and the reason
                QVERIFY2(catcher.boxes[0].text.startsWith(boxStart), qPrintable(catcher.boxes[0].text));
                QVERIFY(catcher.boxes[0].text.size() > boxStart.size());
            }
        }
    }

    void headersRedirectCookieAndTimeout() {
        Sandbox box;
        {
            uitest::MessageCatcher catcher;
            TFormUpdate form(settings(box, "/check/redirect"));
            form.check();
            QVERIFY(form.showFlag());
            QCOMPARE(memo(form), QString("新增：A\n修正：B"));
            QCOMPARE(form.archiveUrl(), server_->url("/files/good.zip"));
            QVERIFY(catcher.boxes.empty());
        }
        const auto seen = server_->seen();
        const auto last = seen.back();
        QCOMPARE(last.path, std::string("/check/newer"));  // followed the redirect
        QCOMPARE(last.userAgent, std::string("QuillmereUpdate"));
        QCOMPARE(last.accept, std::string("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
        QCOMPARE(last.cookie, std::string("visit=42"));  // kept from the redirect
        // A server that does not answer within the read time-out: the error, window still shown.
        auto s = settings(box, "/silent");
        s.readTimeoutMs = 300;
        uitest::MessageCatcher catcher;
        TFormUpdate form(s);
        form.check();
        QVERIFY(form.showFlag());
        QCOMPARE(catcher.boxes.size(), std::size_t(1));
        QVERIFY(catcher.boxes[0].text.startsWith("出错："));
    }

    void cancelDuringTheTransferEndsSilently() {
        Sandbox box;
        installOldVersion(box);
        const auto before = listing(box.program, "update");
        uitest::MessageCatcher catcher;
        TFormUpdate form(settings(box, "/check/slow"));
        form.check();
        QVERIFY(form.showFlag());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* bar = form.findChild<QProgressBar*>("ProgressBar1");
        int maximumSeen = 0, valueSeen = 0;
        QTimer::singleShot(800, &form, [&] {
            // The window still handles input during the transfer.
            maximumSeen = bar->maximum();
            valueSeen = bar->value();
            QTest::mouseClick(form.findChild<QPushButton*>("btn_Cancel"), Qt::LeftButton);
        });
        QTest::mouseClick(form.findChild<QPushButton*>("btn_Upgrade"), Qt::LeftButton);
        QVERIFY(form.userAborted());
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(maximumSeen, 10'000'000 + 1'000'000);
        QVERIFY(valueSeen > 0 && valueSeen < 10'000'000);
        QCOMPARE(catcher.boxes.size(), std::size_t(1));  // only the warning before the download
        QCOMPARE(catcher.boxes[0].title, QString("提示"));
        QCOMPARE(catcher.boxes[0].text, QString("防护软件可能影响自动升级\n如不能正常升级，请关闭防护软件或直接到网站下载"));
        QCOMPARE(listing(box.program, "update"), before);
    }

    void refusedArchivesLeaveTheProgramFolderAlone_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file the manifest does not name") << "/check/unsigned" << "“qt.conf”不在签名的升级清单中";
        QTest::newRow("../evil") << "/check/evil" << "“../evil”不是升级包内的路径";
        QTest::newRow("truncated") << "/check/truncated" << "升级包已损坏";
    }
    void refusedArchivesLeaveTheProgramFolderAlone() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        Sandbox box;
        installOldVersion(box);
        const auto before = listing(box.root, "program/update");
        bool ended = false;
        auto s = settings(box, path.toStdString());
        s.endProgram = [&] { ended = true; };
        s.start = [](const fs::path&) { QFAIL("a program was started"); };
        uitest::MessageCatcher catcher;
        TFormUpdate form(s);
        form.check();
        form.show();
        QTest::mouseClick(form.findChild<QPushButton*>("btn_Upgrade"), Qt::LeftButton);
        QCOMPARE(catcher.boxes.size(), std::size_t(2));
        QCOMPARE(catcher.boxes[1].title, QString("错误"));
        QVERIFY2(catcher.boxes[1].text.startsWith("出错：") && catcher.boxes[1].text.contains(reason),
                 qPrintable(catcher.boxes[1].text));
        QVERIFY(!ended);
        QVERIFY(!fs::exists(box.program / "update"));
        QCOMPARE(listing(box.root, "program/update"), before);
    }

    void validUpdateInstallsStartsAndEnds() {
        Sandbox box;
        installOldVersion(box);
        bool ended = false;
        auto s = settings(box, "/check/newer");
        s.endProgram = [&] { ended = true; };
        uitest::MessageCatcher catcher;
        TFormUpdate form(s);
        form.check();
        form.show();
        auto* upgrade = form.findChild<QPushButton*>("btn_Upgrade");
        QVERIFY(upgrade->isDefault());
        QTest::mouseClick(upgrade, Qt::LeftButton);
        QCOMPARE(catcher.boxes.size(), std::size_t(1));  // the warning only
        QVERIFY(ended);
        auto* bar = form.findChild<QProgressBar*>("ProgressBar1");
        QCOMPARE(bar->maximum(), int(server_->size("good.zip")) + 1'000'000);
        QCOMPARE(bar->value(), bar->maximum());  // exactly full
        QCOMPARE(platform::readFileBytes(box.program / "Pluvora"), platform::readFileBytes(UPDATE_MARKER_PROGRAM));
        QTRY_VERIFY(fs::exists(box.program / "started-marker.txt"));
        QCOMPARE(platform::readFileBytes(box.program / "更新日志.txt"), std::string("log 2.2"));
        QVERIFY(!fs::exists(box.program / "update"));
        QCOMPARE(platform::readFileBytes(box.program / "自定义暴雨强度公式.txt"), std::string("user formulas"));
    }

    // Without an address: one box "未设置更新服务器地址", no request, no window.
    void noAddressSaysSoAndNothingElse() {
        Sandbox box;
        auto s = settings(box, "/check/newer");
        s.checkUrl = "";
        const auto requests = server_->seen().size();
        uitest::MessageCatcher catcher;
        TFormUpdate::checkForUpdates(s, nullptr);
        QCOMPARE(catcher.boxes.size(), std::size_t(1));
        QCOMPARE(catcher.boxes[0].title, QString("提示"));
        QCOMPARE(catcher.boxes[0].text, QString("未设置更新服务器地址"));
        QCOMPARE(server_->seen().size(), requests);
    }

    // Every transfer ends within its limits with one Chinese message: a trickle at the
    // overall deadline, one byte past the size limit, a redirect loop, a redirect to a file.
    void hostileRepliesEndWithinTheirLimits_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("trickle") << "/trickle" << "出错：无法连接更新服务器：1 秒内未完成传输";
        QTest::newRow("one byte over 64 KiB") << "/pad65537" << "出错：更新信息大于 65536 字节，不予读取";
        QTest::newRow("redirect loop") << "/loop" << "出错：无法连接更新服务器：转向次数过多";
        QTest::newRow("307 to file:") << "/tofile" << "出错：无法连接更新服务器：";
    }
    void hostileRepliesEndWithinTheirLimits() {
        QFETCH(QString, path);
        QFETCH(QString, text);
        Sandbox box;
        auto s = settings(box, path.toStdString());
        s.checkDeadlineMs = 1000;  // the trickle sends a byte every 0.1 s: never idle, never done
        uitest::MessageCatcher catcher;
        TFormUpdate form(s);
        form.check();
        QCOMPARE(catcher.boxes.size(), std::size_t(1));
        QCOMPARE(catcher.boxes[0].title, QString("错误"));
        QVERIFY2(catcher.boxes[0].text.startsWith(text), qPrintable(catcher.boxes[0].text));
        QVERIFY2(catcher.boxes[0].text.size() < 200, qPrintable(catcher.boxes[0].text));
        QVERIFY(!form.findChild<QPushButton*>("btn_Upgrade")->isEnabled());
    }

    // The check runs in the shown window: "取消" stops it at once.
    void cancelDuringTheCheck() {
        Sandbox box;
        auto s = settings(box, "/trickle");
        uitest::MessageCatcher catcher;
        TFormUpdate form(s);
        form.show();
        QTimer::singleShot(300, &form, [&] { QTest::mouseClick(form.findChild<QPushButton*>("btn_Cancel"), Qt::LeftButton); });
        form.check();
        QVERIFY(form.userAborted());
        QVERIFY(catcher.boxes.empty());
    }
};

QTEST_MAIN(TestUpdateWindow)
#include "test_updatewindow.moc"
