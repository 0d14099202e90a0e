// The data-table export: CSV in the Excel dialect inside a stored ZIP,
// missing tables left out, the archive renamed into place only when whole.
#include "corpus/data_table_export.h"
#include "corpus/sqlite_db.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

namespace lexmera {
namespace {

// Opens the ZIP read-only and gives the bytes of member NAME, first checking that it is stored
// uncompressed; a missing archive or member comes back as a marker text, so a failed comparison
// shows which of the two was wrong.
QByteArray member(const QString &zipPath, const char *name)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return "<no archive>";
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(archive, name, 0, &st) == 0) {
        EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
        zip_file_t *file = zip_fopen(archive, name, 0);
        out.resize(int(st.size));
        zip_fread(file, out.data(), st.size);
        zip_fclose(file);
    } else {
        out = "<missing>";
    }
    // The archive was only read, so it is closed without writing anything back.
    zip_discard(archive);
    return out;
}

TEST(DataTableExport, CsvTablesInOneStoredZip)
{
    QTemporaryDir dir;
    const QString db = dir.filePath("c.db");
    {
        auto d = SqliteDb::open(db, SqliteDb::Mode::ReadWriteCreate);
        ASSERT_TRUE(d.ok());
        ASSERT_TRUE(d->exec("CREATE TABLE corpus_info (name TEXT, n INTEGER);"
                            "INSERT INTO corpus_info VALUES ('a,b', 3);"
                            "CREATE TABLE wordlist (type TEXT, freq INTEGER, x REAL);"
                            "INSERT INTO wordlist VALUES ('say \"hi\"', 2, 0.5);"
                            "INSERT INTO wordlist VALUES (NULL, 1, NULL);"
                            "INSERT INTO wordlist VALUES ('two\nlines \xc3\xa9', 1, 1.0);")
                        .ok());
    }
    const QString zip = dir.filePath("out.zip");
    // An unrelated file already lies at the output path, so the save must replace it rather than
    // only create it.
    QFile old(zip);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(save_datatables(db, {"corpus_info", "wordlist_info", "wordlist"}, zip).ok());
    // Excel dialect: rows end in CRLF, and a field holding a comma is quoted.
    EXPECT_EQ(member(zip, "corpus_info.csv"), QByteArray("name,n\r\n\"a,b\",3\r\n"));
    // Quotes inside a field are doubled, NULL becomes an empty field, and a newline inside a
    // quoted field stays a bare LF with the UTF-8 bytes passed through.
    EXPECT_EQ(member(zip, "wordlist.csv"),
              QByteArray("type,freq,x\r\n\"say \"\"hi\"\"\",2,0.5\r\n,1,\r\n"
                         "\"two\nlines \xc3\xa9\",1,1.0\r\n"));
    // No wordlist_info table exists, yet the save succeeded: the missing table is simply left out.
    EXPECT_EQ(member(zip, "wordlist_info.csv"), QByteArray("<missing>"));
    // Only c.db and out.zip remain, hidden files included, so no temporary file is left beside the
    // archive.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // An unreadable database leaves the archive at the path as it was.
    EXPECT_FALSE(save_datatables(dir.filePath("none.db"), {"corpus_info"}, zip).ok());
    EXPECT_EQ(member(zip, "corpus_info.csv"), QByteArray("name,n\r\n\"a,b\",3\r\n"));
}

} // namespace
} // namespace lexmera
