// The nine help pictures behind the caption buttons of the input rows. The figures of
// GB 50014-2021 they show come from app/HelpPicturesStandard.h, each in a table row with its
// clause; a table of the standard whose figures the program does not hold is named with its
// number and left to the standard itself, never filled in.
#include <QDir>
#include <QPainterPath>
#include <QStringList>
#include <functional>

#include "Tsv.h"
#include "Typeset.h"
#include "app/HelpPicturesStandard.h"

namespace docgen {

namespace {

const QString kBuilding = QString::fromUtf8("GB 50015-2019《建筑给水排水设计标准》");
const QString kOutdoor = QString::fromUtf8("GB 50014-2021《室外排水设计标准》");

QString title(const char* text) { return "<h1>" + QString::fromUtf8(text) + "</h1>"; }
QString para(const QString& text) { return "<p>" + text + "</p>"; }
QString para(const char* text) { return para(QString::fromUtf8(text)); }
QString source(const QString& text) { return "<p class=\"src\">" + text + "</p>"; }
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// The figures of the outdoor standard for picture `tag`: one row each (what, figure,
// clause), then a line per table the picture names without its figures.
QString standardFigures(int tag) {
    QString rows;
    for (const auto& f : pluvora::app::kStandardFigures)
        if (f.tag == tag)
            rows += "<tr><td>" + qs(f.item) + "</td><td>" + qs(f.rule) + "</td><td align=\"center\">" + qs(f.clause) +
                    "</td></tr>";
    QString html;
    if (!rows.isEmpty())
        html += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"1\" width=\"100%\"><tr><th>" +
                QString::fromUtf8("适用于") + "</th><th>" + QString::fromUtf8("规定") + "</th><th>" +
                QString::fromUtf8("条文") + "</th></tr>" + rows + "</table>";
    for (const auto& g : pluvora::app::kStandardGaps)
        if (g.tag == tag)
            html += para(QString::fromUtf8("%1（%2）本程序未收录其数值，请查阅标准原文%3。")
                             .arg(qs(g.table), qs(g.what), qs(g.clause)));
    return html;
}

struct Picture {
    int tag;
    int width, height;
    QString html;
    // An optional drawing below or beside the text: the box it gets and how it is drawn.
    QRectF sketchBox;
    std::function<void(QPainter&, const QRectF&)> sketch;
};

void arrowLine(QPainter& p, QPointF a, QPointF b) {
    p.drawLine(a, b);
    const QPointF d = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y());
    const QPointF n(-d.y(), d.x());
    for (QPointF end : {a, b}) {
        const QPointF dir = end == a ? d : -d;
        QPainterPath head;
        head.moveTo(end);
        head.lineTo(end + dir * 6 + n * 3);
        head.lineTo(end + dir * 6 - n * 3);
        head.closeSubpath();
        p.fillPath(head, p.pen().color());
    }
}

// A trapezoidal channel: bottom width b, depth H, and the slope's horizontal run B, m = B/H.
void drawTrapezoid(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    const double h = box.height() * 0.52, run = box.width() * 0.22, bottom = box.width() * 0.34;
    const double x0 = box.center().x() - bottom / 2 - run, top = box.top() + 16;
    const QPointF tl(x0, top), bl(x0 + run, top + h), br(x0 + run + bottom, top + h), tr(x0 + 2 * run + bottom, top);
    QPainterPath ground;
    ground.moveTo(tl - QPointF(24, 0));
    ground.lineTo(tl);
    ground.lineTo(bl);
    ground.lineTo(br);
    ground.lineTo(tr);
    ground.lineTo(tr + QPointF(24, 0));
    QPainterPath water;
    const double w = 0.25;  // water surface below the top, as a share of H
    water.moveTo(tl + (bl - tl) * w);
    water.lineTo(bl);
    water.lineTo(br);
    water.lineTo(tr + (br - tr) * w);
    water.closeSubpath();
    p.fillPath(water, QColor("#cfe3f7"));
    p.setPen(QPen(QColor("#333333"), 2));
    p.drawPath(ground);
    p.setPen(QPen(QColor("#0b4f8a"), 1));
    p.setFont(sansFont(9));
    // H: height of the slope, B: its horizontal run, b: bottom width.
    arrowLine(p, QPointF(tl.x() - 12, top), QPointF(tl.x() - 12, top + h));
    p.drawText(QRectF(tl.x() - 34, top + h / 2 - 10, 20, 20), Qt::AlignCenter, "H");
    arrowLine(p, QPointF(tl.x(), top + h + 14), QPointF(bl.x(), top + h + 14));
    p.drawText(QRectF(tl.x(), top + h + 16, run, 18), Qt::AlignCenter, "B");
    arrowLine(p, QPointF(bl.x(), top + h + 14), QPointF(br.x(), top + h + 14));
    p.drawText(QRectF(bl.x(), top + h + 16, bottom, 18), Qt::AlignCenter, QString::fromUtf8("b（沟底宽）"));
    p.setPen(QPen(QColor("#888888"), 1, Qt::DashLine));
    p.drawLine(tl, QPointF(bl.x(), top));
    p.drawLine(QPointF(bl.x(), top), bl);
    p.setPen(QColor("#1a1a1a"));
    p.drawText(QRectF(box.left(), top + h + 36, box.width(), 20), Qt::AlignCenter,
               QString::fromUtf8("边坡系数 m = B / H"));
}

// A pipe laid at a slope: fall Δh over the length L, i = Δh / L, written in ‰.
void drawSlope(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF a(box.left() + 30, box.top() + 20), b(box.right() - 30, box.bottom() - 40);
    p.setPen(QPen(QColor("#555555"), 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
    p.setPen(QPen(QColor("#cfe3f7"), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
    p.setPen(QPen(QColor("#888888"), 1, Qt::DashLine));
    p.drawLine(a, QPointF(b.x(), a.y()));
    p.setPen(QPen(QColor("#0b4f8a"), 1));
    p.setFont(sansFont(9));
    arrowLine(p, QPointF(b.x() + 14, a.y()), QPointF(b.x() + 14, b.y()));
    p.drawText(QRectF(b.x() - 6, (a.y() + b.y()) / 2 - 20, 40, 20), Qt::AlignCenter, QString::fromUtf8("Δh"));
    arrowLine(p, QPointF(a.x(), b.y() + 16), QPointF(b.x(), b.y() + 16));
    p.drawText(QRectF(a.x(), b.y() + 18, b.x() - a.x(), 18), Qt::AlignCenter, "L");
    p.setPen(QColor("#1a1a1a"));
    p.drawText(QRectF(a.x(), a.y() - 18, b.x() - a.x(), 18), Qt::AlignLeft,
               QString::fromUtf8("坡度 i = Δh / L × 1000（‰）"));
}

QVector<Picture> pictures(const QString& dataFolder) {
    // The materials of the program's pipe catalogue.
    QStringList names;
    for (const TsvRow& row : readTsv(dataFolder + "/pipe.tsv")) names << htmlEscape(row["PipeName"]);
    const QString materials = para("<b>" + names.join(QString::fromUtf8("、")) + "</b>");

    QVector<Picture> list;
    list.push_back({1, 426, 309,
                    title("设计重现期 P（年）") +
                        para("暴雨强度公式中的 P：同样强度的暴雨平均多少年出现一次。P 越大，设计暴雨强度越大，"
                             "管道和明沟越大。") +
                        para("<b>屋面雨水、小区</b>：按建筑物的重要程度、汇水区域的性质和气象特征确定（" + kBuilding +
                             "第5章）。") +
                        para("<b>城镇雨水管渠</b>（" + kOutdoor + "）：按城镇类型（城区常住人口）和城区类型确定：") +
                        standardFigures(1) + para("公式的适用范围（P 的上下限）见本程序公式的条件。"),
                    {}, {}});
    list.push_back({2, 385, 231,
                    title("降雨历时 t（分钟）") +
                        para("<b>屋面雨水</b>：设计降雨历时按 <b>5 min</b> 计算。") +
                        para("<b>小区及室外场地</b>：t = t<sub>1</sub> + t<sub>2</sub>") +
                        para("t<sub>1</sub>：地面集水时间，视距离长短、地形坡度和地面铺盖情况而定，"
                             "一般取 <b>5 min～10 min</b>；") +
                        para("t<sub>2</sub>：排水管内雨水流行时间（min）。") +
                        para("室外详算中只输入 t<sub>1</sub>，各管段的 t<sub>2</sub> 由程序逐段累加。") +
                        source(kBuilding + QString::fromUtf8(" 第5章 雨水")),
                    {}, {}});
    list.push_back({3, 409, 55,
                    para("<b>流量校正系数 k</b>：屋面坡度大于 2.5% 的斜屋面或采用内檐沟集水时取 <b>1.5</b>，"
                         "其他情况取 1。") +
                        source(kBuilding + QString::fromUtf8(" 第5章")),
                    {}, {}});
    list.push_back({4, 370, 141,
                    title("汇水面积 F（m²）") +
                        para("屋面的汇水面积按<b>水平投影面积</b>计算。") +
                        para("高出屋面的毗邻侧墙，附加其最大受雨面正投影的<b>一半</b>作为有效汇水面积。") +
                        para("窗井、贴近高层建筑外墙的地下汽车库出入口坡道等，同样计入附加的侧墙面积。") +
                        source(kBuilding + QString::fromUtf8(" 第5章 雨水")),
                    {}, {}});
    list.push_back({5, 395, 272,
                    title("综合径流系数 ψ") +
                        para("径流系数 ψ：降落在某种地面上的雨水中成为径流的比例，屋面、路面等硬化地面大，绿地小。") +
                        standardFigures(5) +
                        para("<b>各种地面混合时</b>按面积加权平均：ψ = Σ(ψ<sub>i</sub>·F<sub>i</sub>) / ΣF<sub>i</sub>") +
                        source(kOutdoor + QString::fromUtf8("；") + kBuilding + QString::fromUtf8(" 第5章 雨水")),
                    {}, {}});
    list.push_back({6, 362, 39,
                    para("<b>管道数量 n</b>：共同排除这块汇水面积的干管根数；只有一根管道时取 1。"), {}, {}});
    list.push_back({7, 446, 517,
                    title("最小管径和最小坡度") +
                        para("<b>排出管坡度、悬吊管坡度</b>：重力流雨水横管（悬吊管、埋地排出管）的敷设坡度，以千分数（‰）输入。"
                             "程序按输入的坡度计算管道的流速和排水能力。") +
                        para("建筑屋面雨水管道和小区雨水管道的最小管径、横管最小设计坡度按管材分别规定（" + kBuilding +
                             "第5章）。") +
                        para("<b>室外雨水管道</b>（" + kOutdoor + "）：") + standardFigures(7) +
                        para("计算结果中的流速过小时，可加大坡度；排水能力不足时，可加大管径或坡度。"),
                    QRectF(40, 340, 366, 150), drawSlope});
    list.push_back({8, 409, 192,
                    title("管道材质") +
                        para("重力流和满管压力流雨水系统的管材，按系统类型、压力和敷设位置选用，应符合标准的规定。") +
                        para("本程序管材表中的管材（各管材的规格依据见“编辑管道参数”，可增改）：") + materials +
                        para("另有“矩形明沟”“梯形明沟”用于室外估算和室外详算。") + source(kBuilding + QString::fromUtf8(" 第5章 雨水")),
                    {}, {}});
    list.push_back({9, 384, 275,
                    title("边坡系数 m") +
                        para("梯形明沟边坡的水平投影长度 B 与边坡高度 H 之比：m = B / H。矩形明沟 m = 0。"),
                    QRectF(10, 80, 364, 185), drawTrapezoid});
    return list;
}

}  // namespace

// Writes hint1.png ... hint9.png into outFolder; false when one does not fit or cannot be saved.
bool writeHelpPictures(const QString& dataFolder, const QString& outFolder) {
    QDir().mkpath(outFolder);
    bool ok = true;
    for (const Picture& pic : pictures(dataFolder)) {
        QImage image = whitePicture(pic.width, pic.height);
        QPainter painter(&image);
        const QRectF textBox(0, 0, pic.width, pic.sketch ? pic.sketchBox.top() : pic.height);
        const bool fits = drawFitted(painter, textBox, pic.html, 10);
        if (pic.sketch) pic.sketch(painter, pic.sketchBox);
        painter.setPen(QColor("#b0b0b0"));
        painter.drawRect(0, 0, pic.width - 1, pic.height - 1);
        painter.end();
        const QString path = QString("%1/hint%2.png").arg(outFolder).arg(pic.tag);
        if (!fits) qWarning("help picture %d: the text does not fit", pic.tag);
        ok = image.save(path, "PNG") && fits && ok;
    }
    return ok;
}

}  // namespace docgen
