// Reading the shipped data tables (resources/data/*.tsv) in the generator: a header line
// naming the columns, TAB-separated cells, "#" comment lines, \t \n \\ escapes.
#pragma once

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace docgen {

struct TsvRow {
    QMap<QString, QString> cells;
    QString operator[](const QString& column) const { return cells.value(column); }
};

inline QString unescapeCell(const QString& cell) {
    if (cell == "\\N") return {};
    QString out;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i] == u'\\' && i + 1 < cell.size()) {
            const QChar c = cell[++i];
            out += c == u't' ? QChar(u'\t') : c == u'n' ? QChar(u'\n') : c;
        } else {
            out += cell[i];
        }
    }
    return out;
}

// The rows of one table file; the column names without their ":TYPE".
inline QVector<TsvRow> readTsv(const QString& path) {
    QVector<TsvRow> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return rows;
    QStringList header;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        QString line = QString::fromUtf8(raw);
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList cells = line.split(u'\t');
        if (header.isEmpty()) {
            for (const QString& c : cells) header << c.section(u':', 0, 0);
            continue;
        }
        TsvRow row;
        for (qsizetype i = 0; i < header.size(); ++i) row.cells[header[i]] = i < cells.size() ? unescapeCell(cells[i]) : QString();
        rows << row;
    }
    return rows;
}

}  // namespace docgen
