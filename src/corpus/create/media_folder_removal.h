// Removing a corpus's media folder ("x_iav" beside "x.db"), and knowing when a
// folder of that name is this program's to remove. A Delete of a corpus marks
// its media folder (a small file of a name and content that only this module
// writes) before the corpus file goes, and takes the mark out last, so a
// Delete that stops midway (a part resists, the program is killed) leaves a
// marked folder without its corpus: a leftover, which the library lists and
// removes, and a build or import of that name removes first. A folder without
// the mark (a user's own, the media that a failed build leaves, another
// program's import in progress) is never a leftover. No folder is removed
// while it holds a corpus file, a file that a running program holds, or a
// file that the caller reads. Names, file status, file locks and removal
// only; any thread. Used by the corpus creators, the library's imports and
// its Delete.
#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

namespace lexmera {

// What a folder holds, walked without following links.
struct MediaFolderContents
{
    qint64 files = 0; // every entry that is no folder, the mark aside
    qint64 bytes = 0; // the sizes of the regular files among them
    // Paths relative to the folder, sorted:
    QStringList corpora; // corpus files (".db"), their side files, corpora being written
    QStringList held;    // files that a running program holds (a file lock of any program)
    QStringList inputs;  // files among the caller's KEEP paths
};

// Whether a walk of a media folder adds up the sizes of its files, which takes
// a look at each file; a check of what keeps the folder from its removal
// needs none.
enum class MediaSizes { Read, Skip };

// Walks FOLDER (nothing when it is no folder). A regular file counts as held
// while any program, this one included, holds a lock on it: a record lock
// (fcntl, as SQLite and the corpus holds take them) or a whole-file lock
// (flock, as the program's temporary files and downloads take them), shared
// or exclusive. A file that is merely open in another program cannot be
// told, and is not held.
// Corpus files are never opened. KEEP lists paths (as the caller names them;
// links are resolved) that must not go.
// BYTES stays 0 with MediaSizes::Skip.
MediaFolderContents inspectMediaFolder(const QString &folder, const QStringList &keep = {},
                                       MediaSizes sizes = MediaSizes::Read);

// The refusal to remove FOLDER because of what CONTENTS found in it that
// must stay (corpus files first, then held files, then the caller's own
// files), naming the folder, the first few of those files and what to do;
// success when nothing must stay.
Status mediaFolderRemovable(const QString &folder, const MediaFolderContents &contents);

// Marks the media folder of CORPUS_PATH as one that this program is deleting
// with its corpus, durably (the mark and the folder's entry of it are synced
// to the disk) before the caller removes the corpus file. Nothing to mark,
// and success, when there is no such folder (a link is no folder). Fails
// with the system's reason and the mark's path as detail.
Status markMediaFolderForRemoval(const QString &corpusPath);

// Takes the mark out again (the corpus file could not be removed).
void unmarkMediaFolder(const QString &corpusPath);

// True when FOLDER carries this program's mark for the corpus of its name.
bool hasRemovalMark(const QString &folder);

// True when the file name (or path) NAME is the mark's: a library archive
// neither carries nor brings one, so that no folder is a leftover but by a
// Delete of this library.
bool isRemovalMarkName(const QString &name);

// True when FOLDER is a media folder left without its corpus: a marked
// folder (not a link) named "{stem}_iav" beside which stands no "{stem}.db"
// (".db" in any letter case) and lies no temporary file of such a corpus
// (held_temporary_file.h: one that a running build, import or Save may be
// writing; the caller's own, OWN_TEMPORARY, aside). Reads names, file status
// and the mark only.
bool isLeftoverMediaFolder(const QString &folder, const QString &ownTemporary = QString());

// What removing a media folder did.
struct MediaRemoval
{
    qint64 filesRemoved = 0;
    // Empty when the folder is gone; else the system's reason and the
    // folders that refused ("Permission denied: /lib/x_iav/locked").
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Removes FOLDER with everything in it, the mark last: whatever is left
// after a failure or a kill midway stays marked. Goes on past what resists,
// so that all that can go is gone. A link is removed as a link.
MediaRemoval removeMediaFolder(const QString &folder);

// Removes the media folder of CORPUS_PATH when it is left without its corpus
// (isLeftoverMediaFolder), so that a new corpus of that name never sits
// beside media it does not know: true when it was removed, false when there
// was none to remove. Refuses (mediaFolderRemovable), removing nothing, when
// it holds a corpus file, a held file, or one of KEEP (the caller's own
// inputs). Fails with a sentence naming the folder and, as detail, the
// reasons and the folders that resisted; what could be removed is gone then.
Result<bool> removeLeftoverMediaFolder(const QString &corpusPath,
                                       const QString &ownTemporary = QString(),
                                       const QStringList &keep = {});

} // namespace lexmera
