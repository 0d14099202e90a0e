// The corpus library listing: the `LibraryEntry` record that describes one row
// of a resource library and travels with the role and model signals, the
// listing of one source (`GetRoleEntries`: the catalogue, the "default" root or
// the "user" root) and the merged, sorted listing (`GetEntries`). Listing
// reads the catalogue and walks the roots afresh on every call, records
// each corpus's `indexed` flag (sync_indexed_flag_without_waiting) and notes a
// corpus known to be damaged, one that every open refuses (a named pipe
// beside it), and one that a running program is replacing or writing, which
// is listed without being read: the listing never waits for another program
// or connection. A media folder that a Delete left without its corpus (its
// mark says so, media_folder_removal.h) is listed as a row of that corpus. The library tree calls
// it on the interface thread; the library benchmark calls it too.
#pragma once

#include "base/result.h"
#include "manager/library_preferences.h"

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <optional>

namespace lexmera {

// One library row. A default-made record is the empty record (no corpus).
// Two entries are the same entry when every field is equal.
struct LibraryEntry
{
    std::optional<QString> remote_url; // no value: not catalogued (null)
    QString local_path;                // absolute, "/" separators
    QString local_tree_path;           // "default/..." or "user/..."
    bool in_cloud = false;
    bool in_local = false;
    bool in_user = false;
    std::optional<bool> indexed; // corpus entries only
    QVariantMap resource_params; // "size" and the catalogue's metadata
    // A media folder left without its corpus (corpus/create/media_folder_removal.h):
    // the folder's path, listed as a row of the corpus it belonged to
    // (local_path names that corpus file, which is gone); empty otherwise.
    QString leftover_media;
    // Corpus files on disk: the sentence that names the file as damaged by a
    // journal that was left beside it (corpus/store/corpus_damage.h); empty for a
    // file not known to be damaged.
    QString damage;
    // Corpus files on disk: the sentence with which every open of the file is
    // refused though the file itself may be sound, as a side file beside it
    // that is not a regular file (corpus/store/corpus_side_files.h); empty
    // otherwise.
    QString refusal;
    // Corpus files on disk: the sentence saying that the file was being
    // replaced (by this or another running program) or written (by another
    // connection) when it was listed, and was therefore not read (the
    // listing never waits): its `indexed` is false then; empty for a file
    // that was read.
    QString busy;

    bool isEmpty() const { return local_path.isEmpty() && local_tree_path.isEmpty(); }
    // The last part of local_path.
    QString fileName() const;

    bool operator==(const LibraryEntry &o) const
    {
        return remote_url == o.remote_url && local_path == o.local_path &&
               local_tree_path == o.local_tree_path && in_cloud == o.in_cloud &&
               in_local == o.in_local && in_user == o.in_user && indexed == o.indexed &&
               resource_params == o.resource_params && damage == o.damage && refusal == o.refusal &&
               busy == o.busy && leftover_media == o.leftover_media;
    }
    bool operator!=(const LibraryEntry &o) const { return !(*this == o); }
};

// Why a corpus that another connection was writing when it was listed was
// not read.
inline const QString kCorpusBeingWritten =
    QStringLiteral("The corpus database is busy. Another program, or a search or indexing run of "
                   "Lexmera, is writing to this corpus.");

// What the listing reads of one corpus file.
struct CorpusListingRead
{
    bool indexed = false; // sync_indexed_flag_without_waiting's answer
    QString busy;         // why it was not read; empty when it was
};

// Reads the corpus file at PATH for the listing without waiting for anyone:
// its `indexed` flag, synchronised (a write that another connection's lock
// keeps back is left for the next listing); or, while a replacement of the
// file runs (CorpusUseHold::tryTake) or another connection's lock keeps it
// from being read at once, the sentence saying that it is busy. Any thread;
// the listing and the library tree's look at its busy rows call it.
CorpusListingRead readCorpusForListing(const QString &path);

// Reads the corpus file of ENTRY (its local_path, on disk) as the listing
// does, without waiting: sets its refusal, indexed, busy and damage, and the
// file's size unless the entry is catalogued (which shows the catalogue's).
// The listing calls it for every corpus file; the library tree for a busy
// row that it looks at again.
void readListedCorpusFile(LibraryEntry &entry);

// True when PATH lies inside ROOT, lexically and once the part of it that
// exists is resolved (so a linked folder inside ROOT cannot lead out).
bool pathResolvesUnder(const QString &path, const QString &root);

// Listing of one source of the corpus library below LIBRARY_FOLDER (the
// per-user "corpora" folder). ROLE is "cloud", "default" or "user".
class GetRoleEntries
{
public:
    GetRoleEntries(QString role, const PreBuiltCorpusBuilderPreferences &prefs);

    // Library path -> entry. "cloud" fails when the catalogue exists but does
    // not load; the roots never fail (an absent or unreadable root, or a file
    // that vanishes while listed, lists nothing for it).
    Result<QMap<QString, LibraryEntry>> generate_entries() const;

private:
    QString m_role;
    const PreBuiltCorpusBuilderPreferences &m_prefs;
};

// The merged listing of the corpus library.
class GetEntries
{
public:
    explicit GetEntries(const PreBuiltCorpusBuilderPreferences &prefs) : m_prefs(prefs) {}

    // Catalogue merged with the "default" root, then the "user" root, sorted
    // by local_tree_path in code-point order. Fails with the catalogue
    // reader's error when the catalogue exists but does not load.
    Result<QVector<LibraryEntry>> get_entries() const;

    // The same listing for the tree: a catalogue that does not load is left
    // out and its error returned in WARNING; the corpora on disk still list.
    QVector<LibraryEntry> get_entries_or_disk(QString *warning) const;

private:
    QVector<LibraryEntry> merge(const QMap<QString, LibraryEntry> &cloud) const;

    const PreBuiltCorpusBuilderPreferences &m_prefs;
};

} // namespace lexmera

Q_DECLARE_METATYPE(lexmera::LibraryEntry)
