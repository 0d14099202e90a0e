// The Statistics page: two right-aligned spin boxes with thousands separators.
#include "prefs/global_pref_statistics.h"

#include "base/global.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lexmera {
namespace {

// Builds one right-aligned box that shows thousands separators. QSpinBox holds a typed value to
// MINIMUM..MAXIMUM, and STEP is what one arrow press adds.
QSpinBox *numberBox(const QString &name, int minimum, int maximum, int step)
{
    auto *box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setGroupSeparatorShown(true);
    box->setMinimumWidth(120);
    return box;
}

} // namespace

StatSettings::StatSettings(QWidget *parent)
    : FramedSettingsPage(QStringLiteral("Statistics Settings"), QStringLiteral("statistics"),
                         &Global::Statistics(), parent)
{
    QVBoxLayout *body = addScrollArea();
    auto *grid = new QGridLayout;
    // The arrows step by 100 from 100, so they give 100, 200, ... up to 10,000,000.
    spinBoxNormFreq = numberBox(QStringLiteral("spinBoxNormFreq"), 100, 10000000, 100);
    spinBoxFloatPrecision = numberBox(QStringLiteral("spinBoxFloatPrecision"), 0, 7, 1);
    grid->addWidget(new QLabel(QStringLiteral("Normalized frequency multiplier")), 0, 0);
    grid->addWidget(spinBoxNormFreq, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Floating-point precision")), 1, 0);
    grid->addWidget(spinBoxFloatPrecision, 1, 1);
    // The empty third column takes all spare width, so the labels and boxes keep their natural
    // width on the left.
    grid->setColumnStretch(2, 1);
    body->addLayout(grid);
    body->addStretch();
    // Called last, once both boxes exist.
    setupInterface();
}

} // namespace lexmera
