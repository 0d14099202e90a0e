// Corpus library listing; see library_entry.h.
#include "manager/library_entry.h"

#include "corpus/create/media_attach.h"
#include "corpus/create/media_folder_removal.h"
#include "corpus/store/corpus_damage.h"
#include "corpus/store/corpus_side_files.h"
#include "corpus/store/corpus_use_lock.h"
#include "corpus/tables/corpus_index_state.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace lexmera {

namespace {

const int kLibraryEntryMetaType = qRegisterMetaType<LibraryEntry>("LibraryEntry");

// A corpus file of the library: "*.db" in any letter case, never a hidden
// file (the temporary file of a running build starts with ".").
bool isListedCorpusFile(const QString &fileName)
{
    return !fileName.startsWith('.') &&
           fileName.endsWith(QLatin1String(".db"), Qt::CaseInsensitive) &&
           !fileName.contains(QLatin1String(".building-"));
}

} // namespace

CorpusListingRead readCorpusForListing(const QString &path)
{
    // The hold that does not wait for a replacement is kept while the flag is
    // read, so that the flag's connection does not wait for one either.
    const Result<CorpusUseHold> held = CorpusUseHold::tryTake(path, CorpusUseKind::Work);
    if (!held)
        return {false, held.error().message};
    const Result<bool> indexed = sync_indexed_flag_without_waiting(path);
    if (!indexed)
        return {false, kCorpusBeingWritten};
    return {*indexed, QString()};
}

void readListedCorpusFile(LibraryEntry &entry)
{
    // The flag's open is the first of the file: it finds a journal left
    // beside it, and the damage that journal did, if any. Playing a journal
    // back changes the file's size, so the size is read after. A corpus
    // whose side file is a pipe is not opened at all.
    entry.refusal = irregularSideFileRefusal(entry.local_path);
    entry.indexed = false;
    entry.busy.clear();
    if (entry.refusal.isEmpty()) {
        const CorpusListingRead read = readCorpusForListing(entry.local_path);
        entry.indexed = read.indexed;
        entry.busy = read.busy;
    }
    entry.damage = recordedCorpusDamage(entry.local_path);
    // A catalogued corpus shows the catalogue's size.
    if (!entry.in_cloud)
        entry.resource_params.insert(QStringLiteral("size"),
                                     format_size(double(QFileInfo(entry.local_path).size())));
}

bool pathResolvesUnder(const QString &path, const QString &root)
{
    const QString cleanRoot = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    const QString cleanPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!cleanPath.startsWith(cleanRoot + '/'))
        return false;
    // Follow links of the part that exists: a linked folder inside the root
    // must not lead out of it.
    QString existing = cleanPath;
    while (!QFileInfo::exists(existing) && existing.size() > cleanRoot.size())
        existing = QFileInfo(existing).path();
    const QString canonicalRoot = QFileInfo(cleanRoot).canonicalFilePath();
    const QString canonicalExisting = QFileInfo(existing).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonicalExisting.isEmpty())
        return true; // nothing on disk yet: the lexical test decides
    return canonicalExisting == canonicalRoot || canonicalExisting.startsWith(canonicalRoot + '/');
}

namespace {

bool codePointLess(const QString &a, const QString &b)
{
    const QVector<uint> ua = a.toUcs4();
    const QVector<uint> ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

// Adds, for each media folder below FOLDER (at any depth, hidden folders and
// links aside) that a Delete left without its corpus (marked as a leftover:
// isLeftoverMediaFolder), a row of that corpus: in the library, so that what
// a Delete could not finish stays in the user's reach. A folder of such a
// name without the mark is no leftover (a user's own, another program's
// import in progress) and has no row. The media folders themselves are not
// walked into.
void addLeftoverMediaFolders(const QString &root, const QString &prefix, bool user,
                             QMap<QString, LibraryEntry> *entries, const QString &folder = {})
{
    const QDir dir(folder.isEmpty() ? root : folder);
    for (const QFileInfo &sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (sub.isSymLink())
            continue;
        const QString corpus = corpusPathForMediaFolder(sub.filePath());
        if (corpus.isEmpty()) {
            addLeftoverMediaFolders(root, prefix, user, entries, sub.filePath());
            continue;
        }
        if (!isLeftoverMediaFolder(sub.filePath()))
            continue;
        LibraryEntry entry;
        entry.local_tree_path = prefix + QDir(root).relativeFilePath(corpus);
        entry.local_path = QDir::cleanPath(corpus);
        entry.in_local = true;
        entry.in_user = user;
        entry.indexed = false;
        entry.leftover_media = QDir::cleanPath(sub.filePath());
        entries->insert(entry.local_tree_path, entry);
    }
}

} // namespace

QString LibraryEntry::fileName() const
{
    return local_path.mid(local_path.lastIndexOf('/') + 1);
}

GetRoleEntries::GetRoleEntries(QString role, const PreBuiltCorpusBuilderPreferences &prefs)
    : m_role(std::move(role)), m_prefs(prefs)
{
}

Result<QMap<QString, LibraryEntry>> GetRoleEntries::generate_entries() const
{
    QMap<QString, LibraryEntry> entries;
    if (m_role == QLatin1String("cloud")) {
        if (!QFileInfo(m_prefs.manifestPath()).isFile())
            return entries;
        const auto rows = listCatalogueRows(m_prefs);
        if (!rows)
            return rows.error();
        for (const CatalogueRow &row : *rows) {
            if (!pathResolvesUnder(row.localPath, m_prefs.defaultFolder()))
                continue;
            const QString relative = row.localPath.mid(m_prefs.defaultFolder().size() + 1);
            LibraryEntry entry;
            entry.local_tree_path = QStringLiteral("default/") + relative;
            entry.local_path = row.localPath;
            entry.remote_url = m_prefs.build_remote_url(relative);
            entry.in_cloud = true;
            entry.indexed = false;
            entry.resource_params.insert(QStringLiteral("size"), row.sizeText);
            for (auto it = row.entry.metadata.begin(); it != row.entry.metadata.end(); ++it)
                entry.resource_params.insert(it.key(), it.value());
            entries.insert(entry.local_tree_path, entry);
        }
        return entries;
    }

    const bool user = m_role == QLatin1String("user");
    const QString root = user ? m_prefs.userFolder() : m_prefs.defaultFolder();
    const QString prefix = user ? QStringLiteral("user/") : QStringLiteral("default/");
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir rootDir(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // A link to a named pipe or a device is listed among the files; it
        // is no corpus, and opening it would wait for good.
        if (!isListedCorpusFile(info.fileName()) || !info.isFile())
            continue;
        const QString relative = rootDir.relativeFilePath(path);
        LibraryEntry entry;
        entry.local_tree_path = prefix + relative;
        entry.local_path = QDir::cleanPath(root + '/' + relative);
        entry.in_local = true;
        entry.in_user = user;
        readListedCorpusFile(entry);
        entries.insert(entry.local_tree_path, entry);
    }
    addLeftoverMediaFolders(root, prefix, user, &entries);
    return entries;
}

Result<QVector<LibraryEntry>> GetEntries::get_entries() const
{
    auto cloud = GetRoleEntries(QStringLiteral("cloud"), m_prefs).generate_entries();
    if (!cloud)
        return cloud.error();
    return merge(*cloud);
}

QVector<LibraryEntry> GetEntries::get_entries_or_disk(QString *warning) const
{
    auto cloud = GetRoleEntries(QStringLiteral("cloud"), m_prefs).generate_entries();
    if (!cloud) {
        if (warning)
            *warning = cloud.error().text();
        return merge({});
    }
    return merge(*cloud);
}

QVector<LibraryEntry> GetEntries::merge(const QMap<QString, LibraryEntry> &cloud) const
{
    QMap<QString, LibraryEntry> local =
        *GetRoleEntries(QStringLiteral("default"), m_prefs).generate_entries();
    const QMap<QString, LibraryEntry> user =
        *GetRoleEntries(QStringLiteral("user"), m_prefs).generate_entries();

    QVector<LibraryEntry> result;
    for (const LibraryEntry &catalogued : cloud) {
        auto found = local.find(catalogued.local_tree_path);
        if (found == local.end()) {
            result.push_back(catalogued);
            continue;
        }
        found->in_cloud = true;
        found->remote_url = catalogued.remote_url;
        found->resource_params = catalogued.resource_params;
    }
    for (const LibraryEntry &entry : local)
        result.push_back(entry);
    for (const LibraryEntry &entry : user)
        result.push_back(entry);
    std::stable_sort(result.begin(), result.end(),
                     [](const LibraryEntry &a, const LibraryEntry &b) {
                         return codePointLess(a.local_tree_path, b.local_tree_path);
                     });
    return result;
}

} // namespace lexmera
