// Layout and binding shared by the settings pages built here.
#include "prefs/framed_settings_page.h"

#include "widgets/bold_label.h"
#include "widgets/settings_io.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lexmera {

QGroupBox *stackedGroup(const QString &title, const QList<QWidget *> &widgets)
{
    // The layout is owned by the group, and adding a widget reparents it to the group.
    auto *group = new QGroupBox(title);
    auto *layout = new QVBoxLayout(group);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return group;
}

FramedSettingsPage::FramedSettingsPage(const QString &title, const QString &key,
                                       SettingsClass *settings, QWidget *parent)
    : SettingsPage(key, settings, parent)
{
    auto *layout = new QVBoxLayout(this);
    m_heading = new QHBoxLayout;
    headingLabel = boldLabel(title);
    // The stretch between the title and the base class's Reset button pushes Reset to the right
    // edge.
    m_heading->addWidget(headingLabel);
    m_heading->addStretch();
    m_heading->addWidget(pushButtonReset);
    layout->addLayout(m_heading);
    m_body = new QVBoxLayout;
    // Stretch factor 1 gives the body all spare height, keeping the button box at the bottom.
    layout->addLayout(m_body, 1);
    layout->addWidget(buttonBox);
}

void FramedSettingsPage::addHeadingNote(const QString &text)
{
    // Wrapped, so that a long note does not widen the dialog.
    auto *note = new QLabel(text);
    note->setWordWrap(true);
    // Each note goes in at index 1, right after the title. Adding A and then B gives the order
    // title, B, A, Reset.
    m_heading->insertWidget(1, note, 1);
}

QVBoxLayout *FramedSettingsPage::addScrollArea()
{
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // The contents follow the area's width, so only the height scrolls. Zero margins keep the
    // controls aligned with the rest of the page.
    area->setWidgetResizable(true);
    auto *contents = new QWidget;
    auto *layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 0);
    area->setWidget(contents);
    m_body->addWidget(area, 1);
    return layout;
}

void FramedSettingsPage::setupInterface()
{
    // The controls are bound and filled before the base takes its snapshot, so the snapshot holds
    // the stored values.
    bindSettings();
    SettingsPage::setupInterface();
}

void FramedSettingsPage::bindSettings()
{
    // The old binding is deleted so that only one SettingsIO drives the controls. Deleting a null
    // QPointer does nothing.
    delete settingsIO;
    settingsIO = new SettingsIO(this, settingsGroup());
    const Status filled = settingsIO->setValues();
    if (!filled)
        postStatusWarning(this, filled.error().text(), false);
}

} // namespace lexmera
