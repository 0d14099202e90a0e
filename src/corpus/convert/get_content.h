// convert/: reading inputs. The converters of the document formats behind
// get_content (this header), the text codecs, and the readers of delimited
// files (csv_reader.h, csv_sniffer.h) and of SRT transcripts (srt.h). Each
// turns a file into text or rows; none knows a corpus file or its tables
// (store/, tables/), and the only part of tokens/ it uses is code-point
// counting.
//
// get_content: the one entry through which the corpus creator reads an input
// file, whatever its format. It picks the converter by the lower-cased
// extension (".doc", ".docx", ".html", ".pdf", ".srt", ".sub", ".xml",
// ".xhtml", ".epub"); every other file (".txt", ".tsv", ".csv", ".htm", ...)
// is read as plain text in the corpus encoding.
#pragma once

#include "corpus/convert/read_result.h"

namespace lexmera {

// The text of DOC_PATH and an error text (empty when it was read). Never
// throws; safe on any thread. OPTIONS is a copy of the corpus encoding and the
// encoding-error mode taken when the build started. Every kind but DOCX,
// EPUB, PDF and DOC is read whole, so a file of those kinds larger than the
// limit (kMaxWholeFileBytes) fails with the sentence that names its size and
// the limit, and one that changes while it is read with the sentence that
// says so (text_codec.h); DOCX and EPUB are read by member, up to what their
// members may unpack to (zip_reader.h), PDF page by page from the file itself.
ContentResult get_content(const QString &doc_path,
                          const ContentReadOptions &options = ContentReadOptions());

} // namespace lexmera
