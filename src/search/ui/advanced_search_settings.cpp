// Fields and defaults of the advanced-search record.
#include "search/ui/advanced_search_settings.h"

#include <QStringList>

namespace lexmera {
namespace dialog_adv_search_settings {

// Builds the "Controllers" record with each field's type and start value; declare returns the
// class, so the calls chain. Both span fields start at 5. In each radio pair the first button
// starts true (InContext, OR), which keeps the one-true-per-pair rule from the start.
SettingsClass makeDefaults()
{
    SettingsClass c(QStringLiteral("Controllers"));
    c.declare(QStringLiteral("checkBoxWords"), FieldType::Boolean, true)
        .declare(QStringLiteral("checkBoxCase"), FieldType::Boolean, false)
        .declare(QStringLiteral("checkBoxRegex"), FieldType::Boolean, false)
        .declare(QStringLiteral("listWidgetSearchTerms"), FieldType::TextList, QStringList())
        .declare(QStringLiteral("checkBoxContextWords"), FieldType::Boolean, true)
        .declare(QStringLiteral("checkBoxContextCase"), FieldType::Boolean, false)
        .declare(QStringLiteral("checkBoxContextRegex"), FieldType::Boolean, false)
        .declare(QStringLiteral("spinBoxSpanFrom"), FieldType::Integer, 5)
        .declare(QStringLiteral("spinBoxSpanTo"), FieldType::Integer, 5)
        .declare(QStringLiteral("radioButtonInContext"), FieldType::Boolean, true)
        .declare(QStringLiteral("radioButtonNotInContext"), FieldType::Boolean, false)
        .declare(QStringLiteral("listWidgetContextTerms"), FieldType::TextList, QStringList())
        .declare(QStringLiteral("radioButtonOR"), FieldType::Boolean, true)
        .declare(QStringLiteral("radioButtonAND"), FieldType::Boolean, false)
        .declare(QStringLiteral("listWidgetSearchSQL"), FieldType::TextList, QStringList())
        .declare(QStringLiteral("groupBoxListSearch"), FieldType::Boolean, false)
        .declare(QStringLiteral("groupBoxContextSearch"), FieldType::Boolean, false)
        .declare(QStringLiteral("groupBoxSQLSearch"), FieldType::Boolean, false)
        .declare(QStringLiteral("lineEditAddSearchItem"), FieldType::Text, QString())
        .declare(QStringLiteral("lineEditAddContextItem"), FieldType::Text, QString())
        .declare(QStringLiteral("lineEditAddSearchSQL"), FieldType::Text, QString());
    // Returned by value, so each call yields an independent record that Controllers() does not
    // see.
    return c;
}

SettingsClass &Controllers()
{
    // A function-local static is built once, on the first call, and the same object is returned
    // afterwards. Every dialog's edits therefore live until the program ends.
    static SettingsClass record = makeDefaults();
    return record;
}

} // namespace dialog_adv_search_settings
} // namespace lexmera
