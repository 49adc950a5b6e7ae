#pragma once
// The modal boxes the operator sees: the "信息：" box and the fatal error.

#include "relay/relay_ports.h"

#include <QString>

namespace liaison {

// Caption "信息：", the text, one OK button, no icon, owned by no window.
class DialogMessageSink : public MessageSink {
public:
    void showMessage(const GbkText& text) override;
};

void showFatalError(const QString& text);

} // namespace liaison
