// Indexers. Whitespace is the Unicode White_Space property. forEachRow is the
// build's hot path: it walks the text once, makes no flat list and keeps no
// row after handing it on, so a document of any length needs one row of
// memory here.
#include "corpus/tokens/indexers.h"

#include "corpus/tokens/code_points.h"
#include "corpus/tokens/get_regex.h"
#include "corpus/tokens/text_case.h"

#include <unicode/uchar.h>

namespace lexmera {

namespace {

// The fixed following text of every tagged-line row.
const QString kSpace = QStringLiteral(" ");

inline bool isWhiteSpace(QChar c)
{
    const ushort u = c.unicode();
    // Below 0x80 only space and tab, LF, VT, FF and CR (0x09 to 0x0D) count; other units go to
    // ICU's White_Space property.
    if (u < 0x80)
        return u == ' ' || (u >= 0x09 && u <= 0x0D);
    return u_isUWhiteSpace(u);
}

inline bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// Decides how indexDocument counts offsets: without surrogates, UTF-16 units and code points
// agree.
bool hasSurrogates(const QString &text)
{
    for (QChar c : text) {
        if (c.isSurrogate())
            return true;
    }
    return false;
}

// Calls FN(piece, run) for the pieces of TEXT between runs of whitespace, each
// with the run after it; the last piece gets the empty run. A text ending in
// whitespace thus ends with an empty piece and an empty run. FN returns false
// to stop.
template <typename Fn> void forEachWhitespacePair(const QString &text, Fn fn)
{
    const int n = text.size();
    int i = 0;
    while (true) {
        const int pieceStart = i;
        while (i < n && !isWhiteSpace(text.at(i)))
            ++i;
        const int runStart = i;
        while (i < n && isWhiteSpace(text.at(i)))
            ++i;
        if (!fn(text.mid(pieceStart, runStart - pieceStart), text.mid(runStart, i - runStart)))
            return;
        // No whitespace after the piece happens only at the end of the text. Example: "a b " gives
        // ("a", " "), ("b", " "), then ("", "") and stops; an empty text gives one ("", "") call.
        if (i == runStart)
            return;
    }
}

// Calls FN(line) for the pieces of TEXT between runs of CR and LF, including
// an empty last piece after a final line break. FN returns false to stop.
template <typename Fn> void forEachLine(const QString &text, Fn fn)
{
    const int n = text.size();
    int i = 0;
    while (true) {
        const int start = i;
        while (i < n && !isLineBreak(text.at(i)))
            ++i;
        if (!fn(text.mid(start, i - start)))
            return;
        if (i == n)
            return;
        // A whole run of CR and LF is skipped, so "a\r\n\r\nb" gives "a" and "b" with no empty
        // line between them; an empty text gives one empty line.
        while (i < n && isLineBreak(text.at(i)))
            ++i;
    }
}

QString withSingleSpaceMarkers(const QString &text)
{
    // Every "__SP", inside a longer piece too, becomes "_SP", which get_default_token_entry turns
    // into a row with no word; the contains check avoids a copy when there is none.
    if (!text.contains(QLatin1String("__SP")))
        return text;
    QString out = text;
    out.replace(QLatin1String("__SP"), QLatin1String("_SP"));
    return out;
}

// Each row spans its type and then its type_ws from a running position. Example: rows ("", "") and
// ("Hi", " ") get 0 to 0 and 0 to 3.
void setOffsets(TokenEntries *rows, bool countCodePoints)
{
    qint64 pos = 0;
    for (TokenEntry &row : *rows) {
        row.char_start = pos;
        if (countCodePoints)
            pos += codePointLength(row.type) + codePointLength(row.type_ws);
        else
            pos += row.type.size() + row.type_ws.size();
        row.char_end_excl = pos;
    }
}

} // namespace

QString tokenPatternRunFailedMessage()
{
    return QStringLiteral("The token definition could not be applied to the text.");
}

IndexerKind indexerKindFromName(const QString &indexer)
{
    if (indexer == QLatin1String("simple_word_indexer"))
        return IndexerKind::SimpleWord;
    if (indexer == QLatin1String("simple_word_bibertag_indexer"))
        return IndexerKind::TaggedLine;
    return IndexerKind::PosHeadword;
}

QString indexerTypeFor(IndexerKind kind)
{
    return kind == IndexerKind::SimpleWord ? QStringLiteral("type")
                                           : QStringLiteral("type_pos_headword");
}

Result<QStringList> get_simple_word_indexer_tokens(const QString &text, const IcuRegex &pattern)
{
    QStringList out;
    // The leading empty token pairs with the text before the first match. Example: "Hi, you" with
    // [\p{L}]+ gives "", "", "Hi", ", ", "you", "".
    out.append(QString());
    int prevEnd = 0;
    const Status st = pattern.forEachMatch(text, [&](int s, int e) {
        out.append(text.mid(prevEnd, s - prevEnd));
        out.append(text.mid(s, e - s));
        prevEnd = e;
        return true;
    });
    if (!st)
        return makeError(tokenPatternRunFailedMessage(), st.error().message);
    out.append(text.mid(prevEnd));
    return out;
}

QStringList get_default_tokens(const QString &text)
{
    QStringList out;
    forEachWhitespacePair(withSingleSpaceMarkers(text), [&](QString piece, QString run) {
        out.append(std::move(piece));
        out.append(std::move(run));
        return true;
    });
    return out;
}

QStringList get_simple_word_bibertag_indexer_tokens(const QString &text)
{
    QStringList out;
    forEachLine(text, [&](QString line) {
        out.append(std::move(line));
        // Every line gets one space as its following text, whatever break characters ended it.
        out.append(kSpace);
        return true;
    });
    return out;
}

TokenEntry get_simple_word_indexer_token_entry(const QString &token, const QString &following)
{
    TokenEntry row;
    row.type = token;
    row.type_lc = unicodeLower(token);
    row.type_ws = following;
    return row;
}

TokenEntry get_default_token_entry(const QString &token, const QString &following)
{
    TokenEntry row;
    row.type_ws = following;
    // The space marker gives a row with no word that carries only its run.
    if (token == QLatin1String("_SP"))
        return row;
    // The token is split at its first three underscores: "ran_VBD_run" gives type ran, pos VBD,
    // headword run; "ran_VBD" gives a pos only; in "a_B_c_d" the part after the third underscore
    // is dropped.
    const int first = token.indexOf(QLatin1Char('_'));
    if (first < 0) {
        row.type = token;
    } else {
        row.type = token.left(first);
        const int second = token.indexOf(QLatin1Char('_'), first + 1);
        if (second < 0) {
            row.pos = token.mid(first + 1);
        } else {
            row.pos = token.mid(first + 1, second - first - 1);
            const int third = token.indexOf(QLatin1Char('_'), second + 1);
            row.headword = token.mid(second + 1, third < 0 ? -1 : third - second - 1);
        }
    }
    row.type_lc = unicodeLower(row.type);
    return row;
}

TokenEntry get_simple_word_bibertag_indexer_token_entry(const QString &token,
                                                        const QString & /*following*/)
{
    TokenEntry row;
    // FOLLOWING is ignored; the following text is always one space.
    row.type_ws = kSpace;
    const int n = token.size();
    int i = 0;
    // A line such as "ran ^VBD=run" gives type ran, pos VBD, headword run. A line starting with
    // whitespace gives an empty type, that is a blank row, and anything after the second field is
    // ignored.
    while (i < n && !isWhiteSpace(token.at(i)))
        ++i;
    row.type = token.left(i);
    row.type_lc = unicodeLower(row.type);
    const int runStart = i;
    while (i < n && isWhiteSpace(token.at(i)))
        ++i;
    if (i == runStart)
        return row; // no second field
    const int fieldStart = i;
    while (i < n && !isWhiteSpace(token.at(i)))
        ++i;
    const QString field = token.mid(fieldStart, i - fieldStart);
    const int eq = field.indexOf(QLatin1Char('='));
    // A second field without '=' leaves pos and headword empty.
    if (eq < 0)
        return row;
    row.pos = field.left(eq);
    if (row.pos.startsWith(QLatin1Char('^')))
        row.pos.remove(0, 1);
    row.headword = field.mid(eq + 1);
    return row;
}

Result<Indexer> Indexer::create(const QString &indexer, const QString &tokenPattern,
                                int timeLimitSteps)
{
    Indexer out;
    out.m_kind = indexerKindFromName(indexer);
    if (out.m_kind == IndexerKind::SimpleWord) {
        Result<IcuRegex> compiled =
            IcuRegex::compile(tokenPattern, IcuRegex::NoFlags, timeLimitSteps);
        if (!compiled) {
            // validateTokenPattern supplies the message for a failed compile; should it report
            // success, the compile error itself is returned.
            const Status st = validateTokenPattern(tokenPattern);
            return st.ok() ? compiled.error() : st.error();
        }
        // Held as a shared pointer to a const regex, so copies of this Indexer share one compiled
        // pattern.
        out.m_pattern = std::make_shared<const IcuRegex>(std::move(compiled).value());
    }
    return out;
}

Result<QStringList> Indexer::tokenize_content(const QString &text) const
{
    switch (m_kind) {
    case IndexerKind::SimpleWord:
        return get_simple_word_indexer_tokens(text, *m_pattern);
    case IndexerKind::TaggedLine:
        return get_simple_word_bibertag_indexer_tokens(text);
    case IndexerKind::PosHeadword:
        break;
    }
    // PosHeadword falls through the switch to here.
    return get_default_tokens(text);
}

TokenEntry Indexer::token_entry(const QString &token, const QString &following) const
{
    switch (m_kind) {
    case IndexerKind::SimpleWord:
        return get_simple_word_indexer_token_entry(token, following);
    case IndexerKind::TaggedLine:
        return get_simple_word_bibertag_indexer_token_entry(token, following);
    case IndexerKind::PosHeadword:
        break;
    }
    return get_default_token_entry(token, following);
}

Status Indexer::forEachRow(const QString &text, const RowSink &sink) const
{
    switch (m_kind) {
    case IndexerKind::SimpleWord: {
        // A row is handed on once the next match gives its type_ws.
        TokenEntry row; // the leading blank row
        int prevEnd = 0;
        bool going = true;
        const Status st = m_pattern->forEachMatch(text, [&](int s, int e) {
            row.type_ws = text.mid(prevEnd, s - prevEnd);
            if (!sink(row, row.type)) {
                going = false;
                return false;
            }
            row.type = text.mid(s, e - s);
            row.type_lc = unicodeLower(row.type);
            // SINK may have set these fields on the row it was given, and the row is reused for
            // the next token.
            row.pos.clear();
            row.headword.clear();
            prevEnd = e;
            return true;
        });
        // Rows handed on before the failed match run stay handed on.
        if (!st)
            return makeError(tokenPatternRunFailedMessage(), st.error().message);
        // going is false only when SINK stopped; the text after the last match then becomes the
        // final row's type_ws. That row's SINK result is not checked.
        if (going) {
            row.type_ws = text.mid(prevEnd);
            sink(row, row.type);
        }
        break;
    }
    case IndexerKind::TaggedLine:
        forEachLine(text, [&](const QString &line) {
            TokenEntry row = get_simple_word_bibertag_indexer_token_entry(line, kSpace);
            return sink(row, line);
        });
        break;
    case IndexerKind::PosHeadword:
        forEachWhitespacePair(withSingleSpaceMarkers(text),
                              [&](const QString &piece, const QString &run) {
                                  TokenEntry row = get_default_token_entry(piece, run);
                                  return sink(row, piece);
                              });
        break;
    }
    return Status::success();
}

Status Indexer::indexDocument(const QString &text, TokenEntries *rows) const
{
    rows->clear();
    const Status st = forEachRow(text, [rows](TokenEntry &row, const QString &) {
        // Copied, because forEachRow reuses the row it hands on.
        rows->push_back(row);
        return true;
    });
    if (!st)
        return st;
    // Offsets are set after all rows are in; the code-point count is used only when the text holds
    // surrogates.
    setOffsets(rows, hasSurrogates(text));
    return Status::success();
}

} // namespace lexmera
