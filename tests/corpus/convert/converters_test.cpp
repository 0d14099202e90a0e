// get_content and the converters: one small file of every format read into
// text, the failures each reports, the encoding-error modes, safe XML parsing
// and page-level PDF failures. All fixtures are made here: text files are
// written directly, DOCX and EPUB packages with libzip, PDFs as hand-built
// PDF 1.4 files (uncompressed, one Helvetica text line per page).
#include "../../test_files.h"
#include "../simple_build.h"
#include "corpus/convert/converters.h"
#include "corpus/convert/get_content.h"
#include "corpus/convert/word_automation.h"
#include "corpus/convert/zip_reader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>
#include <gtest/gtest.h>

#include <zip.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

using namespace lexmera;

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// An archive member made on the fly: PREFIX, then UNIT REPEAT times, then
// SUFFIX. Decompression bombs are written through it, so that none ever sits
// in memory or on disk unpacked.
struct RepeatedMember
{
    QByteArray prefix, unit, suffix;
    qint64 repeat = 0;
    qint64 pos = 0;
    zip_error_t error{};

    qint64 size() const { return prefix.size() + unit.size() * repeat + suffix.size(); }

    qint64 read(char *out, qint64 n)
    {
        qint64 written = 0;
        while (written < n && pos < size()) {
            const qint64 body = unit.size() * repeat;
            qint64 take;
            if (pos < prefix.size()) {
                take = qMin(n - written, prefix.size() - pos);
                memcpy(out + written, prefix.constData() + pos, size_t(take));
            } else if (pos < prefix.size() + body) {
                const qint64 at = (pos - prefix.size()) % unit.size();
                take = qMin(n - written, unit.size() - at);
                memcpy(out + written, unit.constData() + at, size_t(take));
            } else {
                const qint64 at = pos - prefix.size() - body;
                take = qMin(n - written, suffix.size() - at);
                memcpy(out + written, suffix.constData() + at, size_t(take));
            }
            written += take;
            pos += take;
        }
        return written;
    }

    static zip_int64_t callback(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto *m = static_cast<RepeatedMember *>(state);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            m->pos = 0;
            return 0;
        case ZIP_SOURCE_READ:
            return m->read(static_cast<char *>(data), qint64(len));
        case ZIP_SOURCE_STAT: {
            auto *st = static_cast<zip_stat_t *>(data);
            zip_stat_init(st);
            st->size = zip_uint64_t(m->size());
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m->error, data, len);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        default:
            return -1;
        }
    }
};

class Fixtures
{
public:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QString write(const QString &name, const QByteArray &bytes) const
    {
        return writeTestFile(path(name), bytes);
    }

    // A ZIP archive of MEMBERS (name to content), stored in member order. A
    // member named in GENERATED is made by its RepeatedMember instead.
    QString zip(const QString &name, const std::vector<std::pair<std::string, QByteArray>> &members,
                const std::map<std::string, RepeatedMember *> &generated = {})
    {
        const QString out = path(name);
        int err = 0;
        zip_t *archive =
            zip_open(QFile::encodeName(out).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        EXPECT_NE(archive, nullptr);
        for (const auto &[member, content] : members) {
            zip_source_t *src = nullptr;
            if (generated.count(member)) {
                src = zip_source_function(archive, RepeatedMember::callback, generated.at(member));
            } else {
                m_keep.push_back(content);
                src =
                    zip_source_buffer(archive, m_keep.back().constData(), m_keep.back().size(), 0);
            }
            EXPECT_GE(zip_file_add(archive, member.c_str(), src, ZIP_FL_OVERWRITE), 0);
        }
        EXPECT_EQ(zip_close(archive), 0);
        return out;
    }

    // A PDF with one page per content stream; a stream given as "!" plus bytes
    // is declared FlateDecode, so non-zlib bytes make a damaged page. With
    // FORBID_COPY the file is encrypted (RC4 40-bit, empty user password) with
    // permissions that refuse copying text; its streams stay unencrypted, as
    // nothing reads them once the permission check has refused.
    QString pdf(const QString &name, const QStringList &pages, bool forbidCopy = false) const
    {
        std::vector<std::string> objects;
        std::string kids;
        for (int i = 0; i < pages.size(); ++i)
            kids += std::to_string(4 + 2 * i) + " 0 R ";
        objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
        objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                          std::to_string(pages.size()) + " >>");
        objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        for (int i = 0; i < pages.size(); ++i) {
            const bool damaged = pages[i].startsWith('!');
            const std::string stream =
                damaged ? pages[i].mid(1).toStdString()
                        : "BT /F1 12 Tf 20 200 Td (" + pages[i].toStdString() + ") Tj ET";
            objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources "
                              "<< /Font << /F1 3 0 R >> >> /Contents " +
                              std::to_string(5 + 2 * i) + " 0 R >>");
            objects.push_back("<< /Length " + std::to_string(stream.size()) +
                              (damaged ? " /Filter /FlateDecode" : "") + " >>\nstream\n" + stream +
                              "\nendstream");
        }
        std::string out = "%PDF-1.4\n";
        std::vector<size_t> offsets;
        for (size_t i = 0; i < objects.size(); ++i) {
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const size_t xref = out.size();
        out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (size_t offset : offsets) {
            char line[32];
            snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R" +
               (forbidCopy ? encryptionEntries() : std::string()) + " >>\nstartxref\n" +
               std::to_string(xref) + "\n%%EOF\n";
        return write(name, QByteArray::fromStdString(out));
    }

private:
    static QByteArray rc4(const QByteArray &key, const QByteArray &data)
    {
        unsigned char box[256];
        for (int i = 0; i < 256; ++i)
            box[i] = uchar(i);
        for (int i = 0, j = 0; i < 256; ++i) {
            j = (j + box[i] + uchar(key[i % key.size()])) & 255;
            std::swap(box[i], box[j]);
        }
        QByteArray out = data;
        for (int n = 0, i = 0, j = 0; n < out.size(); ++n) {
            i = (i + 1) & 255;
            j = (j + box[i]) & 255;
            std::swap(box[i], box[j]);
            out[n] = char(uchar(out[n]) ^ box[(box[i] + box[j]) & 255]);
        }
        return out;
    }

    // The standard security handler, revision 2: owner password "owner", empty
    // user password, permissions -17 (everything but copying text).
    static std::string encryptionEntries()
    {
        const QByteArray pad =
            QByteArray::fromHex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A");
        const QByteArray id = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
        const qint32 permissions = -17;
        const auto md5 = [](const QByteArray &b) {
            return QCryptographicHash::hash(b, QCryptographicHash::Md5);
        };
        const QByteArray owner = rc4(md5(QByteArray("owner") + pad.left(27)).left(5), pad);
        QByteArray p(4, 0);
        for (int i = 0; i < 4; ++i)
            p[i] = char((quint32(permissions) >> (8 * i)) & 0xff);
        const QByteArray key = md5(pad + owner + p + id).left(5);
        const QByteArray user = rc4(key, pad);
        return " /Encrypt << /Filter /Standard /V 1 /R 2 /O <" + owner.toHex().toStdString() +
               "> /U <" + user.toHex().toStdString() + "> /P " + std::to_string(permissions) +
               " >> /ID [<" + id.toHex().toStdString() + "><" + id.toHex().toStdString() + ">]";
    }

    QTemporaryDir m_dir;
    std::deque<QByteArray> m_keep; // buffers must outlive zip_close
};

const QByteArray kDocumentXml =
    "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>"
    "<w:document xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main'><w:body>"
    "<w:p><w:r><w:t>Hello </w:t></w:r><w:r><w:t>world</w:t></w:r></w:p>"
    "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
    "<w:p><w:r><w:t>A</w:t><w:tab/><w:t>B</w:t><w:br/><w:t>C</w:t></w:r>"
    "<w:r><w:pict><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p></w:txbxContent></w:pict>"
    "</w:r></w:p>"
    "<w:p/><w:sectPr/></w:body></w:document>";

// BODY (or, with GENERATED, that member made on the fly) as the main part.
QString makeDocx(Fixtures &f, const QString &name, const QByteArray &body = kDocumentXml,
                 RepeatedMember *generated = nullptr)
{
    std::map<std::string, RepeatedMember *> made;
    if (generated)
        made["word/main.xml"] = generated;
    return f.zip(
        name,
        {{"[Content_Types].xml", "<Types/>"},
         {"_rels/.rels", "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/"
                         "relationships'><Relationship Id='rId1' Type='http://schemas."
                         "openxmlformats.org/officeDocument/2006/relationships/officeDocument' "
                         "Target='word/main.xml'/></Relationships>"},
         {"word/main.xml", body}},
        made);
}

// Chapters listed in the manifest in the order two, one; the navigation file
// (NCX) and the stylesheet are not documents.
QString makeEpub(Fixtures &f, const QString &name, const QByteArray &chapterOne,
                 RepeatedMember *generatedChapterOne = nullptr)
{
    std::map<std::string, RepeatedMember *> made;
    if (generatedChapterOne)
        made["OEBPS/text/one.xhtml"] = generatedChapterOne;
    return f.zip(
        name,
        {{"mimetype", "application/epub+zip"},
         {"META-INF/container.xml",
          "<?xml version='1.0'?><container version='1.0' "
          "xmlns='urn:oasis:names:tc:opendocument:xmlns:container'><rootfiles><rootfile "
          "full-path='OEBPS/content.opf' media-type='application/oebps-package+xml'/>"
          "</rootfiles></container>"},
         {"OEBPS/content.opf",
          "<?xml version='1.0'?><package xmlns='http://www.idpf.org/2007/opf' version='3.0'>"
          "<metadata/><manifest>"
          "<item id='c2' href='text/chapter%202.xhtml' media-type='application/xhtml+xml'/>"
          "<item id='ncx' href='toc.ncx' media-type='application/x-dtbncx+xml'/>"
          "<item id='css' href='style.css' media-type='text/css'/>"
          "<item id='c1' href='text/one.xhtml#start' media-type='application/xhtml+xml'/>"
          "</manifest><spine><itemref idref='c1'/><itemref idref='c2'/></spine></package>"},
         {"OEBPS/toc.ncx", "<ncx>Table of contents</ncx>"},
         {"OEBPS/style.css", "p { color: red }"},
         {"OEBPS/text/chapter 2.xhtml",
          "<html><head><title>Two</title><style>p{}</style></head><body><p>Second "
          "<ruby>text<rt>ruby</rt></ruby></p></body></html>"},
         {"OEBPS/text/one.xhtml", chapterOne}},
        made);
}

// The "could not be read" report of a build of FILES through the creator
// (empty when every file was read), and whether the corpus was built.
QString buildReport(const QString &folder, const QStringList &files, bool *built = nullptr)
{
    const CorpusCreatorParams p = simpleBuildParams(folder, files);
    QString report;
    CorpusBuildCallbacks cb;
    cb.warningScroll = [&](const QString &, const QString &r) { report += r; };
    const Result<CorpusBuildSummary> result = buildRawFilesCorpus(p, cb);
    if (built)
        *built = result.ok() && !result->noFiles && result->counts.file_count > 0;
    return report;
}

} // namespace

// One file of every format, read through get_content, and the text it gives.
TEST(GetContent, ReadsEveryFormat)
{
    Fixtures f;
    struct Case
    {
        QString file;
        QString expected;
    };
    const std::vector<Case> cases = {
        {f.write("plain.txt", "Hello\r\nworld\rend\n"), "Hello\nworld\nend\n"},
        {f.write("bom.txt", "\xef\xbb\xbf"
                            "caf\xc3\xa9"),
         QStringLiteral("caf\u00e9")},
        {f.write("empty.txt", ""), ""},
        {f.write("data.tsv", "a\tb\r\n1\t2"), "a\tb\n1\t2"},
        {f.write("data.csv", "\"a\",b\n"), "\"a\",b\n"},
        // Only ".html" is HTML: ".htm" keeps its markup.
        {f.write("page.htm", "<p>Hi</p>"), "<p>Hi</p>"},
        {f.write("page.HTML",
                 "<!DOCTYPE html><html><head><meta charset='iso-8859-1'><title>T</title>"
                 "<style>p{}</style><script>var x;</script></head><body><p>Caf\xc3\xa9 "
                 "<b>bold</b><!-- note --></p><ruby>\xe6\xbc\xa2<rt>kan</rt><rp>(</rp></ruby>"
                 "<template>tpl</template><p>a &amp; b"),
         QStringLiteral("TCaf\u00e9 bold\u6f22a & b")},
        {f.write("doc.xml", "<?xml version='1.0' encoding='ISO-8859-1'?>"
                            "<!DOCTYPE r [<!ENTITY e 'ent'>]><r>a<![CDATA[<b>]]><!-- no -->"
                            "<?pi no?>&e;&amp;<x>\xc3\xa9</x>\r\n</r>"),
         QStringLiteral("a<b>ent&\u00e9\n")},
        {f.write("page.xhtml", "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>x</p>"
                               "<script>s</script></body></html>"),
         "xs"},
        {f.write("movie.SUB", "{1}{25}Hello|world\r\n{30}{40}{50}{60}Bye  \n{1}{2}\n"),
         "Hello|world\nBye\n"},
        {f.write("movie.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\nworld\r\n\r\n"
                              "2\r\n00:00:03,000 --> 00:00:04,000\r\nBye\r\n"),
         "Hello world\nBye"},
        {makeDocx(f, "letter.DOCX"), "Hello world\nCell\nA\tB\nC\n"},
        {makeEpub(f, "book.epub", "<html><body><p>First</p><script>x</script></body></html>"),
         "TwoSecond text\nFirst"},
        {f.pdf("two.Pdf", {"Page one", "Page two"}), "Page one\nPage two"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QFileInfo(c.file).fileName().toStdString());
        const ContentResult result = get_content(c.file);
        EXPECT_EQ(result.error, QString());
        EXPECT_EQ(result.warning, QString());
        EXPECT_EQ(result.text, c.expected);
    }
}

TEST(GetContent, FailuresGiveAnErrorTextAndNoText)
{
    Fixtures f;
    struct Case
    {
        QString file;
        QString errorStart;
    };
    const std::vector<Case> cases = {
        {f.path("missing.txt"), "Exception: "},
        {f.path("missing.html"), "Exception: "},
        {f.path("missing.docx"), "Exception: "},
        {f.path("missing.epub"), "Exception: "},
        {f.write("bad.srt", "1\nno timing\nhere\n"), "Exception: invalid SRT block #1"},
        {f.write("bad.docx", "not a zip"), "Exception: "},
        {f.zip("nobody.docx", {{"word/document.xml", "<w:document xmlns:w='x'/>"}}),
         "Exception: the document has no body"},
        {f.zip("nocontainer.epub", {{"mimetype", "application/epub+zip"}}), "Exception: "},
        {f.write("old.DOC", "\xd0\xcf\x11\xe0"),
         "Exception: .doc conversion is only supported on Windows."},
        {f.write("text.xml", "just words"), "Exception: XML parse error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QFileInfo(c.file).fileName().toStdString());
        const ContentResult result = get_content(c.file);
        EXPECT_TRUE(result.error.startsWith(c.errorStart)) << result.error.toStdString();
        EXPECT_EQ(result.text, QString());
    }
    const ContentResult missing = get_content(f.path("missing.txt"));
    EXPECT_TRUE(missing.error.contains(f.path("missing.txt"))) << missing.error.toStdString();
}

// An undecodable byte fails the file in strict mode, with a message naming the
// file, and is dropped in ignore mode; the same holds for every text format.
TEST(GetContent, EncodingErrorModes)
{
    Fixtures f;
    const std::vector<std::pair<QString, QString>> files = {
        {f.write("bad.txt", "ab\xff"
                            "cd"),
         "abcd"},
        {f.write("bad.html", "<p>ab\xff"
                             "cd</p>"),
         "abcd"},
        {f.write("bad.xml", "<r>ab\xff"
                            "cd</r>"),
         "abcd"},
        {f.write("bad.sub", "{1}{2}ab\xff"
                            "cd"),
         "abcd"},
        {f.write("bad.srt", "1\n00:00:01,000 --> 00:00:02,000\nab\xff"
                            "cd\n"),
         "abcd"},
    };
    for (const auto &[file, expected] : files) {
        const QString name = QFileInfo(file).fileName();
        SCOPED_TRACE(name.toStdString());
        const ContentResult strict = get_content(file, {"utf_8", true, {}});
        EXPECT_TRUE(strict.error.startsWith("DecodeError: 'utf_8' codec can't decode byte 0xff"))
            << strict.error.toStdString();
        EXPECT_TRUE(strict.error.contains("\"" + name + "\"")) << strict.error.toStdString();
        EXPECT_EQ(strict.text, QString());

        const ContentResult ignored = get_content(file, {"utf_8", false, {}});
        EXPECT_EQ(ignored.error, QString());
        EXPECT_EQ(ignored.text, expected);
    }
    // The corpus encoding applies: the same byte is a letter in Latin-1.
    EXPECT_EQ(get_content(files[0].first, {"latin_1", true, {}}).text,
              QStringLiteral("ab\u00ffcd"));
    EXPECT_TRUE(get_content(files[0].first, {"klingon", true, {}}).error.startsWith("Exception: "));
}

// EPUB chapters never fail on decoding: undecodable bytes become U+FFFD.
TEST(GetContent, EpubReplacesUndecodableBytes)
{
    Fixtures f;
    const QString book = makeEpub(f, "latin.epub", "<html><body><p>caf\xe9</p></body></html>");
    const ContentResult result = get_content(book, {"utf_8_sig", true, {}});
    EXPECT_EQ(result.error, QString());
    EXPECT_EQ(result.text, QStringLiteral("TwoSecond text\ncaf\ufffd"));
    EXPECT_EQ(get_content(book, {"latin_1", true, {}}).text,
              QStringLiteral("TwoSecond text\ncaf\u00e9"));
}

// XML, XHTML, EPUB and DOCX parsing never loads an external entity or DTD.
TEST(GetContent, MarkupNeverLoadsExternalFiles)
{
    Fixtures f;
    f.write("secret.txt", "SECRET");
    f.write("evil.dtd", "<!ENTITY leak 'SECRET'>");
    const QString url = QUrl::fromLocalFile(f.path("secret.txt")).toString();
    const QString dtd = QUrl::fromLocalFile(f.path("evil.dtd")).toString();
    const QByteArray external =
        "<!DOCTYPE r [<!ENTITY x SYSTEM '" + url.toUtf8() + "'>]><r>a&x;b</r>";
    const QByteArray withDtd = "<!DOCTYPE r SYSTEM '" + dtd.toUtf8() + "'><r>a&leak;b</r>";
    const QStringList files = {
        f.write("external.xml", external),
        f.write("dtd.xhtml", withDtd),
        f.zip("external.docx",
              {{"word/document.xml", "<!DOCTYPE w:document [<!ENTITY x SYSTEM '" + url.toUtf8() +
                                         "'>]><w:document xmlns:w='w'><w:body><w:p><w:r><w:t>a&x;b"
                                         "</w:t></w:r></w:p></w:body></w:document>"}}),
    };
    for (const QString &file : files) {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        const ContentResult result = get_content(file);
        EXPECT_FALSE(result.text.contains("SECRET")) << result.text.toStdString();
        EXPECT_FALSE(result.error.contains("SECRET"));
    }
    // An entity expansion bomb neither hangs nor floods the text.
    QByteArray bomb = "<!DOCTYPE r [<!ENTITY a 'aaaaaaaaaa'>";
    for (char c = 'b'; c <= 'j'; ++c)
        bomb += QByteArray("<!ENTITY ") + c + " '" + QByteArray("&") + char(c - 1) + ";" +
                QByteArray("&") + char(c - 1) + ";&" + char(c - 1) + ";&" + char(c - 1) + ";'>";
    bomb += "]><r>&j;</r>";
    const ContentResult expanded = get_content(f.write("bomb.xml", bomb));
    EXPECT_LT(expanded.text.size(), 8 << 20);
}

TEST(PdfConverter, DamagedPageIsReportedAndOthersKept)
{
    Fixtures f;
    const QString file = f.pdf("damaged.pdf", {"Page one", "!not zlib at all", "Page three"});
    const ContentResult result = get_content(file);
    EXPECT_EQ(result.text, "Page one\nPage three");
    const QStringList lines = result.error.split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "PDF extraction summary: 2/3 page(s) succeeded, 1 failed.");
    EXPECT_EQ(lines[2], "");
    EXPECT_TRUE(lines[3].startsWith("[page 2] PageError: ")) << lines[3].toStdString();
}

TEST(PdfConverter, ManyFailedPagesAreCappedAtTenEntries)
{
    Fixtures f;
    QStringList pages;
    for (int i = 1; i <= 20; ++i)
        pages << (i <= 12 ? QStringLiteral("!broken") : QStringLiteral("Page %1").arg(i));
    const ContentResult result = get_content(f.pdf("many.pdf", pages));
    EXPECT_TRUE(result.text.startsWith("Page 13\nPage 14")) << result.text.toStdString();
    EXPECT_TRUE(
        result.error.startsWith("PDF extraction summary: 8/20 page(s) succeeded, 12 failed."));
    EXPECT_EQ(result.error.count(
                  QRegularExpression("^\\[page \\d+\\] ", QRegularExpression::MultilineOption)),
              10);
    EXPECT_TRUE(result.error.contains("[page 10] "));
    EXPECT_FALSE(result.error.contains("[page 11] "));
    const QString last = result.error.split('\n').last();
    EXPECT_TRUE(last.startsWith("... 2 additional page-level error(s) omitted."))
        << last.toStdString();
}

TEST(PdfConverter, UnreadableDocumentFailsAsAWhole)
{
    Fixtures f;
    const QString encrypted = f.pdf("nocopy.pdf", {"Secret page"}, true);
    for (const QString &file :
         {f.write("fake.pdf", "plain words"), f.path("missing.pdf"), encrypted}) {
        SCOPED_TRACE(file.toStdString());
        const ContentResult result = get_content(file);
        EXPECT_EQ(result.text, QString());
        EXPECT_TRUE(
            result.error.startsWith("PDF extraction summary: 0/0 page(s) succeeded, 0 failed.\n"))
            << result.error.toStdString();
        EXPECT_FALSE(result.error.contains("[page"));
    }
    EXPECT_TRUE(get_content(encrypted).error.contains("PermissionError: "));
}

namespace {

// Records the automation calls; fails at the step named in failAt.
class FakeWord : public WordAutomation
{
public:
    explicit FakeWord(QString failAt) : m_failAt(std::move(failAt)) {}
    QStringList calls;

    Status start() override { return step("start"); }
    Status openDocument(const QString &) override { return step("open"); }
    Result<QString> contentText() override
    {
        if (!step("text"))
            return makeError("no text");
        return QStringLiteral("Para one\rPara two\r");
    }
    Status closeDocumentWithoutSaving() override { return step("close"); }
    Status quit() override { return step("quit"); }

private:
    Status step(const QString &name)
    {
        calls << name;
        return name == m_failAt ? Status(makeError(name + " failed")) : Status::success();
    }
    QString m_failAt;
};

} // namespace

// Word is always told to close the document without saving and to quit, also
// when a step fails, and those two steps' own failures are ignored.
TEST(DocConverter, AlwaysClosesAndQuitsWord)
{
    struct Case
    {
        QString failAt;
        QString text;
        QString error;
        QStringList calls;
    };
    const Case cases[] = {
        {"", "Para one\rPara two\r", "", {"start", "open", "text", "close", "quit"}},
        {"close", "Para one\rPara two\r", "", {"start", "open", "text", "close", "quit"}},
        {"quit", "Para one\rPara two\r", "", {"start", "open", "text", "close", "quit"}},
        {"text", "", "Exception: no text", {"start", "open", "text", "close", "quit"}},
        {"open", "", "Exception: open failed", {"start", "open", "quit"}},
        {"start", "", "Exception: start failed", {"start"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failAt.toStdString());
        FakeWord word(c.failAt);
        const ContentResult result = convert_doc_to_txt("report.doc", &word);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(word.calls, c.calls);
    }
}

// Changes the size that the local and central headers of MEMBER in the ZIP
// archive at PATH declare by DELTA bytes (the data stays as it is).
void changeDeclaredSize(const QString &path, const QByteArray &member, qint32 delta)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    int patched = 0;
    for (const auto &[signature, sizeField] :
         {std::pair<QByteArray, int>{QByteArray("PK\x03\x04"), 22},
          {QByteArray("PK\x01\x02"), 24}}) {
        for (int at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            const int nameAt = at + (signature[2] == 3 ? 30 : 46);
            if (bytes.mid(nameAt, member.size()) != member)
                continue;
            auto *size = reinterpret_cast<uchar *>(bytes.data() + at + sizeField);
            qToLittleEndian<quint32>(quint32(qint64(qFromLittleEndian<quint32>(size)) + delta),
                                     size);
            ++patched;
        }
    }
    ASSERT_EQ(patched, 2);
    file.seek(0);
    file.write(bytes);
}

// A few MB of DOCX or EPUB that unpack to hundreds: each fails as too large
// while it is unpacked, before it takes the memory; a build lists such a file
// and builds the rest.
TEST(ArchiveLimits, DecompressionBombsAreTooLarge)
{
    Fixtures f;
    const qint64 mib = 1 << 20;
    const QByteArray head = "<?xml version='1.0'?><w:document xmlns:w='http://schemas."
                            "openxmlformats.org/wordprocessingml/2006/main'><w:body>";
    const QByteArray tail = "</w:body></w:document>";
    RepeatedMember spaces{head, " ", tail, 260 * mib};
    RepeatedMember paragraphs{head, "<w:p/>", tail, 44 * mib};
    RepeatedMember chapter{"<html><body><p>", "word ", "</p></body></html>", 52 * mib};
    const QStringList bombs = {makeDocx(f, "spaces.docx", {}, &spaces),
                               makeDocx(f, "paragraphs.docx", {}, &paragraphs),
                               makeEpub(f, "book.epub", {}, &chapter)};
    for (const QString &file : bombs) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_LT(QFileInfo(file).size(), 4 * mib);
        const ContentResult r = get_content(file);
        EXPECT_TRUE(r.text.isEmpty());
        EXPECT_EQ(r.error,
                  "Exception: The file is too large to be read: its contents unpack to "
                  "more than 256 MiB (268,435,456 bytes), the limit for a DOCX or EPUB "
                  "file ('" +
                      QString(file.endsWith("epub") ? "OEBPS/text/one.xhtml" : "word/main.xml") +
                      "' in " + file + ").");
    }

    const QString good = f.write("good.txt", "fine words");
    bool built = false;
    const QString report = buildReport(f.path("out"), {bombs[1], good}, &built);
    EXPECT_TRUE(built);
    EXPECT_TRUE(report.startsWith(bombs[1] + "\nException: The file is too large"))
        << report.toStdString();
}

// The unpack limit on both of its sides, at a small limit (the program's is
// the one the bombs above name): what the members read unpack to together
// may reach the limit exactly; one byte more is refused, before any of the
// member is unpacked when the archive declares its size, and as it unpacks
// when the archive declares less than it really unpacks to.
TEST(ArchiveLimits, MembersUnpackingToExactlyTheLimitAreRead)
{
    Fixtures f;
    const QByteArray a(600, 'a'), b(200000, 'b');
    const QString two = f.zip("two.zip", {{"a", a}, {"b", b}});
    const auto tooLarge = [](const QString &member, const QString &path, const char *limit) {
        return QStringLiteral("The file is too large to be read: its contents unpack to more "
                              "than %1, the limit for a DOCX or EPUB file ('%2' in %3).")
            .arg(QLatin1String(limit), member, path);
    };
    for (const qint64 limit : {200600, 200599}) {
        SCOPED_TRACE(limit);
        Result<ZipReader> zip = ZipReader::open(two, limit);
        ASSERT_TRUE(zip.ok());
        const Result<QByteArray> first = zip->read("a");
        ASSERT_TRUE(first.ok());
        EXPECT_EQ(*first, a);
        QByteArray second;
        const Status read = zip->stream("b", [&](const char *data, qint64 size) {
            second.append(data, int(size));
            return true;
        });
        if (limit == 200600) {
            ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
            EXPECT_EQ(second, b);
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().message, tooLarge("b", two, "200,599 bytes"));
            EXPECT_EQ(second.size(), 0);
        }
    }

    // Declared as 10 bytes: unpacking to 1,001 it is refused as it unpacks;
    // to exactly 1,000, for its wrong size.
    for (const int size : {1001, 1000}) {
        SCOPED_TRACE(size);
        const QString lying =
            f.zip(QStringLiteral("lying%1.zip").arg(size), {{"m", QByteArray(size, 'm')}});
        changeDeclaredSize(lying, "m", 10 - size);
        Result<ZipReader> zip = ZipReader::open(lying, 1000);
        ASSERT_TRUE(zip.ok());
        const Result<QByteArray> read = zip->read("m");
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().message,
                  size > 1000 ? tooLarge("m", lying, "1,000 bytes")
                              : QStringLiteral("Cannot read 'm' in %1: the item unpacks to more "
                                               "than the 10 bytes it declares")
                                    .arg(lying));
    }
}

// An item whose stored data ends before its declared size is a failed read
// that says so, not a success or "No error".
TEST(ArchiveLimits, ItemCutShortIsReported)
{
    Fixtures f;
    const QString docx = makeDocx(f, "cut.docx");
    changeDeclaredSize(docx, "word/main.xml", 100);

    const ContentResult r = get_content(docx);
    EXPECT_TRUE(r.text.isEmpty());
    EXPECT_TRUE(r.error.startsWith("Exception: Cannot read 'word/main.xml'"))
        << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QRegularExpression("ends after \\d+ of its \\d+ bytes")))
        << r.error.toStdString();
    EXPECT_FALSE(r.error.contains("No error"));
}

// Markup that reaches libxml2's built-in limits (a text node over ten million
// characters, nesting past 256 levels) is read whole; what cannot be read
// whole (an entity loop, an entity expansion bomb) fails the file with a
// message naming the limit. Nothing is cut silently.
TEST(MarkupLimits, ReadWholeOrFailNamingTheLimit)
{
    Fixtures f;
    const QByteArray longText(10'500'000, 'x');
    const QByteArray deepOpen = QByteArray("<a>").repeated(300);
    const QByteArray deepClose = QByteArray("</a>").repeated(300);
    const QByteArray divOpen = QByteArray("<div>").repeated(300);
    const QByteArray divClose = QByteArray("</div>").repeated(300);
    struct Case
    {
        const char *name;
        QByteArray content;
        QByteArray text;      // expected text when read
        const char *errorHas; // or the expected failure
    };
    const Case cases[] = {
        {"long.xml", "<r><a>" + longText + "</a><b>after</b></r>", longText + "after", nullptr},
        {"long.html", "<html><body><p>" + longText + "</p><p>after</p></body></html>",
         longText + "after", nullptr},
        {"deep.xml", "<r>" + deepOpen + "inner" + deepClose + "tail</r>", "innertail", nullptr},
        {"deep.html", "<html><body>" + divOpen + "inner" + divClose + "<p>tail</p></body></html>",
         "innertail", nullptr},
        {"loop.xml", "<!DOCTYPE r [<!ENTITY a '&b;'><!ENTITY b '&a;'>]><r>before &a; after</r>", "",
         "entity reference loop"},
        {"laughs.xml",
         "<!DOCTYPE r [<!ENTITY a "
         "'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>"
         "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
         "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
         "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
         "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>]><r>&e;&e;</r>",
         "", "limit of 4194304 characters"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ContentResult r = get_content(f.write(c.name, c.content));
        if (c.errorHas) {
            EXPECT_TRUE(r.text.isEmpty());
            EXPECT_TRUE(r.error.startsWith("Exception: ")) << r.error.toStdString();
            EXPECT_TRUE(r.error.contains(c.errorHas)) << r.error.toStdString();
        } else {
            EXPECT_EQ(r.error, "");
            EXPECT_EQ(r.text.size(), c.text.size());
            EXPECT_TRUE(r.text == QLatin1String(c.text));
        }
    }
}

// A damaged page count fails the file instead of giving an empty text with
// no error.
TEST(PdfConverter, DamagedPageCountFailsTheFile)
{
    Fixtures f;
    for (const char *count : {"0", "-3", "x", "1000000"}) {
        SCOPED_TRACE(count);
        const QString pdf = f.pdf(QStringLiteral("count%1.pdf").arg(count), {"Hello", "World"});
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        bytes.replace("/Count 2 >>", QByteArray("/Count ") + count + " >>");
        file.resize(0);
        file.write(bytes);
        file.close();
        const ContentResult r = get_content(pdf);
        EXPECT_TRUE(r.text.isEmpty());
        EXPECT_TRUE(r.error.startsWith("PDF extraction summary: 0/0 page(s) succeeded, 0 failed."))
            << r.error.toStdString();
        EXPECT_TRUE(r.error.contains("DocumentError: the document's page list could not be read"))
            << r.error.toStdString();
    }
}

// XML that libxml2 reads past in recovering mode keeps its text and comes with
// a warning; XML at which it gives up on the rest of the file (a NUL byte, an
// unclosed comment, a start tag it cannot read, a second root) fails, naming
// the error and the line where reading stopped. Never a shorter text without
// a word.
TEST(XmlErrors, KeptWithAWarningOrFailedNamingTheError)
{
    Fixtures f;
    const QByteArray xhtmlDoctype = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                                    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">";
    const QByteArray nul(1, '\0');
    struct Case
    {
        const char *name;
        QByteArray content;
        QString text;           // the text when the file is kept
        const char *warningHas; // the warning when kept with one
        const char *errorHas;   // or what the failure names
    };
    const Case cases[] = {
        {"nul.xml", "<r>one two\n<p>three</p>" + nul + "four five</r>", "", nullptr,
         "line 2: NUL character (U+0000)"},
        {"comment.xml", "<r>one <!-- two\n<p>x</p> three</r>", "", nullptr,
         "Comment not terminated (it runs to the end of the file"},
        {"cdata.xml", "<r>one <![CDATA[two</r>", "", nullptr, "CData section not finished"},
        {"name.xml", "<r>one <1p>two</1p> three</r>", "", nullptr,
         "line 1: StartTag: invalid element name"},
        {"unquoted.xhtml", "<r>one <p a=1>two</p> three</r>", "", nullptr,
         "AttValue: \" or ' expected"},
        {"two roots.xml", "<r>one</r>\n<r>two</r>", "", nullptr, "reading stopped at line 2"},
        {"nul at end.xml", "<r>one</r>\n" + nul + nul, "one", nullptr, nullptr},
        {"mismatch.XML", "<r><a>one</b>two", "onetwo", "Opening and ending tag mismatch", nullptr},
        {"ampersand.xml", "<r>a & b</r>", "a  b", "xmlParseEntityRef: no name", nullptr},
        {"undeclared.xml", "<!DOCTYPE r SYSTEM 'r.dtd'><r>a&foo;b</r>", "ab",
         "the entity 'foo' is not declared", nullptr},
        {"entities.xhtml",
         xhtmlDoctype + "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>caf&eacute;&nbsp;"
                        "&#233;</p></body></html>",
         QStringLiteral("caf\u00e9\u00a0\u00e9"), nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ContentResult r = get_content(f.write(c.name, c.content));
        if (c.errorHas) {
            EXPECT_TRUE(r.error.startsWith("Exception: XML parse error: "))
                << r.error.toStdString();
            EXPECT_TRUE(r.error.contains(c.errorHas)) << r.error.toStdString();
            EXPECT_TRUE(r.error.contains("could not be read)")) << r.error.toStdString();
            EXPECT_EQ(r.text, QString());
            continue;
        }
        EXPECT_EQ(r.error, QString());
        EXPECT_EQ(r.text, c.text);
        if (c.warningHas) {
            EXPECT_TRUE(r.warning.startsWith("Warning: ")) << r.warning.toStdString();
            EXPECT_TRUE(r.warning.contains(c.warningHas)) << r.warning.toStdString();
        } else {
            EXPECT_EQ(r.warning, QString());
        }
    }
    // The same NUL byte in HTML is a blank, even between two tags.
    const ContentResult html =
        get_content(f.write("nul.html", "<p>one</p>" + nul + "<p>two" + nul + "three</p>"));
    EXPECT_EQ(html.error, QString());
    EXPECT_EQ(html.text, "one two three");
}

// What a build makes of it: a document of 101 words with a tag mismatch in
// the middle is built whole and listed with its warning; the same words cut
// by a NUL byte are not built and listed with the error; a good file is built
// and not listed.
TEST(XmlErrors, BuildListsTheFileAndNeverKeepsAShorterText)
{
    Fixtures f;
    QByteArray first, second;
    for (int i = 0; i < 50; ++i)
        first += " w" + QByteArray::number(i);
    for (int i = 50; i < 101; ++i)
        second += " w" + QByteArray::number(i);
    const QString recovered =
        f.write("recovered.xml", "<r>" + first + " <a>x</b>" + second + "</r>");
    const QString cut = f.write("cut.xml", "<r>" + first + QByteArray(1, '\0') + second + "</r>");
    const QString good = f.write("good.txt", "fine words");

    CorpusCreatorParams p = simpleBuildParams(f.path("out"), {recovered, cut, good});
    p.info.set("token_definition", "[\\p{L}\\p{N}]+");
    QString report;
    CorpusBuildCallbacks cb;
    cb.warningScroll = [&](const QString &, const QString &r) { report += r; };
    const Result<CorpusBuildSummary> result = buildRawFilesCorpus(p, cb);
    ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
    EXPECT_EQ(result->counts.file_count, 2);
    EXPECT_EQ(result->counts.token_count, 101 + 1 + 2); // "x" sits between the halves

    const QStringList entries = report.split("\n\n");
    ASSERT_EQ(entries.size(), 2) << report.toStdString();
    EXPECT_TRUE(entries[0].startsWith(recovered + "\nWarning: ")) << report.toStdString();
    EXPECT_TRUE(entries[0].contains("Opening and ending tag mismatch")) << report.toStdString();
    EXPECT_TRUE(entries[1].startsWith(cut + "\nException: XML parse error: line 1: NUL"))
        << report.toStdString();
}

// An element with 100,000 attributes (and a DTD giving 100,000 defaults, an
// entity whose text holds such a tag) reads in time linear in its size:
// attributes are skipped, never built, and the text around them is whole.
// The time itself is measured by lexmera-bench's "convert" case.
TEST(MarkupCost, ManyAttributesAreSkipped)
{
    Fixtures f;
    QByteArray attributes, defaults;
    for (int i = 0; i < 100000; ++i) {
        attributes += " a" + QByteArray::number(i) + "=\"\"";
        defaults += " a" + QByteArray::number(i) + " CDATA 'v'";
    }
    const QByteArray tag = "<p" + attributes + ">inside</p>";
    const QByteArray wordBody =
        "<w:document xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main'>"
        "<w:body><w:p" +
        attributes + "><w:r><w:t>inside</w:t></w:r></w:p></w:body></w:document>";
    struct Case
    {
        QString file;
        QString text;
    };
    const std::vector<Case> cases = {
        {f.write("tag.xml", "<r>before" + tag + "after</r>"), "beforeinsideafter"},
        {f.write("tag.xhtml", "<html><body>before" + tag + "after</body></html>"),
         "beforeinsideafter"},
        {f.write("tag.html", "<html><body>before" + tag + "after</body></html>"),
         "beforeinsideafter"},
        {f.write("dtd.xml", "<!DOCTYPE r [<!ATTLIST p" + defaults + "><!ENTITY e '" + tag +
                                "'>]><r>before<p/>&e;after</r>"),
         "beforeinsideafter"},
        {makeDocx(f, "tag.docx", wordBody), "inside"},
        {makeEpub(f, "tag.epub", "<html><body>" + tag + "</body></html>"),
         "TwoSecond text\ninside"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QFileInfo(c.file).fileName().toStdString());
        const ContentResult r = get_content(c.file);
        EXPECT_EQ(r.error, QString());
        EXPECT_EQ(r.warning, QString());
        EXPECT_EQ(r.text, c.text);
    }
}

// A small EPUB that lists one large chapter many times reads it once.
TEST(MarkupCost, EpubReadsAChapterListedTwiceOnce)
{
    Fixtures f;
    QByteArray manifest;
    for (int i = 0; i < 12; ++i)
        manifest += "<item id='c" + QByteArray::number(i) + "' href='" + (i % 2 ? "./" : "") +
                    "text/one.xhtml' media-type='application/xhtml+xml'/>";
    RepeatedMember chapter{"<html><body><p>", "word ", "</p></body></html>", 400000};
    const QString book =
        f.zip("twelve.epub",
              {{"mimetype", "application/epub+zip"},
               {"META-INF/container.xml",
                "<container xmlns='urn:oasis:names:tc:opendocument:xmlns:container'><rootfiles>"
                "<rootfile full-path='OEBPS/content.opf'/></rootfiles></container>"},
               {"OEBPS/content.opf", "<package xmlns='http://www.idpf.org/2007/opf'><manifest>" +
                                         manifest + "</manifest></package>"},
               {"OEBPS/text/one.xhtml", QByteArray()}},
              {{"OEBPS/text/one.xhtml", &chapter}});
    EXPECT_LT(QFileInfo(book).size(), 64 * 1024);
    const ContentResult r = get_content(book);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.text.size(), 5 * 400000);
    EXPECT_TRUE(r.text.startsWith("word word ")) << r.text.left(20).toStdString();
}
