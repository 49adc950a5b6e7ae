/*
 * Shows the customer language as a combo box. Entry 0 is "自动" with the detected language and empty
 * data; the other entries are language codes named in Chinese. setLanguages only stores the
 * offered list, and makeEntries rebuilds the entries from it on first show, on showState or on
 * chosen(). m_showing is set while the code itself changes entries or the current index, so
 * languageChosen is not emitted then.
 */
#include "app/window/customer_language_box.h"

#include "app/controls/qt_text.h"
#include "text/language_names.h"

namespace liaison {

namespace {

QString nameOf(const std::string& code)
{
    return toQString(languageNameInChinese(code));
}

QString automaticCaption(const std::string& detected)
{
    // With nothing detected, the caption names English.
    return QStringLiteral("自动（%1）").arg(nameOf(detected.empty() ? std::string("en") : detected));
}

} // namespace

CustomerLanguageBox::CustomerLanguageBox(QWidget* parent)
    : QComboBox(parent)
{
    setToolTip(QStringLiteral("客户语言：自动识别，或为这个账号固定一种语言"));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    addItem(automaticCaption(m_detected), QString());
    // Emits the chosen entry's code, or an empty string for 自动.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!m_showing)
            emit languageChosen(itemData(index).toString().toStdString());
    });
}

void CustomerLanguageBox::setLanguages(const std::vector<std::string>& codes)
{
    m_offered = codes;
}

void CustomerLanguageBox::makeEntries()
{
    if (!m_offered)
        return;
    // The offered list is used up, so later calls do nothing until setLanguages is called again.
    const std::vector<std::string> codes = std::move(*m_offered);
    m_offered.reset();
    const std::string shown = currentData().toString().toStdString();
    m_showing = true;
    // Entry 0, the automatic one, is kept.
    while (count() > 1)
        removeItem(count() - 1);
    for (const std::string& code : codes)
        addItem(nameOf(code), QString::fromStdString(code));
    const int index = indexOf(shown);
    // The earlier choice stays if it is still offered; otherwise the box falls back to 自动.
    setCurrentIndex(index >= 0 ? index : 0);
    m_showing = false;
}

void CustomerLanguageBox::showEvent(QShowEvent* event)
{
    makeEntries();
    QComboBox::showEvent(event);
}

void CustomerLanguageBox::showState(const std::string& detected, const std::string& fixed)
{
    makeEntries();
    m_showing = true;
    m_detected = detected;
    setItemText(0, automaticCaption(detected));
    // A fixed language not in the offered list is added at the end so it can still be shown as
    // current.
    int index = fixed.empty() ? 0 : indexOf(fixed);
    if (index < 0) {
        addItem(nameOf(fixed), QString::fromStdString(fixed));
        index = count() - 1;
    }
    setCurrentIndex(index);
    m_showing = false;
}

std::string CustomerLanguageBox::chosen() const
{
    // Builds any pending entries first, so the answer reflects the latest list.
    const_cast<CustomerLanguageBox*>(this)->makeEntries();
    return currentData().toString().toStdString();
}

int CustomerLanguageBox::indexOf(const std::string& code) const
{
    return findData(QString::fromStdString(code));
}

} // namespace liaison
