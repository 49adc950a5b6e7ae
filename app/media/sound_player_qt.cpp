#include "app/media/sound_player_qt.h"

#include "app/media/sound_output.h"
#include "app/run_then_callback.h"
#include "text/diagnostic_log.h"
#include "text/file_ops.h"

#include <dlfcn.h>

namespace liaison {

namespace {

// The module is never closed: outputs made by it may live until the end.
void* loadModule(const std::string& path)
{
    return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

std::string soundModuleIn(const std::string& programFolder)
{
    return (programFolder.empty() ? std::string(".") : programFolder) + "/" + kSoundModuleFileName;
}

QtSoundPlayer::QtSoundPlayer(std::string soundFolder, std::string modulePath, QObject* parent)
    : QObject(parent)
    , m_soundFolder(std::move(soundFolder))
    , m_modulePath(std::move(modulePath))
{
}

QtSoundPlayer::~QtSoundPlayer()
{
    // The output first: it may hold a sound on the device.
    m_output.reset();
    m_preloader.join();
}

void QtSoundPlayer::play(const GbkText& file)
{
    // Resolve the name now: the caller's text may be gone when the queue runs.
    std::string path = nativePath(file);
    if (!path.empty() && path.front() != '/' && !m_soundFolder.empty())
        path = m_soundFolder + "/" + path;
    postTo(this, [this, path = std::move(path)] {
        if (openModule())
            m_output->playFile(path);
    });
}

void QtSoundPlayer::preload()
{
    if (m_output || m_moduleFailed)
        return;
    // Mapping and relocating the module's libraries is the slow part; it
    // may happen on any thread. The output itself is made on this one.
    m_preloader.start([this, path = m_modulePath] {
        loadModule(path);
        postTo(this, [this] { openModule(); });
    });
}

bool QtSoundPlayer::isPlaying() const
{
    return m_output && m_output->isPlaying();
}

bool QtSoundPlayer::openModule()
{
    if (m_output)
        return true;
    if (m_moduleFailed)
        return false;
    void* module = loadModule(m_modulePath);
    auto create = module ? reinterpret_cast<CreateSoundOutputFn>(::dlsym(module, kCreateSoundOutputSymbol)) : nullptr;
    if (!create) {
        const char* why = ::dlerror();
        m_moduleFailed = true;
        diag::warning("sound",
            "the chat sounds are off: the sound module " + m_modulePath + " cannot be used ("
                + (why ? why : "no reason given") + ")");
        return false;
    }
    m_output.reset(create());
    m_output->setStartedHandler([this] { emit started(); });
    return true;
}

} // namespace liaison
