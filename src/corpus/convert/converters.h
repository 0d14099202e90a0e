// The converters of the corpus input formats: each reads one file and returns
// its text as one Unicode string, or an error text (read_result.h). get_content
// picks one by extension; callers normally go through it. None throws, none
// keeps state between calls; all may run on any thread, one file at a time.
// Line ends in the text are "\n".
#pragma once

#include "corpus/convert/read_result.h"

namespace lexmera {

class WordAutomation;

// Text nodes of the HTML document in order, joined with nothing, leaving out
// script, style and template contents, ruby annotations (rt, rp), comments
// and the doctype. The file is decoded with the options.
ContentResult convert_html_to_txt(const QString &path, const ContentReadOptions &options);

// All character data (CDATA included) of the XML or XHTML file in order,
// parsed in recovering mode without network access, external entities or DTDs.
ContentResult convert_xml_to_txt(const QString &path, const ContentReadOptions &options);

// The subtitle texts of an SRT file, one line per subtitle. A block that does
// not parse fails the file ("Exception: invalid SRT block #N").
ContentResult convert_srt_to_txt(const QString &path, const ContentReadOptions &options);

// The lines of a MicroDVD SUB file without their {start}{end} frame pairs and
// trailing white space; style codes such as "|" stay.
ContentResult convert_sub_to_txt(const QString &path, const ContentReadOptions &options);

// The body paragraphs of a DOCX document (tables' paragraphs included), in
// order, joined with "\n". Failures: "Exception: ...".
ContentResult convert_docx_to_txt(const QString &path);

// The texts of the book's (X)HTML documents in manifest order joined with
// "\n"; each is decoded with ENCODING, undecodable bytes becoming U+FFFD.
ContentResult convert_epub_to_txt(const QString &path, const QString &encoding);

// The text of every page that could be read. Pages that fail are listed in the
// error text under a summary line; the text of the other pages is kept. The
// file is read in place, as the pages need it, whatever its size.
ContentResult convert_pdf_to_txt(const QString &pdf_path);

// A Word document through Word's automation; where none exists (every system
// but Windows) it fails with "Exception: .doc conversion is only supported on
// Windows." The second form takes the automation to use (tests).
ContentResult convert_doc_to_txt(const QString &path);
ContentResult convert_doc_to_txt(const QString &path, WordAutomation *word);

} // namespace lexmera
