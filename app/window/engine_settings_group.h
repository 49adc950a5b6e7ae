#pragma once
// The "翻译服务" group of the account page: the translation engines in the
// order they are tried, a tick each, their keys (masked) and servers, the
// proxy, and the 测试 and 保存 buttons with a box that reports what they
// did. It only shows and edits; EngineSettingsFlow tests and saves.
//
// The rows and their fields come from the table of engine kinds
// (translate/engine_kinds.h). Child object names, for the wiring and the
// tests: "engineTick.<id>", "engineUp.<id>", "engineDown.<id>", each
// field's own name from the table ("googleHost", "deeplKey", "baiduAppId",
// "baiduKey", "libretranslateUrl", "libretranslateKey"),
// "translationProxy", "customerEnglishOnly", "privacyMaskTick",
// "engineTestButton", "engineSaveButton", "engineReport".

#include "translate/engine_settings.h"

#include <QGroupBox>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace liaison {

struct EngineSettingKey;

class EngineSettingsGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit EngineSettingsGroup(QWidget* parent);

    // Ticked engines first, in their order, then the others. The Google
    // field shows a host only when it is not `defaultGoogleHost`, the
    // endpoints' own, which an empty field stands for.
    void showSettings(const EngineSettings& settings, const std::string& defaultGoogleHost);
    // The settings as the fields stand now, over the ones last shown (what
    // the group has no field for, such as a test server's URL, is kept).
    EngineSettings settings() const;
    // Engine ids in the order shown, ticked or not.
    std::vector<std::string> shownOrder() const;
    // Moves an engine's row by one place up (-1) or down (+1).
    void moveEngine(const std::string& id, int step);

    void setReport(const QString& text);
    QString report() const;
    // While a test runs, its button waits.
    void setTesting(bool testing);

signals:
    void testRequested();
    void saveRequested();

private:
    // A field and the key of the settings it edits.
    struct Field {
        QLineEdit* edit = nullptr;
        const EngineSettingKey* key = nullptr;
    };
    struct Row {
        std::string id;
        QCheckBox* tick = nullptr;
        QToolButton* up = nullptr;
        QToolButton* down = nullptr;
        std::vector<Field> fields; // move with the row
    };

    void placeRows();

    std::vector<Row> m_rows; // in the order shown
    EngineSettings m_shown;
    std::string m_defaultGoogleHost;
    QLineEdit* m_proxy = nullptr;
    QCheckBox* m_englishOnly = nullptr; // 客户语言: 固定英语
    QCheckBox* m_privacy = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_save = nullptr;
    QPlainTextEdit* m_report = nullptr;
};

} // namespace liaison
