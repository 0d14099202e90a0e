// The slot-value and whitespace rules shared by clusters and n-grams.
#include "tools/ngram/engine/lexical_slots.h"

namespace lexmera {
namespace lexslots {

// Built once on first call and returned by reference, so every caller sees the same seven texts in
// the same order.
const QStringList &plainListTypes()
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

bool isPlainListType(const QString &listType)
{
    return plainListTypes().contains(listType);
}

QStringList listTypeParts(const QString &listType)
{
    // A text outside the seven yields no parts, which is how slotValueSql ends with none for it.
    if (!isPlainListType(listType))
        return {};
    // For example "type+pos+headword" splits into "type", "pos", "headword".
    return listType.split(QLatin1Char('+'));
}

std::optional<QString> slotValueSql(const QString &listType, bool caseSensitive,
                                    const std::function<QString(const QString &column)> &column)
{
    const QStringList parts = listTypeParts(listType);
    if (parts.isEmpty())
        return std::nullopt;
    QStringList expressions;
    for (const QString &part : parts) {
        // Only the type part depends on the Case option; "pos" and "headword" are passed to COLUMN
        // under their own names.
        if (part == QLatin1String("type"))
            expressions << column(caseSensitive ? QStringLiteral("type")
                                                : QStringLiteral("type_lc"));
        else
            expressions << column(part);
    }
    // For example "headword+pos" with COLUMN mapping c to "S0_" + c gives "S0_headword || '_' ||
    // S0_pos".
    return expressions.join(QStringLiteral(" || '_' || "));
}

QString whitespaceSeparatorCondition(const QString &typeWsExpression)
{
    // The expression is placed as REGEXP's second argument, after the pattern, exactly as given.
    return QStringLiteral("REGEXP('^ +$', %1)").arg(typeWsExpression);
}

} // namespace lexslots
} // namespace lexmera
