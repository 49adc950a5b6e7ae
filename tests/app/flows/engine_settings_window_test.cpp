// The 翻译服务 group of the account page against the local engine fakes:
// it shows translation.ini, 保存 writes it for the user alone and puts the
// engines to work at once, 测试 reports each ticked engine in words.

#include "app/controls/edit_box.h"
#include "app/controls/label.h"
#include "app/window/engine_settings_group.h"
#include "relay_sim.h"
#include "tests/app/program/program_fixture.h"
#include "translate/engine_settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <sys/stat.h>

using namespace liaison;
using namespace liaison::test;

namespace {

class EngineSettingsWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(simulator.start(0));
        host = "127.0.0.1:" + std::to_string(simulator.port());
        TempProgramDir::writeNative(programDir.file("endpoints.ini"), "translation_host=" + host + "\n");
    }

    // The fakes' servers, which the group has no field for.
    std::string servers() const
    {
        const std::string base = "http://" + host;
        return "deepl.url = " + base + "\nbaidu.url = " + base + "\n";
    }

    EngineSettingsGroup& group() { return *controls().engineSettingsGroup; }
    template <typename T> T* child(const char* name)
    {
        T* found = group().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void type(const char* field, const QString& text)
    {
        QLineEdit* edit = child<QLineEdit>(field);
        edit->clear();
        edit->insert(text);
    }
    bool requested(const std::string& path)
    {
        for (const auto& request : simulator.requests())
            if (request.target.rfind(path, 0) == 0)
                return true;
        return false;
    }
    std::string report() { return group().report().toStdString(); }
    mode_t fileMode(const std::string& name)
    {
        struct stat st {};
        EXPECT_EQ(::stat(programDir.file(name).c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    relaysim::RelaySimulator simulator;
    std::string host;
};

TEST_F(EngineSettingsWindowTest, ShowsTheFileAndSavesItForTheUserAlonePuttingItToWorkAtOnce)
{
    TempProgramDir::writeNative(programDir.file("translation.ini"),
        "engines = baidu, google\nbaidu.appid = 20260000000001\nbaidu.key = relay-sim-baidu-key\n"
        "libretranslate.chinese = zh-Hans\n"
            + servers());
    ::chmod(programDir.file("translation.ini").c_str(), 0644);
    startProgram();

    // Ticked engines first in their order, then the others; keys masked.
    EXPECT_EQ(group().shownOrder(), (std::vector<std::string>{"baidu", "google", "deepl", "libretranslate"}));
    EXPECT_TRUE(child<QCheckBox>("engineTick.baidu")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("engineTick.google")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("engineTick.deepl")->isChecked());
    EXPECT_EQ(child<QLineEdit>("baiduKey")->text(), QStringLiteral("relay-sim-baidu-key"));
    for (const char* secret : {"baiduKey", "deeplKey", "libretranslateKey"})
        EXPECT_EQ(child<QLineEdit>(secret)->echoMode(), QLineEdit::Password) << secret;
    EXPECT_FALSE(child<QToolButton>("engineUp.baidu")->isEnabled());

    // DeepL ticked with its key and moved to the front; Google left out.
    child<QCheckBox>("engineTick.deepl")->click();
    child<QCheckBox>("engineTick.google")->click();
    type("deeplKey", QStringLiteral("relay-sim-deepl-key:fx"));
    child<QToolButton>("engineUp.deepl")->click();
    child<QToolButton>("engineUp.deepl")->click();
    EXPECT_EQ(group().shownOrder(), (std::vector<std::string>{"deepl", "baidu", "google", "libretranslate"}));
    // Tab follows the rows as shown.
    EXPECT_EQ(child<QLineEdit>("baiduKey")->nextInFocusChain(), child<QCheckBox>("engineTick.google"));
    EXPECT_EQ(child<QLineEdit>("googleHost")->nextInFocusChain(), child<QCheckBox>("engineTick.libretranslate"));
    child<QPushButton>("engineSaveButton")->click();

    EXPECT_EQ(fileMode("translation.ini"), 0600u);
    const EngineSettings saved
        = parseEngineSettings(TempProgramDir::readNative(programDir.file("translation.ini")), host);
    EXPECT_EQ(saved.order, (std::vector<std::string>{"deepl", "baidu"}));
    EXPECT_EQ(saved.deepl.key, "relay-sim-deepl-key:fx");
    EXPECT_EQ(saved.baidu.baseUrl, "http://" + host); // no field for it: kept
    EXPECT_EQ(saved.libreTranslate.chineseCode, "zh-Hans");
    EXPECT_EQ(saved.googleHost, host); // the endpoints' own: not written
    EXPECT_EQ(report().find("已保存到 translation.ini"), 0u) << report();

    // The next translation goes to the new first engine.
    const Controls& c = controls();
    c.customerOriginalBox->setText(gbk("hello"));
    ASSERT_TRUE(waitUntil([&] { return utf8(c.customerTranslationBox->text()) == "你好"; }));
    EXPECT_EQ(c.customerTranslationEngineLabel->text(), QStringLiteral("· DeepL"));
    EXPECT_TRUE(requested("/v2/translate"));
    EXPECT_FALSE(requested("/api/trans/vip/translate"));
    EXPECT_FALSE(requested("/translate_a/single"));
}

TEST_F(EngineSettingsWindowTest, TestReportsEachTickedEngineWithoutSavingAnything)
{
    TempProgramDir::writeNative(programDir.file("translation.ini"), servers());
    simulator.setFault("/translate_a/single", {.kind = relaysim::FaultKind::RateLimit});
    startProgram();

    for (const char* id : {"engineTick.deepl", "engineTick.baidu", "engineTick.libretranslate"})
        child<QCheckBox>(id)->click();
    type("deeplKey", QStringLiteral("relay-sim-deepl-key:fx"));
    type("baiduAppId", QStringLiteral("20260000000001"));
    type("baiduKey", QStringLiteral("not-the-key"));
    child<QPushButton>("engineTestButton")->click();
    EXPECT_FALSE(child<QPushButton>("engineTestButton")->isEnabled());

    ASSERT_TRUE(waitUntil([&] { return child<QPushButton>("engineTestButton")->isEnabled(); }));
    EXPECT_EQ(report(),
        "Google：翻译服务限流（HTTP 429），稍后自动重试\n"
        "DeepL：hello → 你好\n"
        "百度：翻译服务拒绝了密钥，请在“我的账户”页的翻译服务中检查\n"
        "LibreTranslate：缺少服务器地址");
    EXPECT_EQ(report().find("not-the-key"), std::string::npos);
    // Nothing saved: the file is as it was.
    EXPECT_EQ(TempProgramDir::readNative(programDir.file("translation.ini")), servers());
}

TEST_F(EngineSettingsWindowTest, RefusalsAreSaidInTheGroup)
{
    startProgram();

    // No engine ticked: nothing to save.
    child<QCheckBox>("engineTick.google")->click();
    child<QPushButton>("engineSaveButton")->click();
    EXPECT_EQ(report(), "请至少勾选一个翻译引擎，设置未保存。");
    EXPECT_FALSE(TempProgramDir::existsNative(programDir.file("translation.ini")));

    // A file that cannot be written: the settings still hold for this run,
    // and an engine that lacks its key is said.
    ASSERT_EQ(::mkdir(programDir.file("translation.ini").c_str(), 0755), 0);
    child<QCheckBox>("engineTick.google")->click();
    child<QCheckBox>("engineTick.baidu")->click();
    child<QPushButton>("engineSaveButton")->click();
    EXPECT_EQ(report(),
        "无法写入 translation.ini，新设置只在本次运行中有效。\n"
        "百度：缺少 APP ID 或密钥，暂不使用");

    // Nothing usable ticked: Google carries on, and the group says so.
    child<QCheckBox>("engineTick.google")->click();
    child<QPushButton>("engineSaveButton")->click();
    EXPECT_EQ(report(),
        "无法写入 translation.ini，新设置只在本次运行中有效。\n"
        "百度：缺少 APP ID 或密钥，暂不使用\n"
        "没有可用的引擎，暂时只用 Google。");
}

// The privacy check box: on, the customer's email goes to no engine; off
// and saved, it goes as text and the file says so.
TEST_F(EngineSettingsWindowTest, ThePrivacyCheckBoxDecidesWhatTheEnginesSee)
{
    startProgram();
    const Controls& c = controls();
    EXPECT_TRUE(child<QCheckBox>("privacyMaskTick")->isChecked());
    // The engine percent-encodes every byte of the text.
    const auto asked = [&](const std::string& part) {
        for (const auto& request : simulator.requests()) {
            std::string decoded;
            for (std::size_t i = 0; i < request.target.size(); ++i) {
                const bool escape = request.target[i] == '%' && i + 2 < request.target.size();
                decoded += escape ? static_cast<char>(std::stoi(request.target.substr(i + 1, 2), nullptr, 16))
                                  : request.target[i];
                i += escape ? 2 : 0;
            }
            if (decoded.rfind("/translate_a/single", 0) == 0 && decoded.find(part) != std::string::npos)
                return true;
        }
        return false;
    };
    c.customerOriginalBox->setText(gbk("write to anna.k@example.org"));
    ASSERT_TRUE(waitUntil([&] { return !c.customerTranslationBox->text().empty(); }));
    EXPECT_FALSE(asked("example"));
    EXPECT_NE(utf8(c.customerTranslationBox->text()).find("anna.k@example.org"), std::string::npos);

    child<QCheckBox>("privacyMaskTick")->click();
    child<QPushButton>("engineSaveButton")->click();
    EXPECT_NE(
        TempProgramDir::readNative(programDir.file("translation.ini")).find("privacy.mask = 0"), std::string::npos);
    c.customerOriginalBox->setText(gbk("mail anna.k@example.org"));
    EXPECT_TRUE(waitUntil([&] { return asked("example"); }));
}

} // namespace
