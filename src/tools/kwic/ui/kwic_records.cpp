// KWIC records from the KWIC settings.
#include "tools/kwic/ui/kwic_records.h"

#include "base/global.h"
#include "search/ui/advanced_search_settings.h"
#include "search/ui/search_records.h"
#include "tools/kwic/engine/kwic_settings.h"

#include <QRegularExpression>

namespace lexmera {
namespace kwic {

namespace {

SettingsClass &controllers()
{
    return kwic_settings::Controllers();
}

SettingsClass &preferences()
{
    return kwic_settings::Preferences();
}

void fillSortFields(KwicParams &p)
{
    // Read once, so every label below swaps sides the same way.
    const bool rtl = rightToLeft();
    const SettingsClass &c = controllers();
    p.sort_1 = swap_label(c.toString(QStringLiteral("comboBoxSort1")), rtl);
    p.sort_2 = swap_label(c.toString(QStringLiteral("comboBoxSort2")), rtl);
    p.sort_3 = swap_label(c.toString(QStringLiteral("comboBoxSort3")), rtl);
    p.sort_style = swap_label(c.toString(QStringLiteral("comboBoxSortStyle")), rtl);
    p.sort_option = c.toString(QStringLiteral("comboBoxSortOption"));
    p.hide_search_query = preferences().toBool(QStringLiteral("checkBoxHideHit"));
    // 10 is passed as the default for an unset context size.
    p.span_size = c.toInt(QStringLiteral("spinBoxContextSize"), 10);
    // "All hits" becomes "-1" and "200 random hits" becomes "200" before toInt. A label that
    // yields no number gives 0.
    p.results_set = swap_label(c.toString(QStringLiteral("comboBoxRandomSetSize")), rtl).toInt();
    p.list_type = preferences().toString(QStringLiteral("comboBoxListType")).toLower();
    // The list type is lowercased first, and an empty value falls back to "type".
    if (p.list_type.isEmpty())
        p.list_type = QStringLiteral("type");
    p.use_query_ast = Global::General().toBool(QStringLiteral("useQueryAST"), true);
}

} // namespace

bool rightToLeft()
{
    // The LTR button defaults to on, so direction is right-to-left only when the setting turns it
    // off.
    return !Global::Direction().toBool(QStringLiteral("radioButtonLTR"), true);
}

QString swap_label(const QString &text, bool rtl)
{
    static const QRegularExpression number(QStringLiteral("[0-9]+"));
    static const QRegularExpression position(QStringLiteral("^([1-5])([LR])$"));
    // Display labels are mapped to engine names; any label not listed is returned unchanged.
    if (text == QLatin1String("All hits"))
        return QStringLiteral("-1");
    // The first run of digits is taken, so "500 random hits" gives "500". Without digits the
    // capture is empty.
    if (text.contains(QLatin1String("random hits")))
        return number.match(text).captured();
    if (text == QLatin1String("Row ID"))
        return QStringLiteral("doc_token_id");
    if (text == QLatin1String("File"))
        return QStringLiteral("doc_file_name");
    if (text == QLatin1String("File ID"))
        return QStringLiteral("doc_id");
    if (text == QLatin1String("Order by freq"))
        return QStringLiteral("freq");
    if (text == QLatin1String("Order by value"))
        return QStringLiteral("value");
    // The centre column "C" becomes "R0" and is not swapped for right-to-left.
    if (text == QLatin1String("C"))
        return QStringLiteral("R0");
    // Position labels "1L" to "5R" become side then number. "2L" gives "L2", or "R2" when
    // right-to-left.
    const QRegularExpressionMatch m = position.match(text);
    if (m.hasMatch()) {
        QString side = m.captured(2);
        if (rtl)
            side = side == QLatin1String("L") ? QStringLiteral("R") : QStringLiteral("L");
        return side + m.captured(1);
    }
    return text;
}

KwicRecords buildKwicRecords(const QString &corpusPath, int pageSize, bool explain)
{
    KwicRecords r;
    // The shared search builder first fills params, context and SQL from the KWIC and
    // advanced-search controllers; the sort fields are then laid over them.
    fillSearchRecords({controllers(), dialog_adv_search_settings::Controllers(), corpusPath, true},
                      r.params, r.context, r.sql);
    fillSortFields(r.params);
    r.params.page_size = pageSize;
    r.params.page_start = 1;
    r.params.debug_query_plan = explain;
    return r;
}

KwicParams buildCollocateRecord(const QString &corpusPath)
{
    KwicParams p;
    p.corpus_path = corpusPath;
    fillSortFields(p);
    p.search_with_case = controllers().toBool(QStringLiteral("checkBoxCase"));
    return p;
}

QMap<QString, QString> sortColumnColors()
{
    QMap<QString, QString> colors;
    const SettingsClass &c = controllers();
    // With no sort, no column is coloured.
    if (c.toString(QStringLiteral("comboBoxSortOption")) == QLatin1String(kSortOptionNoSort))
        return colors;
    const bool rtl = rightToLeft();
    const char *const defaults[3] = {kwic_settings::kDefaultLevelColor1,
                                     kwic_settings::kDefaultLevelColor2,
                                     kwic_settings::kDefaultLevelColor3};
    for (int level = 1; level <= 3; ++level) {
        // Keys use the same swapped names as the sort fields. If two levels sort on one column,
        // the later level's colour replaces the earlier one in the map.
        const QString key =
            swap_label(c.toString(QStringLiteral("comboBoxSort%1").arg(level)), rtl);
        colors.insert(key,
                      kwic_settings::htmlColor(
                          preferences().toString(QStringLiteral("labelLevelColor%1").arg(level)),
                          QString::fromLatin1(defaults[level - 1])));
    }
    return colors;
}

QString mainHitColor()
{
    // The fallback colour is used when the stored main colour is missing or unusable to htmlColor.
    return kwic_settings::htmlColor(Global::Colors().toString(QStringLiteral("labelMainColor")),
                                    QStringLiteral("#3773ff"));
}

} // namespace kwic
} // namespace lexmera
