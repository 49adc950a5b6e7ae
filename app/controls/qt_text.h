#pragma once
// The Qt border of the text value: every control takes and gives GbkText,
// converted here and nowhere else. Every character passes both ways (the
// text is GB18030); only a lone surrogate becomes "?".

#include "text/gbk_text.h"

#include <QString>

namespace liaison {

QString toQString(const GbkText& text);
GbkText fromQString(const QString& text);

// A multi-line box keeps paragraphs; the program's texts use CR LF.
QString toParagraphs(const GbkText& text);   // CR LF / CR / LF -> '\n'
GbkText fromParagraphs(const QString& text); // '\n' -> CR LF

} // namespace liaison
