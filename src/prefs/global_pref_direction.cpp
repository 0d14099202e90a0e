// The Language Direction page: one group box with the pair and "Arabic".
#include "prefs/global_pref_direction.h"

#include "base/global.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lexmera {

// The page edits Global.Direction; the two strings are its title and its short key.
DirectionSettings::DirectionSettings(QWidget *parent)
    : FramedSettingsPage(QStringLiteral("Language Settings"), QStringLiteral("direction"),
                         &Global::Direction(), parent)
{
    QVBoxLayout *body = addScrollArea();
    radioButtonLTR = namedButton<QRadioButton>("radioButtonLTR", QStringLiteral("Left-to-right"));
    radioButtonRTL = namedButton<QRadioButton>("radioButtonRTL", QStringLiteral("Right-to-left"));
    checkBoxArabic = namedButton<QCheckBox>("checkBoxArabic", QStringLiteral("Arabic"));
    QGroupBox *group = stackedGroup(QStringLiteral("Language Direction"),
                                    {radioButtonLTR, radioButtonRTL, checkBoxArabic});
    body->addWidget(group);
    // The stretch below keeps the group at the top when the scroll area is taller than its
    // content.
    body->addStretch();
    // Called last, once all three controls exist and sit in the layout.
    setupInterface();
}

} // namespace lexmera
