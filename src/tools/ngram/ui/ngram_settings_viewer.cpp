// The N-Gram tab's settings page.
#include "tools/ngram/ui/ngram_settings_viewer.h"

#include "tools/ngram/engine/ngram_settings.h"

#include <QVBoxLayout>

namespace lexmera {

// Builds the N-Gram settings page on SearchSettingsPage, titled "N-gram Settings", keyed "ngram"
// and bound to the N-Gram Preferences. It holds the display-values group for the two show
// checkboxes, a Filter Options group with the whitespace-separator checkbox stored under
// checkBoxOnlyTrueNgrams, and the system-prompt editor.
NgramSettingsViewer::NgramSettingsViewer(QWidget *parent)
    : SearchSettingsPage(QStringLiteral("N-gram Settings"), QStringLiteral("ngram"),
                         &ngram_settings::Preferences(), parent)
{
    addDisplayValuesGroup(&checkBoxShowRawValues, &checkBoxShowNormValues);
    checkBoxOnlyTrueNgrams =
        addCheckBox(addGroup(QStringLiteral("Filter Options")),
                    QStringLiteral("Only include ngrams with whitespace separators"),
                    QStringLiteral("checkBoxOnlyTrueNgrams"));
    plainTextEditSystemPrompt = addSystemPromptGroup();
}

} // namespace lexmera
