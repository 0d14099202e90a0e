// FileSettingsViewer: the File View page of the Tool Settings dialog: the
// display type (the list type the document is shown in) and the system prompt
// of "AI Search", bound to file_settings Preferences, on the shared settings
// page of the list tabs. Edits are written at once and show at the next
// rendering of the document; Apply reports "file" and closes the dialog;
// Reset brings back the values of the moment the page was last shown.
// Interface thread only.
#pragma once

#include "search/ui/search_settings_page.h"

class QPlainTextEdit;

namespace lexmera {

class FileSettingsViewer : public SearchSettingsPage
{
    Q_OBJECT
public:
    // PARENT: the Tool Settings dialog, or none.
    explicit FileSettingsViewer(QWidget *parent = nullptr);

    // The shared set-up; the list shows the stored list type whether the tab
    // stored it in lower case or the page in display form.
    void setupInterface() override;

    QPlainTextEdit *plainTextEditSystemPrompt = nullptr;
};

} // namespace lexmera
