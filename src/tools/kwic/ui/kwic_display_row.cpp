// Display rows and frequency-score groups.
#include "tools/kwic/ui/kwic_display_row.h"

#include "tools/kwic/engine/kwic_params.h"

#include <QHash>
#include <QRegularExpression>

namespace lexmera {
namespace kwic {

QVector<qint64> DisplayRow::hitPositions() const
{
    QVector<qint64> positions;
    // A hit_size below 1 is treated as 1, so there is always at least one position; doc_token_id
    // 100 with hit_size 3 gives 100, 101, 102.
    positions.reserve(std::max(hit_size, 1));
    for (int i = 0; i < std::max(hit_size, 1); ++i)
        positions << doc_token_id + i;
    return positions;
}

QString DisplayRow::groupKey() const
{
    // Unit separators cannot occur in ids and keep the parts apart.
    const QChar sep(0x1f);
    return QString::number(doc_id) + sep + QString::number(doc_token_id) + sep + kpf + sep +
           sort_keys.join(sep);
}

namespace {

// Expects count >= 1 and first + count <= out.size(). Only the group's first line gets isStart and
// groupEnd; a one-line group has isMember false.
void markGroup(QVector<KpfLineGroup> &out, int first, int count, int displaySize)
{
    for (int i = first; i < first + count; ++i) {
        out[i].displaySize = displaySize;
        out[i].groupSize = count;
        out[i].isMember = count > 1;
    }
    out[first].isStart = true;
    out[first].groupEnd = first + count - 1;
}

} // namespace

QVector<KpfLineGroup> computeKpfGroups(const QVector<DisplayRow> &lines, bool groupSingletons)
{
    QVector<KpfLineGroup> out(lines.size());
    const QChar sep(0x1f);
    int runStart = 0;
    while (runStart < lines.size()) {
        int runEnd = runStart;
        while (runEnd < lines.size() && lines[runEnd].kpf == lines[runStart].kpf)
            ++runEnd;
        QHash<QString, int> counts;
        for (int i = runStart; i < runEnd; ++i)
            ++counts[lines[i].sort_keys.join(sep)];

        int singletonsStart = -1;
        // A single pending singleton, or any with grouping off, is left ungrouped.
        auto closeSingletons = [&](int end) {
            if (singletonsStart >= 0 && groupSingletons && end - singletonsStart > 1)
                markGroup(out, singletonsStart, end - singletonsStart, 1);
            singletonsStart = -1;
        };
        int i = runStart;
        while (i < runEnd) {
            const int k = counts.value(lines[i].sort_keys.join(sep));
            if (k > 1) {
                closeSingletons(i);
                // The group takes the next k lines whatever their keys, clamped to the end of the
                // tie run.
                const int size = std::min(k, runEnd - i);
                markGroup(out, i, size, size);
                i += size;
            } else {
                if (singletonsStart < 0)
                    singletonsStart = i;
                ++i;
            }
        }
        closeSingletons(runEnd);
        runStart = runEnd;
    }
    return out;
}

namespace {

QString keyText(const QVariant &v)
{
    // Invalid and null values both read as an empty text, so a missing key compares equal to an
    // empty one.
    if (!v.isValid() || v.isNull())
        return QString();
    // Byte arrays are decoded as UTF-8 explicitly.
    if (v.userType() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// Escapes the five HTML special characters, so slot text shows literally once the row is laid out
// as rich text.
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#x27;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString colored(const QString &text, const QString &color)
{
    return QStringLiteral("<span style=\"color:") + color + QStringLiteral("\">") + text +
           QStringLiteral("</span>");
}

} // namespace

QVector<DisplayRow> renderDisplayRows(const KwicRows &rows, const RenderOptions &options)
{
    // Only "L" or "R" followed by digits alone counts as a slot column; the patterns are compiled
    // once.
    static const QRegularExpression leftSlot(QStringLiteral("^L([0-9]+)$"));
    static const QRegularExpression rightSlot(QStringLiteral("^R([0-9]+)$"));
    struct Slot
    {
        int column;
        QString name;
        bool left;
        int index;
    };
    // Slot columns keep their table order, which is the order their texts are appended in.
    QVector<Slot> slotColumns;
    for (int c = 0; c < rows.columns.size(); ++c) {
        const QString &name = rows.columns[c];
        QRegularExpressionMatch m = leftSlot.match(name);
        if (m.hasMatch()) {
            slotColumns.push_back({c, name, true, m.captured(1).toInt()});
            continue;
        }
        m = rightSlot.match(name);
        if (m.hasMatch())
            slotColumns.push_back({c, name, false, m.captured(1).toInt()});
    }
    // r.value() on an index outside the row yields an empty QVariant, so an absent column reads as
    // 0 or an empty text.
    const int cDoc = rows.columnIndex(QStringLiteral("doc_id"));
    const int cToken = rows.columnIndex(QStringLiteral("doc_token_id"));
    const int cFile = rows.columnIndex(QStringLiteral("doc_file_name"));
    const int cSize = rows.columnIndex(QStringLiteral("hit_size"));
    const int cKpf = rows.columnIndex(QStringLiteral("KPF"));
    const int cKeys[3] = {rows.columnIndex(QStringLiteral("sort_key_1")),
                          rows.columnIndex(QStringLiteral("sort_key_2")),
                          rows.columnIndex(QStringLiteral("sort_key_3"))};

    QVector<DisplayRow> out;
    out.reserve(rows.rows.size());
    for (const QVariantList &r : rows.rows) {
        DisplayRow d;
        d.doc_id = r.value(cDoc).toLongLong();
        d.doc_token_id = r.value(cToken).toLongLong();
        d.doc_file_name = r.value(cFile).toString();
        d.hit_size = std::max(1, r.value(cSize).toInt());
        // The sort keys are read only when the KPF column exists; otherwise sort_keys stays empty.
        d.has_kpf = cKpf >= 0;
        if (d.has_kpf) {
            d.kpf = r.value(cKpf).toString();
            for (int k : cKeys)
                d.sort_keys << keyText(r.value(k));
        }
        for (const Slot &slot : slotColumns) {
            const QString text = escaped(r.value(slot.column).toString());
            const QString sortColor = options.sortColors.value(slot.name);
            if (slot.left) {
                // Left-context words stay uncoloured unless a sort level names their slot.
                d.left += sortColor.isEmpty() ? text : colored(text, sortColor);
            } else if (slot.index < d.hit_size) {
                if (!options.hideHit)
                    d.hit += colored(text, sortColor.isEmpty() ? options.mainColor : sortColor);
            } else {
                d.right += sortColor.isEmpty() ? text : colored(text, sortColor);
            }
        }
        out << d;
    }
    return out;
}

} // namespace kwic
} // namespace lexmera
