/*
 * Carries out the settings group's two buttons. test() copies the group's current fields, builds
 * one engine per ticked id before any thread starts, and runs them one after another on a
 * single-thread pool of the flow's own; the callback on the UI thread writes the report and ends
 * the busy state. save() writes the settings file, hands the privacy setting to the shared span
 * policy and swaps in a new engine chain whether the write worked or not, then reports each engine
 * that cannot be used yet. The destructor cancels through the shared token before waiting for the
 * pool.
 */
#include "app/flows/engine_settings_flow.h"

#include "app/controls/qt_text.h"
#include "app/run_then_callback.h"
#include "app/window/engine_settings_group.h"
#include "text/diagnostic_log.h"
#include "translate/engine_settings.h"

#include <QStringList>
#include <QThreadPool>
#include <optional>
#include <utility>
#include <vector>

namespace liaison {

namespace {

// One ticked engine as test() found it, built on the UI thread so the worker never reads the
// group; when engine is null the worker reports shortfall instead of translating.
struct TestCase {
    std::string id;
    std::unique_ptr<TranslationEngine> engine; // null: it lacks something
    GbkText shortfall;
};

// The engine's display name followed by a full-width colon, the prefix of each report line.
QString nameOf(const std::string& id)
{
    return toQString(engineDisplayName(id)) + QStringLiteral("：");
}

} // namespace

EngineSettingsFlow::EngineSettingsFlow(EngineSettingsGroup& group, std::shared_ptr<EngineSwitch> engines,
    std::shared_ptr<SpanPolicy> spans, GbkText file, std::string googleHost, QObject* parent)
    : QObject(parent)
    , m_group(group)
    , m_engines(std::move(engines))
    , m_spans(spans ? std::move(spans) : std::make_shared<SpanPolicy>())
    , m_tests(std::make_unique<QThreadPool>())
    , m_file(std::move(file))
    , m_googleHost(std::move(googleHost))
{
    // One thread: only one test runs at a time, and an engine that hangs occupies only this pool,
    // not any pool the rest of the program uses.
    m_tests->setMaxThreadCount(1);
    connect(&m_group, &EngineSettingsGroup::testRequested, this, &EngineSettingsFlow::test);
    connect(&m_group, &EngineSettingsGroup::saveRequested, this, &EngineSettingsFlow::save);
}

EngineSettingsFlow::~EngineSettingsFlow()
{
    // Cancel first: the worker checks the token before each engine and passes it into translate,
    // so waitForDone does not have to sit out every remaining engine.
    m_cancel->cancel();
    m_tests->waitForDone();
}

void EngineSettingsFlow::test()
{
    // A second click while a test runs is ignored; m_testing is cleared only by a callback that
    // received a report.
    if (m_testing)
        return;
    const EngineSettings settings = m_group.settings();
    if (settings.order.empty()) {
        m_group.setReport(QStringLiteral("没有勾选的翻译引擎。"));
        return;
    }
    // Shared, so the worker lambda keeps the cases and their engines alive for as long as it runs.
    auto cases = std::make_shared<std::vector<TestCase>>();
    // Every ticked id gets a case, in order: with order {a, b} and b lacking something makeEngine
    // needs, b's engine is null and its report line is b's shortfall.
    for (const std::string& id : settings.order)
        cases->push_back({id, makeEngine(settings, id, m_spans), engineShortfall(settings, id)});

    m_testing = true;
    m_group.setTesting(true);
    m_group.setReport(QStringLiteral("正在测试…"));
    diag::info("translate", "testing " + std::to_string(cases->size()) + " translation engine(s)");
    runThenCallback(
        *m_tests, this,
        [cases, cancel = m_cancel]() -> std::optional<QString> {
            // On a worker: each engine in turn, the same word, no cache, no
            // fallback; an engine's failure is logged by the engine itself.
            // Nothing is reported once cancelled.
            QStringList lines;
            for (const TestCase& test : *cases) {
                if (cancel->isCancelled())
                    return std::nullopt;
                if (!test.engine) {
                    lines << nameOf(test.id) + toQString(test.shortfall);
                    continue;
                }
                // The same word for every engine, so the report lines compare directly.
                const TranslationResult result
                    = test.engine->translate(GbkText("hello"), TranslationDirection::EnglishToChinese, cancel);
                if (result.failure == TranslationFailure::Cancelled)
                    return std::nullopt;
                lines << nameOf(test.id)
                        + (result.ok() ? QStringLiteral("hello → ") + toQString(result.text)
                                       : toQString(failureReason(result)));
            }
            return lines.join(QLatin1Char('\n'));
        },
        [this](const std::optional<QString>& report) {
            // Nothing is reported after a cancel; the only cancel here is the destructor's, so the
            // group is not touched while the flow goes away.
            if (!report)
                return;
            m_testing = false;
            m_group.setTesting(false);
            m_group.setReport(*report);
        });
}

void EngineSettingsFlow::save()
{
    const EngineSettings settings = m_group.settings();
    if (settings.order.empty()) {
        m_group.setReport(QStringLiteral("请至少勾选一个翻译引擎，设置未保存。"));
        return;
    }
    QStringList lines;
    // The new settings take effect whether or not the write succeeds; only the report's first line
    // differs.
    const bool written = writeEngineSettings(m_file, settings, m_googleHost);
    // The privacy setting reaches the shared policy before the chain built with that policy
    // replaces the old one.
    m_spans->setPrivateData(settings.privateData);
    m_engines->replace(makeEngineChain(settings, m_spans));
    if (written) {
        lines << QStringLiteral("已保存到 %1，新设置已生效。").arg(toQString(m_file));
        diag::info("translate",
            "engine settings saved; " + std::to_string(settings.order.size()) + " engine(s) ticked; private data "
                + (settings.privateData ? "masked" : "sent as text"));
    } else {
        lines << QStringLiteral("无法写入 %1，新设置只在本次运行中有效。").arg(toQString(m_file));
        diag::warning("translate", "engine settings not saved; they hold for this run only");
    }
    // Counts ticked engines with nothing missing: two ticked and both lacking something gives
    // usable 0, and the report adds the Google line.
    std::size_t usable = 0;
    for (const std::string& id : settings.order) {
        if (const GbkText shortfall = engineShortfall(settings, id); !shortfall.empty())
            lines << nameOf(id) + toQString(shortfall) + QStringLiteral("，暂不使用");
        else
            ++usable;
    }
    if (usable == 0)
        lines << QStringLiteral("没有可用的引擎，暂时只用 Google。");
    m_group.setReport(lines.join(QLatin1Char('\n')));
}

} // namespace liaison
