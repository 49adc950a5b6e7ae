#include "app/controls/radio_button.h"

namespace liaison {

RadioButton::RadioButton(const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent)
{
    // The partner is named explicitly rather than found among the parent's
    // children, where Qt's own exclusivity would look.
    setAutoExclusive(false);
}

void RadioButton::setSelected(bool selected)
{
    setChecked(selected);
    if (selected && m_partner)
        m_partner->setChecked(false);
}

void RadioButton::nextCheckState()
{
    setSelected(true);
}

} // namespace liaison
