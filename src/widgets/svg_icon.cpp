// Recoloured SVG icons: the fill and stroke values of the file are replaced by
// one colour and the result is rendered onto a transparent square.
#include "widgets/svg_icon.h"

#include "base/global.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace lexmera {

QString recolorSvgText(const QString &svg, const QString &color)
{
    // 1. Path start tags without a fill get fill="#000" before their end.
    static const QRegularExpression pathTag(QStringLiteral("<path\\b[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The extra room allows for inserted fill attributes without reallocating.
    QString text;
    text.reserve(svg.size() + 64);
    int last = 0;
    auto it = pathTag.globalMatch(svg);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        text += svg.midRef(last, m.capturedStart() - last);
        QString tag = m.captured();
        // The test is case-insensitive; "fill-rule=" does not contain "fill=", so a path with only
        // fill-rule still gets a fill. Without an explicit fill, step 2 would find nothing to
        // recolour on that path.
        if (!tag.contains(QLatin1String("fill="), Qt::CaseInsensitive)) {
            // The insert goes before "/>" or ">": `<path d="M0"/>` becomes `<path d="M0"
            // fill="#000"/>`.
            const int end = tag.endsWith(QLatin1String("/>")) ? tag.size() - 2 : tag.size() - 1;
            tag.insert(end, QStringLiteral(" fill=\"#000\""));
        }
        text += tag;
        last = m.capturedEnd();
    }
    text += svg.midRef(last);

    // 2. Every non-empty fill and stroke value, "none" included, takes the colour.
    static const QRegularExpression paintAttr(
        QStringLiteral("\\b(fill|stroke)(\\s*=\\s*)(\"[^\"]+\"|'[^']+')"),
        QRegularExpression::CaseInsensitiveOption);
    QString result;
    result.reserve(text.size());
    last = 0;
    // Empty values never match ("[^\"]+"), so fill="" stays as written; stroke='none' becomes
    // stroke='#c00' with color "#c00".
    it = paintAttr.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result += text.midRef(last, m.capturedStart() - last);
        // The original quote character is kept, so single- and double-quoted values stay well
        // formed.
        const QChar quote = m.captured(3).at(0);
        result += m.captured(1) + m.captured(2) + quote + color + quote;
        last = m.capturedEnd();
    }
    result += text.midRef(last);
    return result;
}

QIcon get_icon_from_svg_with_color(const QString &svgPath, const QString &color, int size)
{
    QFile file(svgPath);
    // A size of zero or less, or a file that cannot be opened, gives a null QIcon.
    if (size <= 0 || !file.open(QIODevice::ReadOnly))
        return QIcon();
    // An empty color falls back to the labelActionWidgetColor entry of the global colour settings.
    const QString chosen = color.isEmpty()
                               ? Global::Colors().toString(QStringLiteral("labelActionWidgetColor"))
                               : color;
    const QString svg = recolorSvgText(QString::fromUtf8(file.readAll()), chosen);

    // The recoloured text is parsed anew; an SVG the renderer cannot read gives a null icon.
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid())
        return QIcon();
    // Filled transparent first, because a new QImage's pixels are uninitialized; the drawing is
    // scaled into the whole square.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace lexmera
