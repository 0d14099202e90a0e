// GetFileKWICHits: the stored KWIC hits of one document for File View. The
// KWIC tab makes one per double-click on the interface thread, reads the
// hits (every stored hit of the document, not only the page shown) and the
// index of the clicked one, and closes it.
#pragma once

#include "corpus/store/sqlite_db.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>

namespace lexmera {

struct FileKwicHitsRecord
{
    QString corpus_path;
    int64_t doc_id = 0;
    QVector<int64_t> hit_id_range; // the clicked hit's positions
};

struct FileKwicHits
{
    QVector<QVector<int64_t>> hits; // per stored hit, in kwic_id order
    int clicked_index = -1;         // of the hit equal to hit_id_range; -1 when none
};

class GetFileKWICHits : public QObject
{
    Q_OBJECT
public:
    // Opens its connection; a corpus that cannot be opened is reported by
    // get_hits as a failed read.
    explicit GetFileKWICHits(FileKwicHitsRecord record, QObject *parent = nullptr);
    ~GetFileKWICHits() override;

    // The hit list; on a database error signalWarning and no hits.
    FileKwicHits get_hits();
    // Closes the connection; may be called more than once.
    void close();

signals:
    void signalWarning(const QString &message);

private:
    FileKwicHitsRecord m_record;
    SqliteDb m_db;
    QString m_openError;
};

} // namespace lexmera
