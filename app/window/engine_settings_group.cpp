#include "app/window/engine_settings_group.h"

#include "app/controls/qt_text.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace liaison {

namespace {

// Places inside the group (910 x 165), title strip included.
constexpr int kFirstRowY = 20;
constexpr int kRowStep = 26;
constexpr int kRowHeight = 22;
constexpr int kTickX = 12, kTickWidth = 118;
constexpr int kUpX = 132, kDownX = 156, kArrowWidth = 22;
constexpr int kFieldsX = 184, kFieldsEnd = 560;

struct EngineField {
    const char* name;
    const char* placeholder; // UTF-8
    int width;               // 0: to the end of the row
    bool secret;
};

std::vector<EngineField> fieldsOf(const std::string& id)
{
    if (id == "google")
        return {{"googleHost", "服务器（留空用默认）", 0, false}};
    if (id == "deepl")
        return {{"deeplKey", "密钥（以 :fx 结尾的为免费版）", 0, true}};
    if (id == "baidu")
        return {{"baiduAppId", "APP ID", 150, false}, {"baiduKey", "密钥", 0, true}};
    return {
        {"libretranslateUrl", "服务器地址（https://…）", 210, false}, {"libretranslateKey", "密钥（可选）", 0, true}};
}

QString utf8Text(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string fieldText(const QLineEdit* edit)
{
    return edit ? edit->text().trimmed().toStdString() : std::string();
}

} // namespace

EngineSettingsGroup::EngineSettingsGroup(QWidget* parent)
    : QGroupBox(QStringLiteral("翻译服务"), parent)
{
    for (const std::string& id : knownEngineIds()) {
        Row row;
        row.id = id;
        row.tick = new QCheckBox(toQString(engineDisplayName(id)), this);
        row.tick->setObjectName(utf8Text("engineTick." + id));
        row.up = new QToolButton(this);
        row.up->setObjectName(utf8Text("engineUp." + id));
        row.up->setArrowType(Qt::UpArrow);
        row.up->setToolTip(QStringLiteral("先试这个引擎"));
        row.down = new QToolButton(this);
        row.down->setObjectName(utf8Text("engineDown." + id));
        row.down->setArrowType(Qt::DownArrow);
        row.down->setToolTip(QStringLiteral("后试这个引擎"));
        connect(row.up, &QToolButton::clicked, this, [this, id] { moveEngine(id, -1); });
        connect(row.down, &QToolButton::clicked, this, [this, id] { moveEngine(id, +1); });
        for (const EngineField& field : fieldsOf(id)) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(QString::fromLatin1(field.name));
            edit->setPlaceholderText(QString::fromUtf8(field.placeholder));
            if (field.secret)
                edit->setEchoMode(QLineEdit::Password);
            edit->setProperty("fieldWidth", field.width);
            row.fields.push_back(edit);
        }
        m_rows.push_back(std::move(row));
    }

    const int lastRowY = kFirstRowY + kRowStep * static_cast<int>(m_rows.size());
    auto* proxyLabel = new QLabel(QStringLiteral("代理："), this);
    proxyLabel->setGeometry(kTickX, lastRowY + 4, 40, kRowHeight);
    m_proxy = new QLineEdit(this);
    m_proxy->setObjectName(QStringLiteral("translationProxy"));
    m_proxy->setPlaceholderText(QStringLiteral("不用代理（例：socks5h://127.0.0.1:1080）"));
    m_proxy->setToolTip(QStringLiteral("只用于翻译请求；聊天和账号请求始终直连"));
    m_proxy->setGeometry(54, lastRowY + 4, 330, kRowHeight);
    m_test = new QPushButton(QStringLiteral("测试"), this);
    m_test->setObjectName(QStringLiteral("engineTestButton"));
    m_test->setToolTip(QStringLiteral("用每个勾选的引擎翻译 “hello”"));
    m_test->setAutoDefault(false);
    m_test->setGeometry(392, lastRowY + 2, 80, 26);
    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setObjectName(QStringLiteral("engineSaveButton"));
    m_save->setToolTip(QStringLiteral("写入 translation.ini 并立即生效"));
    m_save->setAutoDefault(false);
    m_save->setGeometry(480, lastRowY + 2, 80, 26);
    m_report = new QPlainTextEdit(this);
    m_report->setObjectName(QStringLiteral("engineReport"));
    m_report->setReadOnly(true);
    m_report->setPlaceholderText(QStringLiteral("按“测试”检查勾选的引擎；按“保存”使设置生效。"));
    m_report->setGeometry(572, kFirstRowY, 328, lastRowY + 28 - kFirstRowY);
    connect(m_test, &QPushButton::clicked, this, &EngineSettingsGroup::testRequested);
    connect(m_save, &QPushButton::clicked, this, &EngineSettingsGroup::saveRequested);

    placeRows();
}

void EngineSettingsGroup::showSettings(const EngineSettings& settings, const std::string& defaultGoogleHost)
{
    m_shown = settings;
    m_defaultGoogleHost = defaultGoogleHost;
    std::vector<Row> ordered;
    for (const std::string& id : settings.order) {
        auto it = std::find_if(m_rows.begin(), m_rows.end(), [&id](const Row& row) { return row.id == id; });
        if (it != m_rows.end()) {
            it->tick->setChecked(true);
            ordered.push_back(std::move(*it));
            m_rows.erase(it);
        }
    }
    for (Row& row : m_rows) {
        row.tick->setChecked(false);
        ordered.push_back(std::move(row));
    }
    m_rows = std::move(ordered);

    // The endpoints' own host stays implicit: the field shows only another.
    field("googleHost")
        ->setText(utf8Text(settings.googleHost == defaultGoogleHost ? std::string() : settings.googleHost));
    field("deeplKey")->setText(utf8Text(settings.deepl.key));
    field("baiduAppId")->setText(utf8Text(settings.baidu.appid));
    field("baiduKey")->setText(utf8Text(settings.baidu.key));
    field("libretranslateUrl")->setText(utf8Text(settings.libreTranslate.baseUrl));
    field("libretranslateKey")->setText(utf8Text(settings.libreTranslate.key));
    m_proxy->setText(utf8Text(settings.proxy));
    placeRows();
}

EngineSettings EngineSettingsGroup::settings() const
{
    EngineSettings out = m_shown;
    out.order.clear();
    for (const Row& row : m_rows)
        if (row.tick->isChecked())
            out.order.push_back(row.id);
    const std::string host = fieldText(field("googleHost"));
    out.googleHost = host.empty() ? m_defaultGoogleHost : host;
    out.deepl.key = fieldText(field("deeplKey"));
    out.baidu.appid = fieldText(field("baiduAppId"));
    out.baidu.key = fieldText(field("baiduKey"));
    out.libreTranslate.baseUrl = fieldText(field("libretranslateUrl"));
    out.libreTranslate.key = fieldText(field("libretranslateKey"));
    out.proxy = fieldText(m_proxy);
    return out;
}

std::vector<std::string> EngineSettingsGroup::shownOrder() const
{
    std::vector<std::string> ids;
    for (const Row& row : m_rows)
        ids.push_back(row.id);
    return ids;
}

void EngineSettingsGroup::moveEngine(const std::string& id, int step)
{
    auto it = std::find_if(m_rows.begin(), m_rows.end(), [&id](const Row& row) { return row.id == id; });
    if (it == m_rows.end())
        return;
    const auto index = static_cast<int>(it - m_rows.begin());
    const int to = index + step;
    if (to < 0 || to >= static_cast<int>(m_rows.size()))
        return;
    std::swap(m_rows[index], m_rows[to]);
    placeRows();
}

void EngineSettingsGroup::setReport(const QString& text)
{
    m_report->setPlainText(text);
}

QString EngineSettingsGroup::report() const
{
    return m_report->toPlainText();
}

void EngineSettingsGroup::setTesting(bool testing)
{
    m_test->setEnabled(!testing);
    m_test->setText(testing ? QStringLiteral("测试中…") : QStringLiteral("测试"));
}

void EngineSettingsGroup::placeRows()
{
    // Tab goes through the rows in the order shown, then the proxy and the
    // buttons.
    QWidget* previous = nullptr;
    const auto chain = [&previous](QWidget* next) {
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        const int y = kFirstRowY + kRowStep * static_cast<int>(i);
        row.tick->setGeometry(kTickX, y, kTickWidth, kRowHeight);
        row.up->setGeometry(kUpX, y, kArrowWidth, kRowHeight);
        row.down->setGeometry(kDownX, y, kArrowWidth, kRowHeight);
        row.up->setEnabled(i > 0);
        row.down->setEnabled(i + 1 < m_rows.size());
        chain(row.tick);
        chain(row.up);
        chain(row.down);
        int x = kFieldsX;
        for (QLineEdit* edit : row.fields) {
            const int wanted = edit->property("fieldWidth").toInt();
            const int width = wanted > 0 ? wanted : kFieldsEnd - x;
            edit->setGeometry(x, y, width, kRowHeight);
            x += width + 4;
            chain(edit);
        }
    }
    chain(m_proxy);
    chain(m_test);
    chain(m_save);
}

QLineEdit* EngineSettingsGroup::field(const char* name) const
{
    return findChild<QLineEdit*>(QString::fromLatin1(name));
}

} // namespace liaison
