#pragma once
// A radio button of a two-button group where only the user's click clears
// the partner: a write by the program changes this button alone, so both
// may end up selected (the settings restore each one separately).

#include <QRadioButton>

namespace liaison {

class RadioButton : public QRadioButton {
    Q_OBJECT
public:
    RadioButton(const QString& caption, QWidget* parent);

    void setPartner(RadioButton* partner) { m_partner = partner; }
    bool selected() const { return isChecked(); }
    void setSelected(bool selected) { setChecked(selected); }

protected:
    // A click selects (never clears) this button and clears the partner.
    void nextCheckState() override;

private:
    RadioButton* m_partner = nullptr;
};

} // namespace liaison
