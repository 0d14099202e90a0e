// lexmera-bench convert [ATTRIBUTES] [CHAPTER_MIB]: the converters on small
// inputs whose cost grows fastest: one element with ATTRIBUTES attributes (and
// twice as many, to show how the time grows) in XML, XHTML and HTML, a DTD
// giving an element that many default attributes, and an EPUB of a few KB
// whose manifest lists one chapter of CHAPTER_MIB MiB twelve times. Prints
// the seconds of each read through get_content, the characters it gave, and
// the peak memory after the EPUB.
#include "bench_figures.h"
#include "corpus/convert/get_content.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>
#include <functional>

namespace lexmera::bench {

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A stored EPUB: the container, a package listing CHAPTER as 12 items (with
// and without "./"), and the chapter itself.
bool writeEpub(const QString &path, const QByteArray &chapter)
{
    QByteArray manifest;
    for (int i = 0; i < 12; ++i)
        manifest += "<item id='c" + QByteArray::number(i) + "' href='" + (i % 2 ? "./" : "") +
                    "one.xhtml' media-type='application/xhtml+xml'/>";
    const QByteArray container =
        "<container xmlns='urn:oasis:names:tc:opendocument:xmlns:container'><rootfiles>"
        "<rootfile full-path='content.opf'/></rootfiles></container>";
    const QByteArray package = "<package xmlns='http://www.idpf.org/2007/opf'><manifest>" +
                               manifest + "</manifest></package>";
    int error = 0;
    zip_t *archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    const std::pair<const char *, const QByteArray *> members[] = {
        {"META-INF/container.xml", &container}, {"content.opf", &package}, {"one.xhtml", &chapter}};
    for (const auto &[name, bytes] : members) {
        zip_source_t *src = zip_source_buffer(archive, bytes->constData(), bytes->size(), 0);
        if (!src || zip_file_add(archive, name, src, ZIP_FL_OVERWRITE) < 0) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

// Reads PATH through get_content and prints "NAME seconds" and "NAME
// characters"; false when the read failed.
bool timeRead(const char *name, const QString &path)
{
    Stopwatch watch;
    const ContentResult result = get_content(path);
    const double seconds = watch.seconds();
    if (!result.ok()) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(result.error));
        return false;
    }
    std::printf("%s seconds: %.3f\n", name, seconds);
    std::printf("%s characters: %lld\n", name, static_cast<long long>(result.text.size()));
    return true;
}

} // namespace

int runConvert(const QStringList &arguments)
{
    const int attributes = arguments.value(0, QStringLiteral("100000")).toInt();
    const int chapterMib = arguments.value(1, QStringLiteral("20")).toInt();
    if (attributes <= 0 || chapterMib <= 0) {
        std::fprintf(stderr, "usage: lexmera-bench convert [ATTRIBUTES] [CHAPTER_MIB]\n");
        return 2;
    }
    QTemporaryDir dir;
    bool ok = dir.isValid();
    for (const int n : {attributes, 2 * attributes}) {
        QByteArray list, defaults;
        for (int i = 0; i < n; ++i) {
            list += " a" + QByteArray::number(i) + "=\"\"";
            defaults += " a" + QByteArray::number(i) + " CDATA 'v'";
        }
        const QByteArray tag = "<p" + list + ">inside</p>";
        const QByteArray suffix = "-" + QByteArray::number(n);
        const struct
        {
            QByteArray name;
            QString file;
            QByteArray content;
        } cases[] = {
            {"xml-attributes" + suffix, "tag.xml", "<r>before" + tag + "after</r>"},
            {"xhtml-attributes" + suffix, "tag.xhtml",
             "<html><body>before" + tag + "after</body></html>"},
            {"html-attributes" + suffix, "tag.html",
             "<html><body>before" + tag + "after</body></html>"},
            {"xml-dtd-defaults" + suffix, "dtd.xml",
             "<!DOCTYPE r [<!ATTLIST p" + defaults + ">]><r>before<p/>after</r>"},
        };
        for (const auto &c : cases) {
            const QString path = dir.filePath(c.file);
            ok = ok && writeFile(path, c.content) && timeRead(c.name.constData(), path);
        }
    }
    const QByteArray chapter = "<html><body><p>" +
                               QByteArray("word ").repeated(chapterMib * (1 << 20) / 5) +
                               "</p></body></html>";
    const QString book = dir.filePath("twelve.epub");
    ok = ok && writeEpub(book, chapter);
    if (ok)
        std::printf("epub file bytes: %lld\n", static_cast<long long>(QFile(book).size()));
    ok = ok && timeRead("epub-chapter-listed-12-times", book);
    std::printf("peak memory MiB: %.1f\n", peakMemoryMiB());
    return ok ? 0 : 1;
}

} // namespace lexmera::bench
