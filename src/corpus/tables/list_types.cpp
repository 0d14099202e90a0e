// List types from an `indexer_type`; see list_types.h.
#include "corpus/tables/list_types.h"

namespace lexmera {

namespace {

// Adds COMBINED only when every part in NEEDED is already in TYPES and COMBINED is not; a word
// tool also gets CONFLATED right after it. For example, TYPES [type] with NEEDED {type, pos}
// returns at once.
void appendCombination(QStringList &types, const QStringList &needed, const QString &combined,
                       const QString &conflated, bool word_tool)
{
    for (const QString &part : needed) {
        if (!types.contains(part))
            return;
    }
    // Guards against a second copy when the indexer_type parts already named the combination
    // literally.
    if (types.contains(combined))
        return;
    types.append(combined);
    if (word_tool)
        types.append(conflated);
}

} // namespace

QStringList create_list_types(const QStringList &list_types, bool word_tool)
{
    const QString type = QStringLiteral("type");
    const QString pos = QStringLiteral("pos");
    const QString headword = QStringLiteral("headword");

    // Each part is trimmed and lower-cased; empty parts and repeats are dropped, and first
    // occurrences keep their order. For example, " Type_POS_" gives [type, pos].
    QStringList types;
    for (const QString &part : list_types) {
        const QString lower = part.trimmed().toLower();
        if (!lower.isEmpty() && !types.contains(lower))
            types.append(lower);
    }
    // "word" is the indexer_type of quick corpora: a plain word list.
    if (types.removeAll(QStringLiteral("word")) > 0 && !types.contains(type))
        types.append(type);

    appendCombination(types, {type, pos}, QStringLiteral("type+pos"), QStringLiteral("type+[pos]"),
                      word_tool);
    appendCombination(types, {type, headword}, QStringLiteral("type+headword"),
                      QStringLiteral("headword+[type]"), word_tool);
    // Needs all three base types, so it follows the pairs; with word_tool it adds
    // "headword+[type]+[pos]".
    appendCombination(types, {type, pos, headword}, QStringLiteral("type+pos+headword"),
                      QStringLiteral("headword+[type]+[pos]"), word_tool);
    appendCombination(types, {pos, headword}, QStringLiteral("headword+pos"),
                      QStringLiteral("headword+[pos]"), word_tool);

    // Each known item present is moved to the end in this order, so unknown parts stay in front in
    // their own order. For example, "lemma_pos_type" becomes [lemma, pos, type, type+pos] and then
    // [lemma, type, type+pos, pos].
    static const QStringList fixedOrder = {QStringLiteral("type"),
                                           QStringLiteral("type+pos"),
                                           QStringLiteral("type+[pos]"),
                                           QStringLiteral("type+headword"),
                                           QStringLiteral("type+pos+headword"),
                                           QStringLiteral("pos"),
                                           QStringLiteral("headword"),
                                           QStringLiteral("headword+[type]"),
                                           QStringLiteral("headword+pos"),
                                           QStringLiteral("headword+[pos]"),
                                           QStringLiteral("headword+[type]+[pos]")};
    for (const QString &item : fixedOrder) {
        // Parts are unique by now, so removeOne takes the only copy.
        if (types.removeOne(item))
            types.append(item);
    }
    return types;
}

QStringList listTypesForIndexerType(const QString &indexer_type, bool word_tool)
{
    if (indexer_type.trimmed().isEmpty())
        return {};
    // Splitting keeps empty parts, and create_list_types drops them.
    return create_list_types(indexer_type.split('_'), word_tool);
}

} // namespace lexmera
