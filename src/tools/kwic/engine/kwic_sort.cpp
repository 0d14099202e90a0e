// Sort keys, slotNames, display forms and the orders of stored KWIC hits.
#include "tools/kwic/engine/kwic_sort.h"

#include <QRegularExpression>

namespace lexmera {
namespace kwic {

// These three texts are the only ORDER BY bodies accepted; acceptedSortValues matches a string
// against them exactly. Frequency order puts larger S1, S2, S3 first within each key, and kwic_id
// breaks ties.
const char *const kOrderNoSort = "corpus_id ASC";
const char *const kOrderValue = "sort_key_1 ASC,sort_key_2 ASC,sort_key_3 ASC";
const char *const kOrderFreq =
    "S1 DESC,sort_key_1 ASC,S2 DESC,sort_key_2 ASC,S3 DESC,sort_key_3 ASC,kwic_id ASC";

namespace {

// Each name is split on '+' and each piece becomes a column name in displayExpression, so only
// listed names ever reach the SQL text.
const QStringList &knownListTypes()
{
    static const QStringList types = {QStringLiteral("type"),
                                      QStringLiteral("pos"),
                                      QStringLiteral("headword"),
                                      QStringLiteral("type+pos"),
                                      QStringLiteral("type+headword"),
                                      QStringLiteral("headword+pos"),
                                      QStringLiteral("type+pos+headword")};
    return types;
}

// Wrapping in COALESCE keeps a NULL column or a missing neighbour from turning the whole ||
// concatenation into NULL.
QString part(const QString &alias, const QString &column)
{
    return QStringLiteral("COALESCE(%1.%2, '')").arg(alias, column);
}

} // namespace

std::optional<int> slotOffset(const QString &name)
{
    // "L3" gives -3, "R0" gives 0, and "R12" gives 12. "L0", lowercase letters and numbers of five
    // or more digits give nothing.
    static const QRegularExpression re(QStringLiteral("^([LR])(\\d{1,4})$"));
    const auto m = re.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    const int n = m.captured(2).toInt();
    if (m.captured(1) == QLatin1String("L"))
        return n >= 1 ? std::optional<int>(-n) : std::nullopt;
    return n;
}

// A span of 2 gives L2, L1, R0, R1: left slots count down to the hit, and right slots start at the
// hit itself (R0). A span of 0 gives an empty list.
QStringList get_slot_col_names(int spanSize)
{
    QStringList names;
    for (int i = spanSize; i >= 1; --i)
        names << QStringLiteral("L%1").arg(i);
    for (int i = 0; i < spanSize; ++i)
        names << QStringLiteral("R%1").arg(i);
    return names;
}

QString get_sort_values(const KwicParams &params)
{
    if (!params.sorts())
        return QString::fromLatin1(kOrderNoSort);
    if (params.sort_style == QLatin1String(kSortStyleFreq))
        return QString::fromLatin1(kOrderFreq);
    return QString::fromLatin1(kOrderValue);
}

// Unknown text falls back to corpus order. kwic_id is appended unless it is already there
// (frequency order ends on it), so every order is total and pages never overlap. Alias "K" turns
// "corpus_id ASC" into "K.corpus_id ASC,K.kwic_id ASC".
QString readOrderTerms(const QString &sortValues, const QString &tableAlias)
{
    QStringList terms = acceptedSortValues(sortValues).split(QLatin1Char(','));
    if (!terms.contains(QStringLiteral("kwic_id ASC")))
        terms << QStringLiteral("kwic_id ASC");
    if (!tableAlias.isEmpty()) {
        for (QString &t : terms)
            t.prepend(tableAlias + QLatin1Char('.'));
    }
    return terms.join(QLatin1Char(','));
}

QString acceptedSortValues(const QString &sortValues)
{
    for (const char *known : {kOrderNoSort, kOrderValue, kOrderFreq}) {
        if (sortValues == QLatin1String(known))
            return sortValues;
    }
    return QString::fromLatin1(kOrderNoSort);
}

QString acceptedListType(const QString &listType)
{
    return knownListTypes().contains(listType) ? listType : QStringLiteral("type");
}

// Each index lists the same columns in the same directions as readOrderTerms, so a paged read can
// walk the index instead of sorting.
KwicOrderIndex orderIndexFor(const QString &sortValues)
{
    const QString accepted = acceptedSortValues(sortValues);
    if (accepted == QLatin1String(kOrderFreq))
        return {QStringLiteral("kwic_freq_sort_idx"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS kwic_freq_sort_idx ON kwic (S1 DESC, "
                               "sort_key_1 ASC, S2 DESC, sort_key_2 ASC, S3 DESC, sort_key_3 "
                               "ASC, kwic_id ASC)")};
    if (accepted == QLatin1String(kOrderValue))
        return {QStringLiteral("kwic_value_sort_idx"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS kwic_value_sort_idx ON kwic "
                               "(sort_key_1, sort_key_2, sort_key_3, kwic_id)")};
    return {QStringLiteral("kwic_corpus_sort_idx"),
            QStringLiteral(
                "CREATE INDEX IF NOT EXISTS kwic_corpus_sort_idx ON kwic (corpus_id, kwic_id)")};
}

// Any name that is not a slot or a known document column yields the literal NULL, which gives
// every row the same key.
QString sortKeyExpression(const QString &sortColumn, bool caseSensitive)
{
    if (slotOffset(sortColumn))
        return part(sortColumn, caseSensitive ? QStringLiteral("type") : QStringLiteral("type_lc"));
    if (sortColumn == QLatin1String("doc_id"))
        return QStringLiteral("R0.doc_id");
    if (sortColumn == QLatin1String("doc_token_id"))
        return QStringLiteral("R0.doc_token_id");
    if (sortColumn == QLatin1String("doc_file_name"))
        return QStringLiteral("D.doc_file_name");
    return QStringLiteral("NULL");
}

// The first subquery looks at the row rowid±n away and takes it only if it sits at the matching
// lexical position of the same document. If it does not, the second subquery searches by position,
// and '' is used when none exists. For slot L2 with offset -2, the first lookup checks rowid =
// R0.rowid - 2 AND doc_lex_token_id = R0.doc_lex_token_id - 2.
QString slotKeyExpression(const QString &slot, int offset, bool caseSensitive)
{
    const QString column = caseSensitive ? QStringLiteral("type") : QStringLiteral("type_lc");
    const QString op = offset < 0 ? QStringLiteral("-") : QStringLiteral("+");
    const QString n = QString::number(std::abs(offset));
    const QString position = QStringLiteral("%1.doc_id = R0.doc_id AND %1.doc_lex_token_id = "
                                            "R0.doc_lex_token_id %2 %3")
                                 .arg(slot, op, n);
    return QStringLiteral("COALESCE((SELECT %1.%2 FROM corpus AS %1 WHERE %1.rowid = R0.rowid %3 "
                          "%4 AND %5), (SELECT %1.%2 FROM corpus AS %1 WHERE %5), '')")
        .arg(slot, column, op, n, position);
}

// Only doc_file_name is read from D, so the document table is joined just when a sort key names
// it.
bool sortKeysRequireDocs(const KwicParams &params)
{
    for (const QString &c : {params.sort_1, params.sort_2, params.sort_3}) {
        if (c == QLatin1String("doc_file_name"))
            return true;
    }
    return false;
}

// For alias L1 and "type+pos" this gives (COALESCE(L1.type, '') || '_' || COALESCE(L1.pos, '') ||
// COALESCE(L1.type_ws, '')).
QString displayExpression(const QString &slotAlias, const QString &listType)
{
    const QString lt = acceptedListType(listType);
    const QString sep = QStringLiteral(" || '_' || ");
    QStringList parts;
    for (const QString &field : lt.split(QLatin1Char('+')))
        parts << part(slotAlias, field);
    return QStringLiteral("(%1 || %2)")
        .arg(parts.join(sep), part(slotAlias, QStringLiteral("type_ws")));
}

// Position is matched by document and lexical token index only, so a slot beyond either end of its
// document shows ''.
QString slotDisplaySubquery(const QString &slot, int offset, const QString &docIdExpr,
                            const QString &listType)
{
    const QString op = offset < 0 ? QStringLiteral("-") : QStringLiteral("+");
    return QStringLiteral("COALESCE((SELECT %1 FROM corpus AS %2 WHERE %2.doc_lex_token_id = "
                          "R0.doc_lex_token_id %3 %4 AND %2.doc_id = %5), '')")
        .arg(displayExpression(slot, listType), slot, op)
        .arg(std::abs(offset))
        .arg(docIdExpr);
}

} // namespace kwic
} // namespace lexmera
