// Figures of the main window, offscreen, on the shipped database:
//   - start to first report: window made and shown, start-up routine run, report shown;
//   - key release to report shown: one key typed into the area field (press + release,
//     the release recalculates and fills the result area);
//   - resident memory after start.
// Targets: first report under 500 ms, keystroke median under 16 ms, memory under 100 MB.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "platform/FileIo.h"
#include "ui/UnitStormCalc.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

StormCalcPaths freshFolders(const QTemporaryDir& program, const QTemporaryDir& settings) {
    StormCalcPaths paths;
    paths.programFolder = program.path();
    paths.settingsFolder = settings.path() + "/Merrowby/Ombrix";
    QDir().mkpath(paths.settingsFolder);
    // A typical start: outdoor estimate with an area, so the first run fills the report.
    pluvora::platform::writeFileAtomically((paths.settingsFolder + "/options.ini").toStdString(),
                                           pluvora::platform::utf8ToGbk("[LASTDATA]\r\n计算类型序号=3\r\n汇水面积=5000\r\n"));
    return paths;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int starts = 10;
    const int keys = 300;

    std::vector<double> startMs;
    long rssKiB = 0;
    for (int i = 0; i < starts; ++i) {
        QTemporaryDir program, settings;
        const StormCalcPaths paths = freshFolders(program, settings);
        QElapsedTimer clock;
        clock.start();
        TFormStormCalc window(paths);
        QSignalSpy finished(&window, &TFormStormCalc::startupFinished);
        window.show();
        if (!window.started()) finished.wait(10000);
        auto* memo = window.findChild<QPlainTextEdit*>("Memo_Result");
        startMs.push_back(clock.nsecsElapsed() / 1e6);
        if (memo->toPlainText().isEmpty()) {
            std::fprintf(stderr, "no report after start-up\n");
            return 1;
        }
        if (i == 0) rssKiB = residentKiB();
    }

    QTemporaryDir program, settings;
    TFormStormCalc window(freshFolders(program, settings));
    QSignalSpy finished(&window, &TFormStormCalc::startupFinished);
    window.show();
    if (!window.started()) finished.wait(10000);
    auto* area = window.findChild<QLineEdit*>("EditFlowArea");
    auto* memo = window.findChild<QPlainTextEdit*>("Memo_Result");
    std::vector<double> keyMs;
    for (int i = 0; i < keys; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (i % 2 == 0)
            QTest::keyClick(area, Qt::Key_7, Qt::NoModifier);
        else
            QTest::keyClick(area, Qt::Key_Backspace);
        keyMs.push_back(clock.nsecsElapsed() / 1e6);
    }
    if (memo->toPlainText().isEmpty()) {
        std::fprintf(stderr, "no report after typing\n");
        return 1;
    }
    std::sort(keyMs.begin(), keyMs.end());

    std::printf("start to first report: median %.1f ms, max %.1f ms over %d starts (target < 500 ms)\n",
                median(startMs), *std::max_element(startMs.begin(), startMs.end()), starts);
    std::printf("key release to report: median %.2f ms, p90 %.2f ms, max %.2f ms over %d keys (target median < 16 ms)\n",
                median(keyMs), keyMs[keyMs.size() * 9 / 10], keyMs.back(), keys);
    std::printf("resident memory after start: %.1f MB (target < 100 MB)\n", rssKiB / 1024.0);
    return 0;
}
