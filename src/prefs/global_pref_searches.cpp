// The Searches page: two group boxes of read-only, centred fields.
#include "prefs/global_pref_searches.h"

#include "base/global.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lexmera {
namespace {

// One field of a group: an object name for the edit and the label text shown beside it.
struct Row
{
    const char *field;
    const char *label;
};

// Rows keep their given order: the edit goes in column 0, the label in column 1, and column 1
// takes the spare width.
QGroupBox *fieldGroup(const QString &title, std::initializer_list<Row> rows)
{
    auto *group = new QGroupBox(title);
    auto *grid = new QGridLayout(group);
    int r = 0;
    for (const Row &row : rows) {
        auto *edit = new QLineEdit;
        edit->setObjectName(QLatin1String(row.field));
        // Read-only: the values are shown here, not edited.
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignCenter);
        edit->setMaximumWidth(120);
        grid->addWidget(edit, r, 0);
        // Labels are UTF-8 literals; only the edit gets an object name.
        grid->addWidget(new QLabel(QString::fromUtf8(row.label)), r, 1);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    return group;
}

} // namespace

SearchSettings::SearchSettings(QWidget *parent)
    : FramedSettingsPage(QStringLiteral("Search Settings"), QStringLiteral("searches"),
                         &Global::Wildcards(), parent)
{
    // No Reset button, since every field on this page is read-only.
    pushButtonReset->hide();
    bodyLayout()->addWidget(
        fieldGroup(QStringLiteral("Wildcards"),
                   {{"lineEditAnyOneChar", "Any one character"},
                    {"lineEditZeroMoreChars", "Zero or more characters"},
                    {"lineEditOneMoreChars", "One or more characters"},
                    {"lineEditAlternatives", "Alternatives (comma separated in brackets)"},
                    {"lineEditOr", "Search term 'OR'"}}));
    bodyLayout()->addWidget(
        fieldGroup(QStringLiteral("Other characters"),
                   {{"lineEditEscape", "Escape for wildcard characters, e.g., \\?, \\*,. \\+"},
                    {"lineEditHeadword", "Lemma/Headword search, e.g., {be}"}}));
    bodyLayout()->addStretch();
    // Called after both groups are in the body, so it finds every field.
    setupInterface();
}

} // namespace lexmera
