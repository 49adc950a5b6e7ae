#pragma once
// The window's control events and the handlers they run, in one function,
// grouped by area. The "翻译服务" group is the exception: it wires its own
// arrows and hands 测试 and 保存 to EngineSettingsFlow.

namespace liaison {

class MainWindow;
class Program;

void wireEvents(MainWindow& window, Program& program);

} // namespace liaison
