/*
 * Converts GbkText to and from QString through UTF-16, reinterpreting QString's storage as
 * char16_t since both are 16-bit code units.
 */
#include "app/controls/qt_text.h"

#include "text/codepage.h"

namespace liaison {

QString toQString(const GbkText& text)
{
    const std::u16string utf16 = gbkToUtf16(text);
    return QString(reinterpret_cast<const QChar*>(utf16.data()), qsizetype(utf16.size()));
}

GbkText fromQString(const QString& text)
{
    return utf16ToGbk(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
}

QString toParagraphs(const GbkText& text)
{
    QString s = toQString(text);
    // CR LF is replaced before a lone CR, so "a\r\nb" becomes "a\nb" rather than "a\n\nb".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

GbkText fromParagraphs(const QString& text)
{
    QString s = text;
    // Paragraph separators become '\n' first, so the next replace turns them into CR LF too.
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return fromQString(s);
}

} // namespace liaison
