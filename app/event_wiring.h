#pragma once
// Every event of every control and the handler it runs, in one table.

namespace liaison {

class MainWindow;
class Program;

void wireEvents(MainWindow& window, Program& program);

} // namespace liaison
