#include "render/ProfilePainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>


namespace pluvora::render {
namespace {

QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
// Elevations and lengths as labels; the values come from the table's rounded texts.
QString fixed(int decimals, double v) { return QString::number(v, 'f', decimals); }

// The elevation range the picture shows: every known ground, crown and invert, with a
// margin; a profile without any elevation gets a nominal range so that the labels still show.
std::pair<double, double> elevationRange(const network::Profile& p) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    auto take = [&](std::optional<double> v) {
        if (!v) return;
        lo = std::min(lo, *v);
        hi = std::max(hi, *v);
    };
    for (const auto& n : p.nodes) {
        take(n.ground_m);
        take(n.waterLevel_m);
    }
    for (const auto& s : p.segments) {
        take(s.upWaterLevel_m);
        take(s.downWaterLevel_m);
        take(s.upInvert_m);
        take(s.downInvert_m);
        take(s.upCrown());
        take(s.downCrown());
    }
    if (!(lo <= hi)) return {0, 1};
    const double margin = std::max(0.2, (hi - lo) * 0.08);
    return {lo - margin, hi + margin};
}

// A tick step of 1, 2 or 5 × 10^k giving about `count` ticks over `span`.
double tickStep(double span, int count) {
    const double raw = span / count;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * p) return m * p;
    return 10 * p;
}

}  // namespace

void paintProfile(QPainter& painter, const QRectF& area, const network::Profile& profile) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(area, Qt::white);
    QFont font = painter.font();
    font.setPixelSize(std::max(10, static_cast<int>(area.height() / 50)));
    painter.setFont(font);
    const QFontMetricsF fm(font);
    const double line = fm.height();

    // Frame: the title on top, the elevation axis on the left, two bands under the plot for
    // the node and the segment labels.
    const double axis = fm.horizontalAdvance("0000.00") + 16;
    const QRectF plot(area.left() + axis, area.top() + 2.4 * line, area.width() - axis - 50, area.height() - 10.8 * line);
    const double nodeBand = plot.bottom() + 0.3 * line;
    const double segmentBand = plot.bottom() + 2.9 * line;

    if (profile.nodes.empty()) {
        painter.restore();
        return;
    }
    painter.setPen(Qt::black);
    painter.drawText(QRectF(area.left(), area.top() + 0.3 * line, area.width(), line), Qt::AlignHCenter,
                     QStringLiteral("纵断面图  节点 %1 → %2").arg(q(profile.nodes.front().name), q(profile.nodes.back().name)));

    const double length = std::max(profile.nodes.back().chainage_m, 1e-9);
    // Plain variables, not a structured binding: clang 14 cannot capture bindings in lambdas.
    const std::pair<double, double> range = elevationRange(profile);
    const double lo = range.first, hi = range.second;
    auto X = [&](double chainage) { return plot.left() + chainage / length * plot.width(); };
    auto Y = [&](double z) { return plot.bottom() - (z - lo) / (hi - lo) * plot.height(); };

    // Elevation axis and grid.
    const double step = tickStep(hi - lo, 6);
    const int decimals = step < 0.1 ? 2 : step < 1 ? 1 : 0;
    painter.setPen(QPen(QColor(225, 225, 225), 1));
    for (double z = std::ceil(lo / step) * step; z <= hi; z += step) painter.drawLine(QPointF(plot.left(), Y(z)), QPointF(plot.right(), Y(z)));
    painter.setPen(Qt::black);
    for (double z = std::ceil(lo / step) * step; z <= hi; z += step)
        painter.drawText(QRectF(area.left(), Y(z) - line / 2, plot.left() - area.left() - 6, line), Qt::AlignRight | Qt::AlignVCenter,
                         fixed(decimals, z));
    painter.drawRect(plot);
    painter.drawText(QRectF(area.left() + 4, plot.top() - 1.3 * line, axis + 80, line), Qt::AlignLeft,
                     QStringLiteral("标高(m)"));

    // Pipes: the band between invert and crown, the invert and crown lines.
    for (const auto& s : profile.segments) {
        if (!s.upInvert_m || !s.downInvert_m) continue;
        const std::size_t i = static_cast<std::size_t>(&s - profile.segments.data());
        const double x0 = X(profile.nodes[i].chainage_m), x1 = X(profile.nodes[i + 1].chainage_m);
        QPolygonF band;
        band << QPointF(x0, Y(*s.upInvert_m)) << QPointF(x1, Y(*s.downInvert_m)) << QPointF(x1, Y(*s.downCrown()))
             << QPointF(x0, Y(*s.upCrown()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 225, 250));
        painter.drawPolygon(band);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(20, 60, 170), 2));
        painter.drawLine(QPointF(x0, Y(*s.upInvert_m)), QPointF(x1, Y(*s.downInvert_m)));
        painter.setPen(QPen(QColor(20, 60, 170), 1, Qt::DashLine));
        painter.drawLine(QPointF(x0, Y(*s.upCrown())), QPointF(x1, Y(*s.downCrown())));
    }

    // Ground line between nodes that have an elevation, dashed across nodes without one;
    // manholes down to the lower invert.
    const network::ProfileNode* lastKnown = nullptr;
    bool gap = false;
    for (const auto& n : profile.nodes) {
        if (!n.ground_m) {
            gap = gap || lastKnown;
            continue;
        }
        if (lastKnown) {
            painter.setPen(QPen(QColor(120, 80, 30), 2, gap ? Qt::DashLine : Qt::SolidLine));
            painter.drawLine(QPointF(X(lastKnown->chainage_m), Y(*lastKnown->ground_m)), QPointF(X(n.chainage_m), Y(*n.ground_m)));
        }
        lastKnown = &n;
        gap = false;
    }
    QStringList missing;
    for (std::size_t i = 0; i < profile.nodes.size(); ++i) {
        const auto& n = profile.nodes[i];
        const double x = X(n.chainage_m);
        std::optional<double> bottom;
        if (i > 0 && profile.segments[i - 1].downInvert_m) bottom = profile.segments[i - 1].downInvert_m;
        if (i < profile.segments.size() && profile.segments[i].upInvert_m)
            bottom = bottom ? std::min(*bottom, *profile.segments[i].upInvert_m) : profile.segments[i].upInvert_m;
        if (n.ground_m && bottom) {
            painter.setPen(QPen(Qt::black, 1));
            painter.drawRect(QRectF(x - 3, Y(*n.ground_m), 6, Y(*bottom) - Y(*n.ground_m)));
        }
        if (!n.ground_m) missing << q(n.name);
        // The node's label and its ground elevation under the plot; a dotted guide line.
        painter.setPen(QPen(QColor(160, 160, 160), 1, Qt::DotLine));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.setPen(Qt::black);
        const QString ground = n.ground_m ? fixed(2, *n.ground_m) : QStringLiteral("—");
        painter.drawText(QRectF(x - 60, nodeBand, 120, line), Qt::AlignHCenter, q(n.name));
        painter.drawText(QRectF(x - 60, nodeBand + line, 120, line), Qt::AlignHCenter, ground);
    }
    // Drops: where the incoming invert lies above the outgoing one.
    painter.setPen(QPen(QColor(200, 40, 40), 2));
    for (std::size_t i = 1; i < profile.segments.size(); ++i) {
        const auto& in = profile.segments[i - 1];
        const auto& out = profile.segments[i];
        if (in.downInvert_m && out.upInvert_m && *in.downInvert_m > *out.upInvert_m + 1e-9) {
            const double x = X(profile.nodes[i].chainage_m);
            painter.drawLine(QPointF(x, Y(*in.downInvert_m)), QPointF(x, Y(*out.upInvert_m)));
        }
    }

    // The hydraulic grade line, where computed: along each segment from its upstream to its
    // downstream level, and at each node the step of the node loss up to the node's level.
    const QColor gradeColour(0, 150, 70);
    bool anyGrade = false;
    painter.setPen(QPen(gradeColour, 2));
    for (std::size_t i = 0; i < profile.segments.size(); ++i) {
        const auto& s = profile.segments[i];
        if (!s.upWaterLevel_m || !s.downWaterLevel_m) continue;
        anyGrade = true;
        const double x0 = X(profile.nodes[i].chainage_m), x1 = X(profile.nodes[i + 1].chainage_m);
        painter.drawLine(QPointF(x0, Y(*s.upWaterLevel_m)), QPointF(x1, Y(*s.downWaterLevel_m)));
        if (const auto& up = profile.nodes[i].waterLevel_m) painter.drawLine(QPointF(x0, Y(*s.upWaterLevel_m)), QPointF(x0, Y(*up)));
        if (const auto& down = profile.nodes[i + 1].waterLevel_m)
            painter.drawLine(QPointF(x1, Y(*s.downWaterLevel_m)), QPointF(x1, Y(*down)));
    }
    for (const auto& n : profile.nodes) {
        if (!n.waterLevel_m) continue;
        painter.setBrush(gradeColour);
        painter.drawEllipse(QPointF(X(n.chainage_m), Y(*n.waterLevel_m)), 2.5, 2.5);
        painter.setBrush(Qt::NoBrush);
    }

    // Segment labels between their nodes: number, diameter, slope and length; the inverts.
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < profile.segments.size(); ++i) {
        const auto& s = profile.segments[i];
        const double x0 = X(profile.nodes[i].chainage_m), x1 = X(profile.nodes[i + 1].chainage_m);
        const QRectF box(x0, segmentBand, x1 - x0, line);
        painter.drawText(box, Qt::AlignHCenter, q(s.number) + QStringLiteral("  ") + q(s.diameterText));
        painter.drawText(box.translated(0, line), Qt::AlignHCenter,
                         QStringLiteral("i=%1‰  L=%2m").arg(fixed(1, s.slope_permille), fixed(2, s.length_m)));
        const QString inverts = s.upInvert_m && s.downInvert_m
                                    ? fixed(3, *s.upInvert_m) + QStringLiteral(" / ") + fixed(3, *s.downInvert_m)
                                    : QStringLiteral("管内底 —");
        painter.drawText(box.translated(0, 2 * line), Qt::AlignHCenter, inverts);
    }
    painter.setPen(QPen(QColor(160, 160, 160), 1));
    painter.drawLine(QPointF(plot.left(), segmentBand - 0.3 * line), QPointF(plot.right(), segmentBand - 0.3 * line));

    // Legend and the nodes without ground.
    painter.setPen(Qt::black);
    QString legend = QStringLiteral("地面线（棕）  管内底（蓝）  管内顶（蓝虚线）  跌水（红）");
    if (anyGrade) legend += QStringLiteral("  水力坡度线（绿）");
    legend += QStringLiteral("  标注：管段 管径 / 坡度 长度 / 起终点管内底标高");
    if (!missing.isEmpty()) legend += QStringLiteral("    无地面标高的节点：") + missing.join(QStringLiteral("、"));
    painter.drawText(QRectF(plot.left(), area.bottom() - 1.4 * line, plot.width(), line), Qt::AlignLeft, legend);
    painter.restore();
}

QImage renderProfile(const network::Profile& profile, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintProfile(painter, QRectF(QPointF(0, 0), QSizeF(size)), profile);
    painter.end();
    return image;
}

bool saveProfilePng(const network::Profile& profile, const QString& path, QSize size) {
    return renderProfile(profile, size).save(path, "PNG");
}

}  // namespace pluvora::render
