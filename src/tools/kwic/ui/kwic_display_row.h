// The display row: one concordance line as the KWIC tab hands it to its
// viewer, and the frequency-score groups of the lines of one page.
//
// Groups (computed over the lines of the shown page only):
//  1. Tie runs are maximal runs of consecutive lines with equal KPF text.
//  2. In a tie run, a line whose sort-key triple occurs k > 1 times starts a
//     group of itself and the k - 1 lines after it (display and group size
//     k); the walk goes on after the group.
//  3. Lines whose triple occurs once form runs of singletons, cut by groups;
//     with singleton grouping on, a run of more than one line is one group
//     (display size 1, group size the run's length); otherwise every line
//     stands alone (1 and 1).
#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

namespace lexmera {
namespace kwic {

struct DisplayRow
{
    qint64 doc_id = 0;
    qint64 doc_token_id = 0;
    QString doc_file_name;
    bool has_kpf = false;     // frequency-ordered result
    QString kpf;              // the KPF value as text
    QStringList sort_keys;    // the three keys as texts ("" for none)
    QString left, hit, right; // HTML fragments
    int hit_size = 1;

    // The hit's positions: doc_token_id up to doc_token_id + hit_size - 1.
    QVector<qint64> hitPositions() const;
    // (doc_id, doc_token_id, KPF, triple) as one text.
    QString groupKey() const;
};

struct KpfLineGroup
{
    int displaySize = 1;
    int groupSize = 1;
    bool isStart = false;
    bool isMember = false; // in a group of more than one line
    int groupEnd = -1;     // last line of the group, on its start only
};

QVector<KpfLineGroup> computeKpfGroups(const QVector<DisplayRow> &lines, bool groupSingletons);

} // namespace kwic
} // namespace lexmera

Q_DECLARE_METATYPE(QVector<lexmera::kwic::DisplayRow>)

namespace lexmera {

struct KwicRows;

namespace kwic {

// How the tab renders a result's rows.
struct RenderOptions
{
    // Slot name (L5..L1, R0..R5) -> colour of the deepest sort level naming it.
    QMap<QString, QString> sortColors;
    QString mainColor;    // hit words that are no sort position
    bool hideHit = false; // "Hide search term in display"
};

// Display rows of the worker's rows: slot texts HTML-escaped, sort slots and
// hit slots wrapped in colour spans, joined into left context, hit and right
// context.
QVector<DisplayRow> renderDisplayRows(const KwicRows &rows, const RenderOptions &options);

} // namespace kwic
} // namespace lexmera
