// CellButtonGroup: the row of small named controls that the library trees put
// into a cell (a row's name cell with its index control and name, its action
// cell with Tar, Ref, Info, Save, Delete...) and the library page's catalogue
// update control. One control per name, found again by its object name; the
// controls' clicks leave as the group's signals, Tar and Ref together as one
// role state. Interface thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

namespace lexmera {

// "font: [bold ]{size}pt '{family}'" from Global.Fonts: the style sheet of the
// library trees, their cell groups and the library page.
QString libraryFontStyleSheet();

// Absolute path of NAME in the resource tree's "icons/interface" folder.
QString interfaceIconPath(const QString &name);

class CellButtonGroup : public QWidget
{
    Q_OBJECT
public:
    explicit CellButtonGroup(const QStringList &names, QWidget *parent = nullptr);

    // The control made for NAME (a label made from "Label-x" is named so too);
    // nullptr when there is none.
    QWidget *control(const QString &name) const;
    template <typename T> T *control(const QString &name) const
    {
        return qobject_cast<T *>(control(name));
    }
    const QStringList &names() const { return m_names; }

signals:
    void signalDownload();
    void signalRoleChanged(const QVariantMap &roleState, const QVariantMap &info);
    void signalSelectChanged(bool isOn, const QVariantMap &info);
    void signalWhisperChanged(bool isOn, const QVariantMap &info);
    void signalStatus(const QString &text);
    void signalWarning(const QString &message);
    void signalOpen();
    void signalClose();
    void signalInfo();
    void signalSave();
    void signalDelete();
    void signalFinished();

private:
    QStringList m_names;
    QList<QWidget *> m_controls;
};

} // namespace lexmera
