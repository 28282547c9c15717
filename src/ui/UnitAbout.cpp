#include "ui/UnitAbout.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "BuildSettings.h"
#include "app/HelpPictures.h"
#include "ui/DesktopServices.h"

TFormAbout::TFormAbout(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint),
      main_(mainWindow) {
    setObjectName("FormAbout");
    setWindowTitle(QString::fromUtf8("关于"));
    QFont font;
    font.setFamilies({QString::fromUtf8("微软雅黑"), "Microsoft YaHei", "Noto Sans CJK SC", "WenQuanYi Micro Hei"});
    font.setPointSize(9);
    setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    auto* group = new QGroupBox(this);
    group->setObjectName("GroupBox1");
    auto* lines = new QVBoxLayout(group);
    auto centred = [group, lines](const char* name, const QString& text) {
        auto* label = new QLabel(text, group);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        lines->addWidget(label);
        return label;
    };
    QLabel* name = centred("LabelName", "Pluvora");
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    LabelVersion = centred("LabelVersion", QString());
    LabelTotal = centred("LabelTotal", QString());
    LabelUpdate = centred("LabelUpdate", QString());
    const QString url = QString::fromUtf8(pluvora::build::kMakerUrl);
    QLabel* link = centred("LabelLink", QString("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()));
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setOpenExternalLinks(false);
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QLabel::linkActivated, this, [this](const QString& href) {
        desktop::openUrlOrSay(this, QUrl(href), QString::fromUtf8("网页"), QString::fromUtf8("浏览器"));
    });
    layout->addWidget(group);

    auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
    ok->setObjectName("ButtonOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormAbout::fill(const QString& version, const QString& formulaTotal, const QString& lastUpdate) {
    const auto lines = pluvora::app::aboutLines(version.toStdString(), formulaTotal.toStdString(), lastUpdate.toStdString());
    LabelVersion->setText(QString::fromStdString(lines.version));
    LabelTotal->setText(QString::fromStdString(lines.total));
    LabelUpdate->setText(QString::fromStdString(lines.lastUpdate));
    adjustSize();
    const QRect mainFrame = main_->frameGeometry();
    move(mainFrame.x() + (mainFrame.width() - width()) / 2, mainFrame.y() + (mainFrame.height() - height()) / 2);
}

void TFormAbout::showAbout(const QString& version, const QString& formulaTotal, const QString& lastUpdate) {
    fill(version, formulaTotal, lastUpdate);
    exec();
}
