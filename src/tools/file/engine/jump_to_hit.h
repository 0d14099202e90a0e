// JumpToHit: renders the shown document again for a new current hit, from
// the rows a search kept (or, without them, read from the corpus). The File
// View tab makes one per rendering on the interface thread, asks it once and
// closes it.
#pragma once

#include "corpus/store/sqlite_db.h"
#include "tools/file/engine/file_params.h"

#include <QObject>
#include <QStringList>

#include <optional>

namespace lexmera {

class JumpToHit : public QObject
{
    Q_OBJECT
public:
    // Opens a connection to the corpus only when PARAMS carries no rows.
    explicit JumpToHit(JumpParams params, QObject *parent = nullptr);
    ~JumpToHit() override;

    // One rendered string per row; on a failed read signalWarning and an
    // empty list.
    QStringList get_output_text_tokens();
    // Closes the connection, ignoring errors; may be called more than once.
    void close();

signals:
    void signalWarning(const QString &message);

private:
    JumpParams m_params;
    std::optional<SqliteDb> m_db;
    std::optional<Error> m_openError;
};

} // namespace lexmera
