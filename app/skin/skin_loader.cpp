/*
 * Keeps the skin engine library and the skins embedded in the program. ensureSkinLibrary writes
 * the library into the current directory unless a file of that name exists, and SkinEngine dlopens
 * it and resolves SkinH_AttachRes. attachSkin drives both through one static engine, loaded on its
 * first call. Skins are found by walking the embedded blobs.
 */
#include "app/skin/skin_loader.h"

#include "text/file_ops.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

// Provided by the skin assets library (app/skin).
extern "C" const unsigned char liaison_skin_engine_begin[];
extern "C" const unsigned char liaison_skin_engine_end[];
extern "C" const unsigned char liaison_skins_begin[];
extern "C" const unsigned char liaison_skins_end[];

namespace liaison {
namespace {

constexpr const char* kLibraryName = "SkinH_EL.dll";
constexpr const char* kEntryName = "SkinH_AttachRes";
constexpr int kSkinCount = 33;
constexpr unsigned kHiddenAttribute = 0x02;

std::uint32_t readLe32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// dlopen needs a path with a slash, or it searches the system's directories.
std::string libraryPathInCurrentDirectory()
{
    std::vector<char> buf(4096);
    // A short buffer makes getcwd fail with ERANGE, and the buffer doubles; past 1 MiB, or on any
    // other error, the relative "./" path is used instead.
    while (getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE || buf.size() > (1u << 20))
            return std::string("./") + nativePath(GbkText(kLibraryName));
        buf.resize(buf.size() * 2);
    }
    std::string dir(buf.data());
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir + nativePath(GbkText(kLibraryName));
}

} // namespace

std::string_view embeddedSkinLibrary()
{
    return {reinterpret_cast<const char*>(liaison_skin_engine_begin),
        static_cast<std::size_t>(liaison_skin_engine_end - liaison_skin_engine_begin)};
}

std::string_view embeddedSkin(int number)
{
    if (number < 1 || number > kSkinCount)
        return {};
    const unsigned char* p = liaison_skins_begin;
    const unsigned char* const end = liaison_skins_end;
    // Blobs follow each other: u32 1, u32 n, n bytes.
    for (int i = 1; i <= number; ++i) {
        // Each blob is an 8-byte header, u32 1 and u32 length, then its body; for number 3, two
        // whole blobs are skipped. A wrong marker or a length running past the end gives an empty
        // view.
        if (end - p < 8)
            return {};
        const std::uint32_t n = readLe32(p + 4);
        if (readLe32(p) != 1 || n > static_cast<std::size_t>(end - p - 8))
            return {};
        if (i == number)
            return {reinterpret_cast<const char*>(p + 8), n};
        p += 8 + n;
    }
    return {};
}

void ensureSkinLibrary()
{
    const GbkText path(kLibraryName);
    if (fileExists(path))
        return;
    const std::string_view bytes = embeddedSkinLibrary();
    writeWholeFile(path, ByteBuffer(bytes.data(), bytes.size()));
    setFileAttributes(path, kHiddenAttribute);
}

bool SkinEngine::load(const std::string& path, QString* error)
{
    // Later calls succeed without opening path, so the first library loaded serves the whole run.
    if (m_attach != nullptr)
        return true;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        if (error)
            *error = QString::fromLocal8Bit(why ? why : "cannot load the skin library");
        return false;
    }
    dlerror();
    void* entry = dlsym(handle, kEntryName);
    if (entry == nullptr) {
        if (error)
            *error = QString::fromUtf8("%1: no %2")
                         .arg(QString::fromLocal8Bit(path.c_str()), QString::fromUtf8(kEntryName));
        // Closing on a missing entry keeps m_attach null, so a later call tries to load again.
        dlclose(handle);
        return false;
    }
    m_attach = reinterpret_cast<AttachFn>(entry);
    return true;
}

std::int32_t SkinEngine::attach(std::string_view skinData) const
{
    if (m_attach == nullptr)
        return 0;
    // The engine sees its own copy, released as soon as it returns.
    std::vector<unsigned char> copy(skinData.begin(), skinData.end());
    // An empty view, as for an out-of-range skin number, is passed as a null pointer with size 0.
    return m_attach(copy.empty() ? nullptr : copy.data(), static_cast<std::int32_t>(copy.size()), "", 0, 0, 0);
}

bool attachSkin(int number, QString* error)
{
    static SkinEngine engine;
    ensureSkinLibrary();
    if (!engine.load(libraryPathInCurrentDirectory(), error))
        return false;
    // The engine's return value is ignored: once the library loads, attachSkin reports success
    // whatever the skin data did.
    engine.attach(embeddedSkin(number));
    return true;
}

} // namespace liaison
