// One chat log entry appended to the window's chatLogBox when it already
// holds a 10 MiB day, beside the same append to an empty box, in the same
// run, on the offscreen platform with the window shown. Then what a poll
// that logs an entry costs in all (WindowChatView::appendChatLog: the box
// and today's file, flushed) on an empty and on a 10 MiB day, beside the
// earlier way of saving: today's file rewritten from the whole box.

#include "app/adapters/ui_bridge.h"
#include "app/adapters/window_chat_view.h"
#include "app/controls/edit_box.h"
#include "app/window/controls.h"
#include "app/window/main_window.h"
#include "storage/chat_log.h"
#include "text/gbk_text.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

using namespace liaison;

constexpr std::size_t kLogBytes = 10u * 1024u * 1024u;

const GbkText& entry()
{
    // Chinese, and characters beyond GBK (four bytes each): an emoji,
    // Hangul, Arabic.
    static const GbkText text
        = "客： 2019年3月7日14时5分9秒\r\nWhere is my order? 我的订单在哪里？👍 감사 شكرا\r\n\r\n"_gbk;
    return text;
}

struct Window {
    std::unique_ptr<MainWindow> window;
    EditBox* chatLog = nullptr;

    Window()
    {
        window = std::make_unique<MainWindow>();
        window->show();
        chatLog = window->controls().chatLogBox;
        QApplication::processEvents();
    }
};

GbkText dayOfEntries()
{
    std::string bytes;
    while (bytes.size() < kLogBytes)
        bytes += entry().bytes();
    return GbkText(std::move(bytes));
}

void BM_AppendToEmptyBox(benchmark::State& state)
{
    Window w;
    for (auto _ : state) {
        state.PauseTiming();
        w.chatLog->setText(GbkText());
        QApplication::processEvents();
        state.ResumeTiming();
        w.chatLog->append(entry());
        QApplication::processEvents(); // the repaint the user waits for
    }
}

void BM_AppendToBoxHolding10MiB(benchmark::State& state)
{
    Window w;
    w.chatLog->setText(dayOfEntries());
    QApplication::processEvents();
    for (auto _ : state) {
        // The box grows by one entry an iteration: 0.01% of its size.
        w.chatLog->append(entry());
        QApplication::processEvents();
    }
}

class FixedClock final : public Clock {
public:
    LocalMoment now() const override { return {2019, 3, 7, 14, 5, 9}; }
};

// A scratch program directory for the benchmarks that write the day's file.
struct ScratchDirectory {
    ScratchDirectory()
        : path(std::filesystem::temp_directory_path() / ("chat-append-bench-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
    }
    ~ScratchDirectory()
    {
        std::error_code error;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
        std::filesystem::remove_all(path, error);
    }
    std::filesystem::path path;
};

// The earlier way: the whole box read back and today's file replaced.
void appendAndRewriteWhole(benchmark::State& state, bool full)
{
    ScratchDirectory scratch;
    FixedClock clock;
    Window w;
    if (full)
        w.chatLog->setText(dayOfEntries());
    QApplication::processEvents();
    for (auto _ : state) {
        w.chatLog->append(entry());
        saveTodayLog(w.chatLog->text(), clock);
        QApplication::processEvents();
    }
}

// What a poll that logs an entry does now, the day loaded as at start-up.
void logEntry(benchmark::State& state, bool full)
{
    ScratchDirectory scratch;
    FixedClock clock;
    Window w;
    saveTodayLog(full ? dayOfEntries() : GbkText(), clock);
    QObject bridgeTarget;
    WindowChatView view(UiBridge::create(&bridgeTarget), w.window.get(), clock);
    view.loadTodayLog();
    QApplication::processEvents();
    for (auto _ : state) {
        view.appendChatLog(entry());
        QApplication::processEvents();
    }
    if (loadTodayLog(clock) != w.chatLog->text())
        state.SkipWithError("the file does not hold the box's text");
}

void BM_AppendAndRewriteWholeEmptyBox(benchmark::State& state)
{
    appendAndRewriteWhole(state, false);
}
void BM_AppendAndRewriteWholeBoxHolding10MiB(benchmark::State& state)
{
    appendAndRewriteWhole(state, true);
}
void BM_LogEntryEmptyDay(benchmark::State& state)
{
    logEntry(state, false);
}
void BM_LogEntryDayOf10MiB(benchmark::State& state)
{
    logEntry(state, true);
}

BENCHMARK(BM_AppendToEmptyBox)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_AppendToBoxHolding10MiB)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_AppendAndRewriteWholeEmptyBox)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_AppendAndRewriteWholeBoxHolding10MiB)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LogEntryEmptyDay)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_LogEntryDayOf10MiB)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
