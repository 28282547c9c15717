#include "ui/UnitAddModifyData.h"

#include <QComboBox>
#include <QGroupBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "ui/BalloonHint.h"
#include "ui/NumberEditFilter.h"
#include "ui/ToolWindowKit.h"

using namespace pluvora::network;

namespace {

constexpr int kGroupLeft = 8;
constexpr int kGroupTop = 6;
constexpr int kGroupWidth = 300;
constexpr int kFirstRowTop = 16;  // inside the group
constexpr int kLabelWidth = 76;
constexpr int kEditLeft = 88;
constexpr int kEditWidth = 128;
constexpr int kFieldHeight = 22;
constexpr int kUnitLeft = 222;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
// The node group, right of the segment's fields.
constexpr int kNodeGroupWidth = 250;
constexpr int kNodeLabelWidth = 96;
constexpr int kNodeEditLeft = 104;
constexpr int kNodeEditWidth = 112;
constexpr int kNodeUnitLeft = 222;

QString q(const char* utf8) { return QString::fromUtf8(utf8); }
QString q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
std::string u(const QString& text) { return text.toStdString(); }

// The fixed rows above the material row and the material row itself, in this order.
constexpr std::array<SegmentField, 5> kFixedRows = {SegmentField::Length, SegmentField::Area,
                                                    SegmentField::ReturnPeriod, SegmentField::Runoff,
                                                    SegmentField::Material};

}  // namespace

TFormAddDetailData::TFormAddDetailData(QWidget* owner, SegmentEditMode mode, const std::vector<std::string>& materials,
                                       const SegmentForm& form, SegmentEditorHost host)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      mode_(mode),
      host_(std::move(host)) {
    setObjectName("FormAddDetailData");
    setFont(toolkit::windowFont());
    setModal(mode == SegmentEditMode::Add);
    const SegmentModeTexts texts = segmentModeTexts(mode);
    setWindowTitle(q(texts.caption));
    buildFields();
    buildNodeFields();
    // Tab goes from the segment's last field through the node fields to the buttons.
    const std::array<QWidget*, 6> tabOrder = {nodeEdit(NodeField::Upstream), nodeEdit(NodeField::Downstream),
                                               nodeEdit(NodeField::UpstreamGround), nodeEdit(NodeField::DownstreamGround),
                                               btn_Close, btn_Add};
    QWidget* previous = control(SegmentField::ExtraFlow);
    for (QWidget* next : tabOrder) {
        setTabOrder(previous, next);
        previous = next;
    }
    btn_Add->setText(q(texts.confirm));
    if (host_.nodeForm) showNodeForm(host_.nodeForm());

    for (const SegmentFieldSpec& spec : segmentFields())
        if (QLineEdit* e = edit(spec.field)) e->setText(q(form[spec.field]));
    cbb_PipeLengthUnit->setCurrentIndex(form.lengthInKm ? 1 : 0);
    cbb_WaterAreaUnit->setCurrentIndex(form.areaInSquareMetres ? 1 : 0);
    for (const auto& m : materials) cbb_Pipe->addItem(q(m));
    {
        const QSignalBlocker block(cbb_Pipe);
        cbb_Pipe->setCurrentIndex(form.materialIndex);
    }
    cbb_PipeChange();
    if (form.diameterEntry) cbb_Diameter->setCurrentIndex(findDiameterEntry(diameters_, *form.diameterEntry));

    connect(cbb_Pipe, &QComboBox::currentIndexChanged, this, [this](int) { cbb_PipeChange(); });
    connect(btn_Add, &QPushButton::clicked, this, &TFormAddDetailData::btn_AddClick);
    connect(btn_Close, &QPushButton::clicked, this, &TFormAddDetailData::btn_CloseClick);

    if (owner) {
        const QRect o = owner->frameGeometry();
        move(o.center() - QPoint(width() / 2, height() / 2));
    }
}

void TFormAddDetailData::buildFields() {
    group_ = new QGroupBox(this);
    group_->setObjectName("GroupBox1");
    for (const SegmentFieldSpec& spec : segmentFields()) {
        const auto i = static_cast<std::size_t>(spec.field);
        auto* l = new QLabel(q(spec.label), group_);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        labels_[i] = l;
        QWidget* control = nullptr;
        if (spec.field == SegmentField::Material || spec.field == SegmentField::Diameter) {
            auto* box = new QComboBox(group_);
            box->setMaxVisibleItems(20);
            control = box;
            (spec.field == SegmentField::Material ? cbb_Pipe : cbb_Diameter) = box;
        } else {
            auto* e = new QLineEdit(group_);
            e->setPlaceholderText(q(spec.placeholder));
            if (spec.digitsOnly) e->installEventFilter(this);
            if (spec.inputMethodOff) e->setAttribute(Qt::WA_InputMethodEnabled, false);
            control = e;
        }
        control->setObjectName(spec.control);
        if (*spec.tooltip) control->setToolTip(q(spec.tooltip));
        controls_[i] = control;
        if (*spec.unit) units_[i] = new QLabel(q(spec.unit), group_);
    }
    cbb_PipeLengthUnit = new QComboBox(group_);
    cbb_PipeLengthUnit->setObjectName("cbb_PipeLengthUnit");
    for (const char* unit : kLengthUnits) cbb_PipeLengthUnit->addItem(q(unit));
    cbb_WaterAreaUnit = new QComboBox(group_);
    cbb_WaterAreaUnit->setObjectName("cbb_WaterAreaUnit");
    for (const char* unit : kAreaUnits) cbb_WaterAreaUnit->addItem(q(unit));

    int top = kFirstRowTop;
    for (SegmentField f : kFixedRows) {
        showRow(f, true, top);
        top += kSegmentRowPitch;
    }
    control(SegmentField::Material)->resize(kEditWidth + 60, kFieldHeight);
    cbb_PipeLengthUnit->setGeometry(kUnitLeft, kFirstRowTop, 60, kFieldHeight);
    cbb_WaterAreaUnit->setGeometry(kUnitLeft, kFirstRowTop + kSegmentRowPitch, 60, kFieldHeight);

    btn_Close = new QPushButton(q("关闭"), this);
    btn_Close->setObjectName("btn_Close");
    btn_Add = new QPushButton(this);
    btn_Add->setObjectName("btn_Add");
    btn_Add->setDefault(true);
    balloon_ = new BalloonHint(this);
}

void TFormAddDetailData::buildNodeFields() {
    nodeGroup_ = new QGroupBox(q("管段节点"), this);
    nodeGroup_->setObjectName("GroupBox2");
    int top = kFirstRowTop + 6;
    for (const NodeFieldSpec& spec : nodeFields()) {
        auto* l = new QLabel(q(spec.label), nodeGroup_);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(4, top, kNodeLabelWidth, kFieldHeight);
        auto* e = new QLineEdit(nodeGroup_);
        e->setObjectName(spec.control);
        e->setPlaceholderText(q(spec.placeholder));
        e->setToolTip(q(spec.tooltip));
        e->setGeometry(kNodeEditLeft, top, kNodeEditWidth, kFieldHeight);
        if (spec.field == NodeField::UpstreamGround || spec.field == NodeField::DownstreamGround)
            e->setAttribute(Qt::WA_InputMethodEnabled, false);
        if (*spec.unit) {
            auto* unit = new QLabel(q(spec.unit), nodeGroup_);
            unit->setGeometry(kNodeUnitLeft, top, kNodeGroupWidth - kNodeUnitLeft - 4, kFieldHeight);
        }
        nodeEdits_[static_cast<std::size_t>(spec.field)] = e;
        top += kSegmentRowPitch;
    }
    // The group ends 8 pixels below its last field, as the segment's group does.
    nodeGroup_->setGeometry(kGroupLeft * 2 + kGroupWidth, kGroupTop, kNodeGroupWidth,
                            top - kSegmentRowPitch + kFieldHeight + 8);
}

void TFormAddDetailData::showNodeForm(const SegmentNodeForm& form) {
    for (const NodeFieldSpec& spec : nodeFields()) nodeEdit(spec.field)->setText(q(form[spec.field]));
}

QLineEdit* TFormAddDetailData::edit(SegmentField field) const { return qobject_cast<QLineEdit*>(control(field)); }

void TFormAddDetailData::showRow(SegmentField field, bool visible, int top) {
    const auto i = static_cast<std::size_t>(field);
    labels_[i]->setVisible(visible);
    controls_[i]->setVisible(visible);
    if (units_[i]) units_[i]->setVisible(visible);
    if (!visible) return;
    labels_[i]->setGeometry(4, top, kLabelWidth, kFieldHeight);
    controls_[i]->setGeometry(kEditLeft, top, kEditWidth, kFieldHeight);
    if (units_[i]) units_[i]->setGeometry(kUnitLeft, top, kGroupWidth - kUnitLeft - 4, kFieldHeight);
}

void TFormAddDetailData::ArrangeSegmentFields() {
    const SegmentKind kind = segmentKindOf(u(cbb_Pipe->currentText()));
    const bool addMode = btn_Add->text().contains(q("添加"));
    const int materialTop = kFirstRowTop + 4 * kSegmentRowPitch;
    const SegmentFieldLayout layout =
        pluvora::network::ArrangeSegmentFields(addMode, kind, {kGroupTop, materialTop, kFieldHeight});
    for (const SegmentFieldSpec& spec : segmentFields()) {
        if (std::find(kFixedRows.begin(), kFixedRows.end(), spec.field) != kFixedRows.end()) continue;
        showRow(spec.field, false, 0);
    }
    for (const SegmentFieldRow& row : layout.rows) showRow(row.field, true, row.top);
    label(SegmentField::Slope)->setText(q(layout.slopeLabel));
    group_->setGeometry(kGroupLeft, kGroupTop, kGroupWidth, layout.groupHeight);
    btn_Close->setGeometry(kGroupLeft, layout.buttonTop, kButtonWidth, kButtonHeight);
    btn_Add->setGeometry(kGroupLeft + kGroupWidth - kButtonWidth, layout.buttonTop, kButtonWidth, kButtonHeight);
    const int nodeBottom = nodeGroup_ ? nodeGroup_->geometry().bottom() + 1 + 41 : 0;
    setFixedSize(kGroupLeft * 3 + kGroupWidth + kNodeGroupWidth, std::max(layout.clientHeight, nodeBottom));
}

void TFormAddDetailData::cbb_PipeChange() {
    const std::string material = u(cbb_Pipe->currentText());
    cbb_Pipe->setToolTip(q(material));
    ArrangeSegmentFields();
    if (segmentKindOf(material) != SegmentKind::Pipe) return;
    diameters_ = {};
    try {
        if (host_.readMaterial && cbb_Pipe->currentIndex() >= 0) diameters_ = diameterChoices(host_.readMaterial(material));
    } catch (const std::exception&) {
        // A material that cannot be read offers no diameter to choose.
    }
    cbb_Diameter->clear();
    for (const auto& entry : diameters_.entries) cbb_Diameter->addItem(q(entry));
    cbb_Diameter->setCurrentIndex(cbb_Diameter->count() > 0 ? 0 : -1);
}

void TFormAddDetailData::btn_AddClick() {
    balloon_->hideHint();
    SegmentRequest request;
    request.mode = mode_;
    for (const SegmentFieldSpec& spec : segmentFields())
        if (QLineEdit* e = edit(spec.field)) request.form[spec.field] = u(e->text());
    request.form.lengthInKm = cbb_PipeLengthUnit->currentIndex() == 1;
    request.form.areaInSquareMetres = cbb_WaterAreaUnit->currentIndex() == 1;
    request.form.materialIndex = cbb_Pipe->currentIndex();
    request.material = cbb_Pipe->currentIndex() >= 0 ? u(cbb_Pipe->currentText()) : std::string();
    request.diameters = diameters_;
    request.diameterIndex = cbb_Diameter->currentIndex();
    request.calcByInner = host_.calcByInner;

    const SegmentOutcome outcome = confirmSegment(request);
    for (const auto& [field, text] : outcome.rewrites) edit(field)->setText(q(text));
    if (outcome.error) {
        QWidget* bad = control(outcome.error->field);
        toolkit::showInputError(balloon_, bad, q(outcome.error->message));
        return;
    }

    SegmentNodeForm nodeForm;
    for (const NodeFieldSpec& spec : nodeFields()) nodeForm[spec.field] = u(nodeEdit(spec.field)->text());
    const NodeOutcome nodes = confirmSegmentNodes(nodeForm);
    if (nodes.error) {
        toolkit::showInputError(balloon_, nodeEdit(nodes.error->field), q(nodes.error->message));
        return;
    }
    SegmentInput input = *outcome.input;
    input.nodes = nodes.input;
    if (!host_.writeSegment) return;
    if (const std::string refused = host_.writeSegment(mode_, input); !refused.empty()) {
        toolkit::showInputError(balloon_, nodeEdit(NodeField::Downstream), q(refused));
        return;
    }
    // The node fields show the table as it now is (add: the next segment's nodes).
    if (host_.nodeForm) showNodeForm(host_.nodeForm());
}

bool TFormAddDetailData::event(QEvent* e) {
    // The editor closes whenever another window becomes active.
    if (e->type() == QEvent::WindowDeactivate && isVisible()) {
        const bool handled = QDialog::event(e);
        close();
        return handled;
    }
    return QDialog::event(e);
}

bool TFormAddDetailData::eventFilter(QObject* watched, QEvent* e) {
    auto* line = qobject_cast<QLineEdit*>(watched);
    if (!line) return QDialog::eventFilter(watched, e);
    // Only digits, the point and Backspace are typed; keys without a character
    // (arrows, Delete, shortcuts) keep their work.
    return toolkit::filterNumberTyping(line, e);
}
