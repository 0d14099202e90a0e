// The Wordcloud's two control areas. `Controller` is the bar along the
// bottom of the tab: source, output label, output value and maximum words in
// one row inside a sideways-scrolling area whose height follows the row
// (height syncs merged into one per turn of the event loop), then Start,
// which stays whole in view while the row scrolls.
// `ViewController` is the "Appearance" tool box to the right of the image
// with the scratch pad and the mask, colour and font pages; the costly lists
// of the last three are filled when their page is first opened. Both bind
// their controls to the Wordcloud Controllers. Interface thread only.
#pragma once

#include "base/get_base_names.h"
#include "widgets/tool_widget.h"

#include <QStringList>

class QComboBox;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace lexmera {

class WidgetArrowToolBox;
class WidgetColorOptions;
class WidgetFontOptions;
class WidgetMaskOptions;
class WidgetScratchPad;

namespace wordcloud {

class Controller : public SearchBar
{
    Q_OBJECT
public:
    explicit Controller(QWidget *parent = nullptr);

    // Binds the bar's controls to the Controllers and fills them.
    void setupInterface();
    // Asks for a height sync on the next turn of the event loop; a request
    // while one is pending is dropped.
    void updateSizing() override;

    QScrollArea *scrollArea;
    QComboBox *comboBoxSource;
    QComboBox *comboBoxLabel;
    QComboBox *comboBoxValue;
    QSpinBox *spinBoxMaxWords;
    QPushButton *pushButtonStart;

signals:
    void signalStart();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncHeight();

    QWidget *m_row;
    bool m_syncPending = false;
};

class ViewController : public QWidget
{
    Q_OBJECT
public:
    // PATHS gives the resource tree (mask library, colour-map previews).
    explicit ViewController(QWidget *parent = nullptr, const GetBaseNames &paths = GetBaseNames());

    // Keep the values; pass them on at once to a page already set up.
    void set_colormap_types(const QStringList &families, const QString &theme);
    void set_mask_types(const QStringList &categories, const QString &current);

    WidgetScratchPad *scratchpad;
    WidgetMaskOptions *mask_options;
    WidgetColorOptions *color_options;
    WidgetFontOptions *font_options;
    WidgetArrowToolBox *toolbox;

private:
    // The first opening of a page fills its list (once per page).
    void setUpPage(int index);

    QStringList m_families;
    QString m_theme;
    bool m_hasColormapTypes = false;
    QStringList m_categories;
    QString m_mask;
    bool m_hasMaskTypes = false;
    bool m_maskPageReady = false;
    bool m_colorPageReady = false;
    bool m_fontPageReady = false;
};

} // namespace wordcloud
} // namespace lexmera
