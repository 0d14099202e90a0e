// The Restore Settings page: one group box with the Yes/No pair.
#include "prefs/global_pref_restore.h"

#include "base/global.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lexmera {

// The page edits Global.Restore; the two strings are its title and its short key.
RestoreSettings::RestoreSettings(QWidget *parent)
    : FramedSettingsPage(QStringLiteral("Restore Settings"), QStringLiteral("restore"),
                         &Global::Restore(), parent)
{
    QVBoxLayout *body = addScrollArea();
    radioButtonRestoreYes =
        namedButton<QRadioButton>("radioButtonRestoreYes", QStringLiteral("Yes"));
    radioButtonRestoreNo = namedButton<QRadioButton>("radioButtonRestoreNo", QStringLiteral("No"));
    QGroupBox *group = stackedGroup(QStringLiteral("Restore Previous Session"),
                                    {radioButtonRestoreYes, radioButtonRestoreNo});
    body->addWidget(group);
    // The stretch keeps the group at the top of the scroll area.
    body->addStretch();
    // Called last, once both buttons exist and sit in the layout.
    setupInterface();
}

} // namespace lexmera
