// Driving the detailed mode of the main window as a user does: the mode button, the
// toolbar, the segment editor's fields, and the message boxes and file dialogs that open
// modally on the way. For networks: the editor's node fields, and the core's pass on a
// table built from the same typed inputs as the oracle.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include "UiFixture.h"
#include "calc/CalcSession.h"
#include "network/NetworkPass.h"
#include "network/SegmentEditor.h"
#include "text/Number.h"
#include "ui/DetailPanel.h"
#include "ui/UnitAddModifyData.h"
#include "ui/UnitStormCalc.h"

namespace detaildriver {

inline QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Answers the message boxes and file dialogs that open while it lives: a box with the next
// queued button (OK when none is queued), a file dialog with the next queued name
// (cancelled when none is queued). Records what it saw.
class ModalDriver {
public:
    struct Box {
        QString title, text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButtons buttons;
    };
    struct Dialog {
        QString name;
        QStringList filters;
        QStringList selected;  // the name the dialog offered
        QFileDialog::AcceptMode mode;
    };
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> files;
    std::vector<Box> boxes;
    std::vector<Dialog> dialogs;

    ModalDriver() {
        timer_.callOnTimeout([this] { poll(); });
        timer_.start(10);
    }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (!box->isVisible()) return;
            boxes.push_back({box->windowTitle(), box->text(), box->icon(),
                             box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton,
                             box->standardButtons()});
            const QMessageBox::StandardButton answer = answers.empty() ? QMessageBox::Ok : answers.front();
            if (!answers.empty()) answers.pop_front();
            // A box of the file dialog ("replace it?") has Yes and No instead of OK and Cancel.
            QAbstractButton* b = box->button(answer);
            if (!b) b = box->button(answer == QMessageBox::Ok ? QMessageBox::Yes : QMessageBox::No);
            if (b) QTest::mouseClick(b, Qt::LeftButton);
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (!dialog->isVisible()) return;
            if (dialog == answered_) {
                // Still open: the dialog had not taken the name yet; give it again.
                if (++waited_ % 20 == 0) give(dialog, answeredName_);
                return;
            }
            answered_ = dialog;
            waited_ = 0;
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            dialogs.push_back({dialog->objectName(), dialog->nameFilters(),
                               QStringList{name ? name->text() : QString()}, dialog->acceptMode()});
            if (files.empty()) {
                dialog->reject();
                return;
            }
            const QString file = files.front();
            files.pop_front();
            answeredName_ = file;
            give(dialog, file);
        }
    }
    // Types the whole name into the dialog's name field and accepts it from the event loop
    // (a question it asks then is answered by the next poll).
    static void give(QFileDialog* dialog, const QString& file) {
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(file);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    }
    QTimer timer_;
    QPointer<QFileDialog> answered_;
    QString answeredName_;
    int waited_ = 0;
};

// Runs body on the modal widget of type T once it is open.
template <class T>
void whenModal(std::function<void(T*)> body) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, body] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            QPointer<T> open(w);
            body(w);
            // A body that stopped early (a failed check) leaves no window blocking the test.
            if (open && open->isVisible()) open->close();
        }
    });
    timer->start();
}

inline DetailPanel* detailMode(TFormStormCalc& w) {
    QTest::mouseClick(w.findChild<QRadioButton*>("RadioButton4"), Qt::LeftButton);
    return w.detailPanel();
}

inline QPushButton* toolbarButton(TFormStormCalc& w, int tag) {
    return w.findChild<QPushButton*>(QString("btn_XiangSuan%1").arg(tag));
}

// The text the grid shows for column col of data row row (1 is the first); column 0 is the
// rows' header.
inline QString shown(const DetailPanel* panel, int col, int row) {
    const QAbstractItemModel* m = panel->grid()->model();
    if (col == 0) return m->headerData(row - 1, Qt::Vertical, Qt::DisplayRole).toString();
    return m->data(m->index(row - 1, col)).toString();
}
inline QStringList shownColumn(const DetailPanel* panel, int col) {
    QStringList out;
    for (int r = 1; r <= panel->grid()->model()->rowCount(); ++r) out << shown(panel, col, r);
    return out;
}

// Clicks data row row of the grid.
inline void clickRow(DetailPanel* panel, int row) {
    QTableView* grid = panel->grid();
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Replaces a field's text as a user does: select all, type.
inline void typeInto(QWidget* field, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(field);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

// Picks an entry of a drop-down from its open list.
inline void pick(QComboBox* box, const QString& text) {
    const int row = box->findText(text);
    if (row < 0) return;
    box->showPopup();
    QAbstractItemView* view = box->view();
    view->setCurrentIndex(view->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

// One segment as typed into the editor.
struct Segment {
    QString length, area, material;  // area in the editor's default unit m2
    QString width, sideSlope, slope;  // channel width and side slope; slope "" keeps the field
};

inline void fillEditor(TFormAddDetailData* editor, const Segment& seg) {
    using F = pluvora::network::SegmentField;
    pick(editor->findChild<QComboBox*>("cbb_Pipe"), seg.material);
    typeInto(editor->control(F::Length), seg.length);
    typeInto(editor->control(F::Area), seg.area);
    if (!seg.width.isEmpty()) typeInto(editor->control(F::Width), seg.width);
    if (!seg.sideSlope.isEmpty()) typeInto(editor->control(F::SideSlope), seg.sideSlope);
    if (!seg.slope.isEmpty()) typeInto(editor->control(F::Slope), seg.slope);
}

// Adds segments with "输入数据": one modal editor, confirmed once per segment, then closed.
inline void addSegments(TFormStormCalc& w, const std::vector<Segment>& segments) {
    whenModal<TFormAddDetailData>([segments](TFormAddDetailData* editor) {
        for (const Segment& seg : segments) {
            fillEditor(editor, seg);
            QTest::mouseClick(editor->findChild<QPushButton*>("btn_Add"), Qt::LeftButton);
        }
        QTest::mouseClick(editor->findChild<QPushButton*>("btn_Close"), Qt::LeftButton);
    });
    QTest::mouseClick(toolbarButton(w, 1), Qt::LeftButton);
}

// --- Networks ----------------------------------------------------------------------------

// The node fields of one segment as typed; every field is typed (an empty text clears it).
struct NodesTyped {
    QString up, down, upGround, downGround;
};

inline void fillNodes(TFormAddDetailData* editor, const NodesTyped& nodes) {
    using N = pluvora::network::NodeField;
    typeInto(editor->nodeEdit(N::Upstream), nodes.up);
    typeInto(editor->nodeEdit(N::Downstream), nodes.down);
    typeInto(editor->nodeEdit(N::UpstreamGround), nodes.upGround);
    typeInto(editor->nodeEdit(N::DownstreamGround), nodes.downGround);
}

// A pipe segment of a network test: every input typed, so that the oracle's table can be
// built from the same texts.
struct PipeTyped {
    QString length, area;  // m, m2
    QString slope;         // ‰
    NodesTyped nodes;      // up empty: the node fields are left as the editor opens them
};
inline const QString kPipeMaterial = s("钢筋混凝土管");
inline const QString kReturnPeriod = s("2");
inline const QString kRunoff = s("0.6");

inline void fillPipe(TFormAddDetailData* editor, const PipeTyped& seg) {
    using F = pluvora::network::SegmentField;
    pick(editor->findChild<QComboBox*>("cbb_Pipe"), kPipeMaterial);
    typeInto(editor->control(F::Length), seg.length);
    typeInto(editor->control(F::Area), seg.area);
    typeInto(editor->control(F::ReturnPeriod), kReturnPeriod);
    typeInto(editor->control(F::Runoff), kRunoff);
    typeInto(editor->control(F::Slope), seg.slope);
    if (!seg.nodes.up.isEmpty()) fillNodes(editor, seg.nodes);
}

// Adds pipe segments with "输入数据" (one modal editor, confirmed once per segment).
inline void addPipes(TFormStormCalc& w, const std::vector<PipeTyped>& segments) {
    whenModal<TFormAddDetailData>([segments](TFormAddDetailData* editor) {
        for (const PipeTyped& seg : segments) {
            fillPipe(editor, seg);
            QTest::mouseClick(editor->findChild<QPushButton*>("btn_Add"), Qt::LeftButton);
        }
        QTest::mouseClick(editor->findChild<QPushButton*>("btn_Close"), Qt::LeftButton);
    });
    QTest::mouseClick(toolbarButton(w, 1), Qt::LeftButton);
}

// The modeless editor on data row row, opened by a double click on the row.
inline TFormAddDetailData* modifyRow(DetailPanel* panel, int row) {
    QTableView* grid = panel->grid();
    const QPoint cell = grid->visualRect(grid->model()->index(row - 1, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    return panel->editor();
}

// The row the editor writes for a typed pipe, built through the core's confirmations.
inline pluvora::network::SegmentInput pipeInput(const PipeTyped& seg, bool calcByInner) {
    using namespace pluvora::network;
    SegmentInput in;
    in.length = pluvora::text::textToFloat(seg.length.toStdString());
    in.area = pluvora::text::textToFloat(seg.area.toStdString());
    in.areaInSquareMetres = true;
    in.returnPeriod = pluvora::text::textToFloat(kReturnPeriod.toStdString());
    in.runoffCoefficient = pluvora::text::textToFloat(kRunoff.toStdString());
    in.material = kPipeMaterial.toStdString();
    in.slope = pluvora::text::textToFloat(seg.slope.toStdString());
    in.calcByInner = calcByInner;
    if (!seg.nodes.up.isEmpty()) {
        SegmentNodeForm form;
        form[NodeField::Upstream] = seg.nodes.up.toStdString();
        form[NodeField::Downstream] = seg.nodes.down.toStdString();
        form[NodeField::UpstreamGround] = seg.nodes.upGround.toStdString();
        form[NodeField::DownstreamGround] = seg.nodes.downGround.toStdString();
        in.nodes = confirmSegmentNodes(form).input;
    }
    return in;
}

// The oracle's pass: a session of its own on the window's database and program folder, the
// detailed mode's default request for the window's city, the core pass over the table.
inline void corePass(const QString& databaseFile, const TFormStormCalc& w, pluvora::network::SegmentTable& table,
                     bool recalc) {
    auto oracle = uitest::oracleSession(databaseFile, w.programFolder());
    pluvora::calc::CalcRequest request = oracle->defaultRequest(pluvora::calc::CalcMode::OutdoorDetailed);
    request.province = w.session()->province();
    request.city = w.session()->city();
    oracle->useRequest(request);
    oracle->data().A_是复算 = recalc;
    pluvora::network::CalcDetailSegments(table, *oracle);
}

}  // namespace detaildriver
