// The closing message of a corpus build.
#include "manager/ui/corpus_created_message.h"

#include "base/global.h"

#include <QMessageBox>
#include <QPushButton>

namespace lexmera {

QString interfaceFontStyleSheet()
{
    const QString family = Global::Fonts().toString(QStringLiteral("comboBoxFontType"));
    const QString size = QString::number(Global::fontSize());
    if (Global::Fonts().toBool(QStringLiteral("checkBoxFontBold")))
        return QStringLiteral("font: bold %1pt '%2'").arg(size, family);
    return QStringLiteral("font: %1pt '%2'").arg(size, family);
}

// Both role buttons share AcceptRole, so exec()'s return value cannot tell them apart; the answer
// is read by comparing clickedButton() with the two pointers after the box closes.
QString askCorpusRole(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text,
                    QMessageBox::NoButton, parent);
    // The box gets the same style sheet as the rest of the interface; for example a size of 10 and
    // a family of Arial give "font: 10pt 'Arial'", with "bold " inserted when the bold setting is
    // on.
    box.setStyleSheet(interfaceFontStyleSheet());
    QPushButton *target =
        box.addButton(QStringLiteral("Use as target corpus"), QMessageBox::AcceptRole);
    QPushButton *reference =
        box.addButton(QStringLiteral("Use as reference corpus"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Ok);
    box.exec();
    if (box.clickedButton() == target)
        return QStringLiteral("Tar");
    if (box.clickedButton() == reference)
        return QStringLiteral("Ref");
    return QString();
}

} // namespace lexmera
