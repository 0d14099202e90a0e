// The refusing file system; see regular_file_vfs.h. It is a copy of the
// default file system's record with another name and another xOpen, which
// tests the path and hands every other open to the default one unchanged
// (the file record it fills is the default one's, so szOsFile stays). The
// default file system's methods read their own pAppData, which the copy keeps;
// the default record itself is passed to its xOpen.
#include "corpus/store/regular_file_vfs.h"

#include <sqlite3.h>

#include <QtGlobal>

#include <mutex>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace lexmera {

namespace {

sqlite3_vfs *g_base = nullptr;
sqlite3_vfs g_refusing;

// True when NAME exists and is neither a regular file nor a folder. A link
// is followed, as the open would follow it. A folder is left to SQLite,
// which fails on it by itself.
bool isSpecialFile(const char *name)
{
#ifndef Q_OS_WIN
    struct stat st;
    return name && ::stat(name, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
#else
    Q_UNUSED(name);
    return false;
#endif
}

int refusingOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    if (isSpecialFile(name)) {
        file->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    return g_base->xOpen(g_base, name, file, flags, outFlags);
}

} // namespace

void installRegularFileVfs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_base = sqlite3_vfs_find(nullptr);
        if (!g_base)
            return;
        g_refusing = *g_base;
        g_refusing.pNext = nullptr;
        g_refusing.zName = "lexmera-regular-files";
        g_refusing.xOpen = refusingOpen;
        sqlite3_vfs_register(&g_refusing, 1);
    });
}

} // namespace lexmera
