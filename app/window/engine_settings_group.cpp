/*
 * Builds one row per engine kind from the table, each with a tick, two arrows and an edit for each
 * key that has a field, and puts a line of proxy, English-only tick, privacy tick, 测试 and 保存 under
 * the rows. showSettings reorders the rows with ticked engines first and fills the fields.
 * settings() reads them back over the settings last shown. The arrows reorder rows through
 * moveEngine. Each reorder ends in placeRows, which sets every row widget's place, its arrows'
 * enabling and the tab order from the order of m_rows.
 */
#include "app/window/engine_settings_group.h"

#include "translate/engine_kinds.h"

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
// Rows are 22 high on a 26 step, leaving a 4-pixel gap, so row i sits at y = 20 + 26 * i.
constexpr int kRowStep = 26;
constexpr int kRowHeight = 22;
constexpr int kTickX = 12, kTickWidth = 118;
constexpr int kUpX = 132, kDownX = 156, kArrowWidth = 22;
// Fields start right of the arrows and, when their width is unset, stretch to 560, leaving the
// rest of the group for the report box at 572.
constexpr int kFieldsX = 184, kFieldsEnd = 560;

QString utf8Text(const std::string& text)
{
    // fromStdString reads the bytes as UTF-8.
    return QString::fromStdString(text);
}

std::string fieldText(const QLineEdit* edit)
{
    // Trimmed, so a field of spaces reads as empty; a null edit also gives empty.
    return edit ? edit->text().trimmed().toStdString() : std::string();
}

} // namespace

EngineSettingsGroup::EngineSettingsGroup(QWidget* parent)
    : QGroupBox(QStringLiteral("翻译服务"), parent)
{
    for (const EngineKind& kind : engineKinds()) {
        // Copied out so the arrow lambdas below can capture it by value.
        const std::string id = kind.id;
        Row row;
        row.id = id;
        row.tick = new QCheckBox(QString::fromUtf8(kind.name), this);
        row.tick->setObjectName(utf8Text("engineTick." + id));
        row.up = new QToolButton(this);
        row.up->setObjectName(utf8Text("engineUp." + id));
        row.up->setArrowType(Qt::UpArrow);
        row.up->setToolTip(QStringLiteral("先试这个引擎"));
        row.down = new QToolButton(this);
        row.down->setObjectName(utf8Text("engineDown." + id));
        row.down->setArrowType(Qt::DownArrow);
        row.down->setToolTip(QStringLiteral("后试这个引擎"));
        // The lambdas name the engine by id, not by position, so they keep acting on their own row
        // after rows are swapped.
        connect(row.up, &QToolButton::clicked, this, [this, id] { moveEngine(id, -1); });
        connect(row.down, &QToolButton::clicked, this, [this, id] { moveEngine(id, +1); });
        for (const EngineSettingKey& key : kind.keys) {
            // Keys without a field get no edit, and settings() keeps their values from m_shown.
            if (!key.field)
                continue;
            auto* edit = new QLineEdit(this);
            edit->setObjectName(QString::fromLatin1(key.field));
            edit->setPlaceholderText(QString::fromUtf8(key.placeholder));
            if (key.secret)
                edit->setEchoMode(QLineEdit::Password);
            // The wanted width rides on the edit as a property for placeRows; zero or less means
            // fill to the end of the fields area.
            edit->setProperty("fieldWidth", key.width);
            row.fields.push_back({edit, &key});
        }
        m_rows.push_back(std::move(row));
    }

    // The line under the rows: with four rows, lastRowY is 20 + 26 * 4 = 124 and the proxy line
    // sits at 128. The report box beside the rows spans their height.
    const int lastRowY = kFirstRowY + kRowStep * static_cast<int>(m_rows.size());
    auto* proxyLabel = new QLabel(QStringLiteral("代理："), this);
    proxyLabel->setGeometry(kTickX, lastRowY + 4, 40, kRowHeight);
    m_proxy = new QLineEdit(this);
    m_proxy->setObjectName(QStringLiteral("translationProxy"));
    m_proxy->setPlaceholderText(QStringLiteral("不用代理（例：socks5h://127.0.0.1:1080）"));
    m_proxy->setToolTip(QStringLiteral("只用于翻译请求；聊天和账号请求始终直连"));
    m_proxy->setGeometry(54, lastRowY + 4, 196, kRowHeight);
    m_englishOnly = new QCheckBox(QStringLiteral("客户语言：固定英语"), this);
    m_englishOnly->setObjectName(QStringLiteral("customerEnglishOnly"));
    m_englishOnly->setToolTip(QStringLiteral("不识别客户的语言：客户消息都当英语翻译，回复都译成英语"));
    m_englishOnly->setGeometry(256, lastRowY + 4, 134, kRowHeight);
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
    m_report->setGeometry(572, kFirstRowY, 328, lastRowY - kFirstRowY);
    m_privacy = new QCheckBox(QStringLiteral("发送前隐藏邮箱、电话、单号"), this);
    m_privacy->setObjectName(QStringLiteral("privacyMaskTick"));
    m_privacy->setToolTip(QStringLiteral("邮箱、电话、单号等以占位符发给翻译服务，译文中原样放回；术语表始终有效"));
    // Ticked until showSettings says otherwise.
    m_privacy->setChecked(true);
    m_privacy->setGeometry(572, lastRowY + 4, 328, kRowHeight);
    connect(m_test, &QPushButton::clicked, this, &EngineSettingsGroup::testRequested);
    connect(m_save, &QPushButton::clicked, this, &EngineSettingsGroup::saveRequested);

    // Gives the rows their first places, arrow states and tab order.
    placeRows();
}

void EngineSettingsGroup::showSettings(const EngineSettings& settings, const std::string& defaultGoogleHost)
{
    m_shown = settings;
    m_defaultGoogleHost = defaultGoogleHost;
    // Rows move over in the order settings.order names them and are ticked. An id with no row is
    // skipped, and a repeated id finds nothing the second time because its row was already taken
    // out. The rest follow unticked, in their previous relative order.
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

    for (const Row& row : m_rows) {
        for (const Field& field : row.fields) {
            const std::string& value = field.key->value(m_shown);
            // The endpoints' own host stays implicit: the field shows only another.
            const bool implicit = field.key->endpointsDefault && value == defaultGoogleHost;
            field.edit->setText(utf8Text(implicit ? std::string() : value));
        }
    }
    m_proxy->setText(utf8Text(settings.proxy));
    // Only the exact value "english" ticks the box.
    m_englishOnly->setChecked(settings.customerLanguage == "english");
    m_privacy->setChecked(settings.privateData);
    placeRows();
}

EngineSettings EngineSettingsGroup::settings() const
{
    // Starting from m_shown keeps the values the group has no edit for.
    EngineSettings out = m_shown;
    out.order.clear();
    // Only ticked engines go into the order, top to bottom as shown.
    for (const Row& row : m_rows)
        if (row.tick->isChecked())
            out.order.push_back(row.id);
    for (const Row& row : m_rows) {
        for (const Field& field : row.fields) {
            const std::string text = fieldText(field.edit);
            // An empty endpoints field stands for the default host; any other empty field is
            // stored empty.
            field.key->value(out) = text.empty() && field.key->endpointsDefault ? m_defaultGoogleHost : text;
        }
    }
    out.proxy = fieldText(m_proxy);
    // Ticked writes "english" and unticked writes empty, whatever value was shown.
    out.customerLanguage = m_englishOnly->isChecked() ? "english" : "";
    out.privateData = m_privacy->isChecked();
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
    // Up on the first row or down on the last does nothing, matching the arrows that placeRows
    // disables.
    if (to < 0 || to >= static_cast<int>(m_rows.size()))
        return;
    // Swapping moves the row's widgets and fields along with it; placeRows then moves them on
    // screen.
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
    // Links each widget after the previous one, so Tab follows the order of these calls.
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
        // The first row cannot move up and the last cannot move down.
        row.up->setEnabled(i > 0);
        row.down->setEnabled(i + 1 < m_rows.size());
        chain(row.tick);
        chain(row.up);
        chain(row.down);
        int x = kFieldsX;
        for (const auto& [edit, key] : row.fields) {
            const int wanted = edit->property("fieldWidth").toInt();
            // Example: a first field wanting 180 covers 184 to 364 and the next starts at 368. If
            // that next field wants no width, it gets 560 - 368 = 192.
            const int width = wanted > 0 ? wanted : kFieldsEnd - x;
            edit->setGeometry(x, y, width, kRowHeight);
            x += width + 4;
            chain(edit);
        }
    }
    // After all the rows come the proxy, the English-only tick, the privacy tick, then 测试 and 保存,
    // whatever their places on screen.
    chain(m_proxy);
    chain(m_englishOnly);
    chain(m_privacy);
    chain(m_test);
    chain(m_save);
}

} // namespace liaison
