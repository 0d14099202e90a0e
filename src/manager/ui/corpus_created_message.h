// The closing message of every corpus build: an information box with the
// buttons "Use as target corpus", "Use as reference corpus" and OK, in the
// interface font. The raw-files and word-list builder pages show it and turn
// the answer into the role of their `corpusCreated` signal.
// Interface thread only.
#pragma once

#include <QString>

class QWidget;

namespace lexmera {

// "font: [bold ]{size}pt '{family}'" from Global.Fonts.
QString interfaceFontStyleSheet();

// Shows TEXT modally and returns "Tar", "Ref", or the empty text for OK or a
// box closed otherwise.
QString askCorpusRole(QWidget *parent, const QString &text);

} // namespace lexmera
