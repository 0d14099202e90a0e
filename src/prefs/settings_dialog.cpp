// The form, the category list and the page switching of the settings dialogs.
#include "prefs/settings_dialog.h"

#include "base/get_base_names.h"
#include "base/global.h"
#include "widgets/web_grip_splitter.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lexmera {

SettingsDialog::SettingsDialog(const QString &title, const QString &indexField, bool refillOnShow,
                               QWidget *parent)
    : QDialog(parent), m_indexField(indexField), m_refillOnShow(refillOnShow)
{
    setObjectName(QStringLiteral("Dialog"));
    setWindowTitle(title);
    setWindowIcon(QIcon(GetBaseNames().get_resource_path(QStringLiteral("icons/Lexmera.png"))));

    auto *layout = new QVBoxLayout(this);
    splitter = new WebGripSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(16);
    // Neither side can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);

    auto *categoryColumn = new QWidget;
    auto *categoryLayout = new QVBoxLayout(categoryColumn);
    categoryLayout->setContentsMargins(0, 0, 0, 0);
    auto *category = new QLabel(QStringLiteral("Category"));
    QFont bold = category->font();
    bold.setBold(true);
    category->setFont(bold);
    listWidget = new QListWidget;
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setMinimumWidth(150);
    listWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    categoryLayout->addWidget(category);
    categoryLayout->addWidget(listWidget);

    stackedWidget = new QStackedWidget;
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    splitter->addWidget(categoryColumn);
    splitter->addWidget(stackedWidget);
    // The first sizes give one part to the categories and four parts to the pages.
    splitter->setSizes({100, 400});
    layout->addWidget(splitter);

    // Read once here. Both addSettings and finishWindow select from this value.
    currentSettingIndex = Global::General().toInt(m_indexField);
}

int SettingsDialog::rememberedRow() const
{
    // Clamps a stale value: with five pages, a stored 7 or -1 both give row 0.
    return currentSettingIndex >= 0 && currentSettingIndex < settings.size() ? currentSettingIndex
                                                                             : 0;
}

void SettingsDialog::addSettings()
{
    // The list rows follow `settings` in order, so a list row is also an index into `settings`,
    // which switchSetting relies on.
    for (const auto &entry : settings) {
        listWidget->addItem(entry.first);
        stackedWidget->addWidget(entry.second);
    }
    listWidget->setCurrentRow(rememberedRow());
}

void SettingsDialog::finishWindow()
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // Shows the remembered page and writes its row back before the window gets its final size.
    switchSetting(rememberedRow());
    resize(800, 600);
}

void SettingsDialog::switchSetting(int row)
{
    // A row of -1 (no current row) or a stale row is ignored, so a row outside the list is never
    // stored.
    if (row < 0 || row >= settings.size())
        return;
    SettingsPage *page = settings.at(row).second;
    stackedWidget->setCurrentWidget(page);
    // Only a dialog built with refillOnShow rebuilds the page's controls from its settings on
    // every visit.
    if (m_refillOnShow)
        page->setupInterface();
    if (QPushButton *apply = page->applyButton())
        apply->setFocus();
    // Stored after the page is shown, so the dialog opens on this row next time.
    Global::General().set(m_indexField, row);
}

void SettingsDialog::close_dialog()
{
    // Emitted before accept(), with the size the window has at closing.
    emit signalCloseDialog(size());
    accept();
}

SettingsPage *SettingsDialog::page(const QString &label) const
{
    // Linear search; when two labels are equal, the first one wins.
    for (const auto &entry : settings) {
        if (entry.first == label)
            return entry.second;
    }
    return nullptr;
}

} // namespace lexmera
