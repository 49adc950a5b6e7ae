#pragma once
// What the "翻译服务" group's buttons do. 测试 translates "hello" with each
// ticked engine as the fields stand, on a thread of its own (one test at a
// time, so a hung engine never holds up a send or a lookup), and reports
// each answer or why it failed; the fields need not be saved first.
// 保存 writes translation.ini (readable by the user alone) and puts the new
// engines to work at once, the privacy setting with them; when the file
// cannot be written they still work for this run, and the report says so.

#include "net/cancel_token.h"
#include "translate/engine_chain.h"
#include "translate/span_guard.h"

#include <QObject>
#include <memory>
#include <string>

class QThreadPool;

namespace liaison {

class EngineSettingsGroup;

class EngineSettingsFlow : public QObject {
    Q_OBJECT
public:
    // `engines` is what the panes translate with; `file` the settings file
    // in the working folder; `googleHost` the endpoints' translation host;
    // `spans` the policy every engine of the program shares.
    EngineSettingsFlow(EngineSettingsGroup& group, std::shared_ptr<EngineSwitch> engines,
        std::shared_ptr<SpanPolicy> spans, GbkText file, std::string googleHost, QObject* parent = nullptr);
    // Ends a test under way at once and waits for its thread.
    ~EngineSettingsFlow() override;

    void test();
    void save();

private:
    EngineSettingsGroup& m_group;
    std::shared_ptr<EngineSwitch> m_engines;
    std::shared_ptr<SpanPolicy> m_spans;
    std::unique_ptr<QThreadPool> m_tests;
    std::shared_ptr<CancelToken> m_cancel = CancelToken::create();
    GbkText m_file;
    std::string m_googleHost;
    bool m_testing = false;
};

} // namespace liaison
