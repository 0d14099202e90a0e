// The File View search bar: two rows in a frameless scroll area.
#include "tools/file/ui/file_controller.h"

#include "tools/file/engine/file_settings.h"
#include "widgets/bold_label.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>

namespace lexmera {
namespace file_view {

namespace {

// Sets NAME as the object name and hands back the same pointer, so a control is made, named and
// placed in one expression; the names are what the Controllers record and the frame look controls
// up by.
template <typename Widget> Widget *named(Widget *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

// The two rows are built before the frame's calls below, so every named control exists when "Full
// Regex" is added after "Regex" and when bindControls matches controls to the Controllers record;
// connections are made last, after the bound values and the set-up are in place.
Controller::Controller(QWidget *parent) : SearchBarFrame(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // An always-shown bar takes its height whether or not the rows overflow, so the area's height
    // does not change when the window narrows.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scroll);

    auto *contents = new QWidget;
    auto *rows = new QVBoxLayout(contents);
    auto *first = new QHBoxLayout;
    first->addWidget(boldLabel(QStringLiteral("Search Query")));
    first->addWidget(
        named(new QCheckBox(QStringLiteral("Words")), QStringLiteral("checkBoxWords")));
    first->addWidget(named(new QCheckBox(QStringLiteral("Case")), QStringLiteral("checkBoxCase")));
    first->addWidget(
        named(new QCheckBox(QStringLiteral("Regex")), QStringLiteral("checkBoxRegex")));
    first->addWidget(boldLabel(QStringLiteral("Hit Location")));
    spinBoxFileHitLocation = named(new QSpinBox, QStringLiteral("spinBoxFileHitLocation"));
    first->addWidget(spinBoxFileHitLocation);
    first->addStretch();
    rows->addLayout(first);

    auto *second = new QHBoxLayout;
    auto *term = named(new QComboBox, QStringLiteral("comboBoxSearchTerm"));
    term->setEditable(true);
    term->setMinimumWidth(300);
    term->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Stretch 1 gives the term box the second row's spare width, never less than 300 pixels.
    second->addWidget(term, 1);
    second->addWidget(
        named(new QPushButton(QStringLiteral("Start")), QStringLiteral("pushButtonStart")));
    second->addWidget(
        named(new QCheckBox(QStringLiteral("Adv Search")), QStringLiteral("checkBoxAdvSearch")));
    second->addWidget(
        named(new QCheckBox(QStringLiteral("AI Search")), QStringLiteral("checkBoxAISearch")));
    rows->addLayout(second);
    scroll->setWidget(contents);

    addFullRegexCheckBox();
    createAdvancedSearchDialog();
    bindControls(file_settings::module().find(QStringLiteral("Controllers")));
    updateSizing();
    setupInterface();
    setupConnections();
}

void Controller::setupInterface()
{
    SearchBarFrame::setupInterface();
    set_search_query_hint();
}

} // namespace file_view
} // namespace lexmera
