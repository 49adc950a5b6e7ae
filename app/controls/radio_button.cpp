#include "app/controls/radio_button.h"

namespace liaison {

RadioButton::RadioButton(const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent)
{
    // Qt's exclusivity would also apply to the program's writes.
    setAutoExclusive(false);
}

void RadioButton::nextCheckState()
{
    setChecked(true);
    if (m_partner)
        m_partner->setChecked(false);
}

} // namespace liaison
