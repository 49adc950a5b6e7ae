#pragma once
// A radio button of a two-button group: selecting it, by a click or by the
// program, clears the partner, so at most one of the two is ever selected.
// Clearing it leaves the partner as it is.

#include <QRadioButton>

namespace liaison {

class RadioButton : public QRadioButton {
    Q_OBJECT
public:
    RadioButton(const QString& caption, QWidget* parent);

    void setPartner(RadioButton* partner) { m_partner = partner; }
    bool selected() const { return isChecked(); }
    void setSelected(bool selected);

protected:
    // A click selects (never clears) this button and clears the partner.
    void nextCheckState() override;

private:
    RadioButton* m_partner = nullptr;
};

} // namespace liaison
