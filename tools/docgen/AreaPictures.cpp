// The area illustrations: for every group of cities whose formulas are published per zone,
// basin or district (the cities of one publication whose `area` column names where each
// formula applies, and the entries of one city split into parts), a table that says which
// area each entry of the city list covers and which formulas it has, with the sources.
// Everything in the table is read from the formula data; nothing is drawn that the data
// does not say. One picture per city entry, named "<province>-<city>.png", with the
// entry's own row marked.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <algorithm>

#include "Tsv.h"
#include "Typeset.h"

namespace docgen {

namespace {

QString baseName(const QString& city) { return city.section(u'(', 0, 0); }

// An area text that only repeats the city's name says nothing about a zone.
bool namesAZone(const QString& city, const QString& area) {
    const QString base = baseName(city);
    return !(area.isEmpty() || area == city || area == base || area == base + u'市' || area == city + u'市');
}

struct Formula {
    QString city, area, source, title;
};

struct Group {
    QString province;
    QStringList cities;  // in the data's order
    QVector<Formula> formulas;
};

const QSet<QString>& municipalities() {
    static const QSet<QString> names{QString::fromUtf8("北京"), QString::fromUtf8("天津"), QString::fromUtf8("上海"),
                                     QString::fromUtf8("重庆")};
    return names;
}

// The groups of one province's visible rows: cities joined by a shared publication whose
// rows name zones, and by a shared city name before "(".
QVector<Group> groupsOf(const QVector<TsvRow>& rows) {
    QVector<Formula> visible;
    for (const TsvRow& r : rows)
        if (r["hide"].trimmed().isEmpty()) visible.push_back({r["city"], r["area"], r["source"], r["title"]});
    if (visible.isEmpty()) return {};
    QMap<QString, QString> parent;
    std::function<QString(const QString&)> find = [&](const QString& c) {
        QString x = c;
        while (parent.value(x, x) != x) x = parent.value(x);
        return x;
    };
    auto join = [&](const QString& a, const QString& b) {
        const QString ra = find(a), rb = find(b);
        if (ra != rb) parent[ra] = rb;
    };
    QMap<QString, QString> firstBySource, firstByBase;
    QStringList order;
    for (const Formula& f : visible) {
        if (!order.contains(f.city)) order << f.city;
        if (namesAZone(f.city, f.area)) {
            if (firstBySource.contains(f.source)) join(f.city, firstBySource[f.source]);
            else firstBySource[f.source] = f.city;
        }
        const QString base = baseName(f.city);
        if (firstByBase.contains(base)) join(f.city, firstByBase[base]);
        else firstByBase[base] = f.city;
    }
    QMap<QString, Group> byRoot;
    QStringList roots;
    for (const QString& city : order) {
        const QString root = find(city);
        if (!byRoot.contains(root)) roots << root;
        byRoot[root].cities << city;
    }
    QVector<Group> groups;
    for (const QString& root : roots) {
        Group g = byRoot[root];
        if (g.cities.size() < 2) continue;
        for (const Formula& f : visible)
            if (g.cities.contains(f.city)) g.formulas.push_back(f);
        g.province = rows.front()["province"];
        groups.push_back(g);
    }
    return groups;
}

QString groupTitle(const Group& g) {
    return municipalities().contains(g.province) ? g.province : baseName(g.cities.front());
}

// One zone of the table: an area text with the entries that carry it and their formulas.
struct Zone {
    QString area;
    QStringList cities;
    QStringList titles;
    QList<int> sources;  // numbers into the group's source list
};

QString formulasCell(const Zone& z) {
    if (z.titles.size() <= 4) return htmlEscape(z.titles.join(QString::fromUtf8("；")));
    return QString::fromUtf8("共 %1 条：").arg(z.titles.size()) + htmlEscape(z.titles.front()) + QString::fromUtf8(" … ") +
           htmlEscape(z.titles.back());
}

QString tableHtml(const Group& g, const QString& marked) {
    QStringList sources;
    QVector<Zone> zones;
    for (const Formula& f : g.formulas) {
        if (!sources.contains(f.source)) sources << f.source;
        const int number = static_cast<int>(sources.indexOf(f.source)) + 1;
        auto it = std::find_if(zones.begin(), zones.end(), [&](const Zone& z) { return z.area == f.area; });
        if (it == zones.end()) {
            zones.push_back({f.area, {}, {}, {}});
            it = zones.end() - 1;
        }
        if (!it->cities.contains(f.city)) it->cities << f.city;
        if (!it->titles.contains(f.title)) it->titles << f.title;
        if (!it->sources.contains(number)) it->sources << number;
    }
    QString html = "<h1>" + htmlEscape(groupTitle(g)) + QString::fromUtf8(" 暴雨强度公式适用范围</h1>");
    html += "<p>" + QString::fromUtf8("本市按分区（流域）发布公式：在“市/地”中选择所在分区的条目。当前条目：<b>") +
            htmlEscape(marked) + "</b></p>";
    html += "<table border=\"1\" cellspacing=\"0\" width=\"100%\"><tr><th width=\"20%\">" +
            QString::fromUtf8("“市/地”中的条目") + "</th><th width=\"45%\">" + QString::fromUtf8("适用范围") +
            "</th><th>" + QString::fromUtf8("公式") + "</th></tr>";
    for (const Zone& z : zones) {
        const bool mine = z.cities.contains(marked);
        QStringList refs;
        for (int n : z.sources) refs << QString("[%1]").arg(n);
        html += QString("<tr%1><td>").arg(mine ? " bgcolor=\"#fff2b3\"" : "") + htmlEscape(z.cities.join(QString::fromUtf8("、"))) +
                "</td><td>" + htmlEscape(z.area.isEmpty() ? QString::fromUtf8("（资料未注明）") : z.area) + "</td><td>" +
                formulasCell(z) + " " + refs.join("") + "</td></tr>";
    }
    html += "</table><p class=\"src\">" + QString::fromUtf8("出处：") + "</p>";
    for (int i = 0; i < sources.size(); ++i)
        html += QString("<p class=\"src\">[%1] ").arg(i + 1) + htmlEscape(sources[i]) + "</p>";
    html += "<p class=\"src\">" +
            QString::fromUtf8("范围文字照录公式出处；分区界线以发布单位的原文和图件为准。") + "</p>";
    return html;
}

constexpr int kWidth = 600;

}  // namespace

// Writes the area pictures of every storm table under dataFolder into outFolder, lists
// them in stampFile, and removes the pictures an earlier run listed that are no longer made.
bool writeAreaPictures(const QString& dataFolder, const QString& outFolder, const QString& stampFile) {
    QDir().mkpath(outFolder);
    QStringList written;
    const QDir storm(dataFolder + "/storm");
    for (const QString& name : storm.entryList({"*.tsv"}, QDir::Files, QDir::Name)) {
        for (const Group& g : groupsOf(readTsv(storm.filePath(name)))) {
            for (const QString& city : g.cities) {
                QTextDocument doc;
                layOut(doc, tableHtml(g, city), kWidth, 9);
                const int height = static_cast<int>(std::ceil(doc.size().height()));
                QImage image = whitePicture(kWidth, height);
                QPainter painter(&image);
                doc.drawContents(&painter);
                painter.end();
                const QString file = g.province + "-" + city + ".png";
                if (!image.save(outFolder + "/" + file, "PNG")) return false;
                written << file;
            }
        }
    }
    QFile stamp(stampFile);
    if (stamp.open(QIODevice::ReadOnly)) {
        for (const QString& old : QString::fromUtf8(stamp.readAll()).split(u'\n', Qt::SkipEmptyParts))
            if (!written.contains(old)) QFile::remove(outFolder + "/" + old);
        stamp.close();
    }
    if (!stamp.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    stamp.write(written.join(u'\n').toUtf8() + "\n");
    return !written.isEmpty();
}

}  // namespace docgen
