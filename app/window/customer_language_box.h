#pragma once
// The 客户语言 choice beside the customer's pane: 自动 first, with what
// detection says ("自动（西班牙语）"), then the languages the engines can
// translate, by their Chinese names. It only shows and reports the
// operator's pick; CustomerLanguageFlow keeps the state. UI thread.

#include <QComboBox>
#include <optional>
#include <string>
#include <vector>

namespace liaison {

class CustomerLanguageBox : public QComboBox {
    Q_OBJECT
public:
    explicit CustomerLanguageBox(QWidget* parent);

    // The fixed languages offered, as codes ("es", "ar"), in order. Their
    // entries (a name each, asked of ICU) are made when next needed: the
    // box shown, its state read or changed, or makeEntries().
    void setLanguages(const std::vector<std::string>& codes);
    void makeEntries();
    // What detection says and the operator's fixed language (empty:
    // automatic); a fixed one not offered is added for the account.
    void showState(const std::string& detected, const std::string& fixed);
    // The code of the entry shown; empty for 自动.
    std::string chosen() const;

signals:
    // The operator picked an entry: a code, or empty for 自动.
    void languageChosen(const std::string& code);

protected:
    void showEvent(QShowEvent* event) override;

private:
    int indexOf(const std::string& code) const;

    std::optional<std::vector<std::string>> m_offered; // not made into entries yet
    std::string m_detected = "en";
    bool m_showing = false;
};

} // namespace liaison
