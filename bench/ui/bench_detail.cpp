// Figures of the detailed mode with a long chain, offscreen, on the shipped database:
//   - load: a data file of N segments read into the table and shown in the grid;
//   - 初算 and 复算: the pass over all segments, grid and totals refreshed;
//   - repaint: the grid's visible rows painted at the top and after scrolling to the end;
//   - scroll: stepping through the whole grid a page at a time, each page painted.
// The chain: pipes of 钢筋混凝土管 with every tenth segment a trapezoidal channel,
// 100 m² each. Target: none of these stalls the window (each well under a second at
// N = 1000).
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "network/DetailFile.h"
#include "network/SegmentTable.h"
#include "ui/DetailPanel.h"
#include "ui/UnitStormCalc.h"

namespace {

using namespace pluvora::network;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string chainFile(const QTemporaryDir& dir, int segments) {
    SegmentTable t;
    for (int i = 0; i < segments; ++i) {
        SegmentInput in;
        in.length = 30 + i % 7 * 5;
        in.area = 100;
        in.areaInSquareMetres = true;
        in.returnPeriod = 3;
        in.runoffCoefficient = 0.65;
        in.slope = 5;
        if (i % 10 == 9) {
            in.material = "梯形明沟";
            in.bottomWidth = 1.2;
            in.roughnessText = "0.013";
            in.sideSlopeText = "1.5";
        } else {
            in.material = "钢筋混凝土管";
        }
        t.writeSegmentRow(SegmentEditMode::Add, in);
    }
    const std::string path = dir.filePath("chain.txt").toStdString();
    saveDetailFile(t, path);
    return path;
}

template <class F>
double timeMs(F&& f) {
    QElapsedTimer timer;
    timer.start();
    f();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int segments = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int runs = 5;

    QTemporaryDir program, settings, data;
    StormCalcPaths paths;
    paths.programFolder = program.path();
    paths.settingsFolder = settings.path() + "/Merrowby/Ombrix";
    const std::string file = chainFile(data, segments);

    TFormStormCalc window(paths);
    QSignalSpy started(&window, &TFormStormCalc::startupFinished);
    window.resize(1000, 800);
    window.show();
    if (!window.started() && !started.wait(10000)) {
        std::fprintf(stderr, "start-up did not finish\n");
        return 1;
    }
    window.findChild<QRadioButton*>("RadioButton4")->click();
    DetailPanel* panel = window.detailPanel();
    QTableView* grid = panel->grid();

    // A pass that stops shows its message box: close it and say so.
    QTimer boxes;
    boxes.callOnTimeout([] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "message: %s\n", box->text().toUtf8().constData());
            box->accept();
        }
    });
    boxes.start(50);

    std::vector<double> load, prelim, recalc, paintTop, paintEnd, scroll;
    for (int run = 0; run < runs; ++run) {
        grid->scrollToTop();
        load.push_back(timeMs([&] {
            loadDetailFile(file, panel->table());
            panel->refresh();
            grid->viewport()->repaint();
        }));
        prelim.push_back(timeMs([&] { panel->CalcDetailSegments(false); }));
        recalc.push_back(timeMs([&] { panel->CalcDetailSegments(true); }));
        paintTop.push_back(timeMs([&] { grid->viewport()->repaint(); }));
        paintEnd.push_back(timeMs([&] {
            grid->scrollToBottom();
            grid->viewport()->repaint();
        }));
        scroll.push_back(timeMs([&] {
            QScrollBar* bar = grid->verticalScrollBar();
            for (int v = bar->minimum(); v <= bar->maximum(); v += std::max(1, bar->pageStep())) {
                bar->setValue(v);
                grid->viewport()->repaint();
            }
        }));
    }
    const int pages = std::max(1, grid->verticalScrollBar()->maximum() / std::max(1, grid->verticalScrollBar()->pageStep()) + 1);
    std::printf("segments                         %d (last design flow %s L/s)\n", panel->table().dataRowCount(),
                panel->table().cell(kColDesignFlow, panel->table().dataRowCount()).c_str());
    std::printf("load file + grid, median         %.1f ms\n", median(load));
    std::printf("初算 (preliminary pass), median  %.1f ms\n", median(prelim));
    std::printf("复算 (re-calculation), median    %.1f ms\n", median(recalc));
    std::printf("repaint at the top, median       %.2f ms\n", median(paintTop));
    std::printf("scroll to the end + repaint      %.2f ms\n", median(paintEnd));
    std::printf("page through %d pages, median   %.1f ms (%.2f ms a page)\n", pages, median(scroll),
                median(scroll) / pages);
    return 0;
}
