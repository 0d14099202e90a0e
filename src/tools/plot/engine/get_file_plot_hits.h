// GetFilePlotHits: the jump reader of the Plot tab. For a click on a hit line
// it reads that document's stored ranges back from `plots` (every range of
// every entry, entry after entry) and finds the clicked one, for File View.
// Made, used and closed on the interface thread for each click.
#pragma once

#include "corpus/store/sqlite_db.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>

namespace lexmera {

struct FilePlotHitsRecord
{
    QString corpus_path;
    int64_t doc_id = 0;
    QVector<int64_t> hit_id_range; // the clicked hit's positions, start to end - 1
};

struct FilePlotHits
{
    QVector<QVector<int64_t>> hits; // per range, its positions
    int position = -1;              // index of the last range equal to the click; -1 none
};

class GetFilePlotHits : public QObject
{
    Q_OBJECT
public:
    // Opens its connection (5-second busy timeout); a failure shows in get_hits.
    explicit GetFilePlotHits(FilePlotHitsRecord record, QObject *parent = nullptr);
    ~GetFilePlotHits() override;

    // The hits and the clicked one's index. A database error gives the warning
    // and no hits; stored pieces that do not read back (plot_values.h, bounded
    // by the document's rows) are skipped with one warning.
    FilePlotHits get_hits();
    // Closes the connection, ignoring errors; may be called more than once.
    void close();

signals:
    void signalWarning(const QString &message);

private:
    FilePlotHitsRecord m_record;
    SqliteDb m_db;
    QString m_openError;
};

} // namespace lexmera
