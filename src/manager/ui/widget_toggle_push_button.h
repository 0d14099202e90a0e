// WidgetTogglePushButton: the two-state icon button of the library rows (Tar,
// Ref, Select, Whisper). It draws its SVG icon in one colour when off and
// another when on, and hands out an info record with every click. Setting
// the state from code emits nothing. Interface thread only.
#pragma once

#include <QPushButton>
#include <QString>
#include <QVariantMap>

namespace lexmera {

class WidgetTogglePushButton : public QPushButton
{
    Q_OBJECT
public:
    // An empty OFF_COLOR takes Global.Colors.labelActionWidgetColor as it is now.
    explicit WidgetTogglePushButton(const QString &svgPath, const QVariantMap &info = {},
                                    const QString &offColor = QString(),
                                    const QString &onColor = QStringLiteral("#FF0000"),
                                    int iconSize = 24, QWidget *parent = nullptr);

    void set_on(bool on = true);
    void set_off() { set_on(false); }
    bool is_on() const { return m_on; }

    void set_info_dict(const QVariantMap &info) { m_info = info; }
    QVariantMap get_info_dict() const { return m_info; }

    // Shows from the next redraw.
    void setOnColor(const QString &color) { m_onColor = color; }
    QString onColor() const { return m_onColor; }
    QString offColor() const { return m_offColor; }

signals:
    // Only a click emits it, after the state has flipped.
    void toggled(bool isOn, const QVariantMap &info);

private:
    void redraw();

    QString m_svgPath;
    QVariantMap m_info;
    QString m_offColor;
    QString m_onColor;
    int m_iconSize;
    bool m_on = false;
};

} // namespace lexmera
