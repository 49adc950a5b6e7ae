// The skin engine library: SkinH_AttachRes validates a skin and applies its
// base style, palette and style sheet to the running QApplication. The
// library links Qt and, loaded into the program, shares the program's Qt and
// its qApp.

#include "app/skin/skin_format.h"

#include <QApplication>
#include <QPalette>
#include <QString>
#include <QStyle>
#include <QStyleFactory>
#include <QThread>
#include <cstdint>
#include <exception>

namespace {

QPalette paletteOf(const skin::Skin& s)
{
    QPalette palette = QApplication::style()->standardPalette();
    for (const skin::PaletteEntry& e : s.palette) {
        const QColor colour(e.red, e.green, e.blue, e.alpha);
        const auto role = static_cast<QPalette::ColorRole>(e.role);
        if (e.group == skin::kAllGroups)
            palette.setColor(role, colour);
        else
            palette.setColor(static_cast<QPalette::ColorGroup>(e.group), role, colour);
    }
    return palette;
}

bool apply(const skin::Skin& s)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Widgets may only be restyled from the thread that owns them.
    if (app == nullptr || QThread::currentThread() != app->thread())
        return false;
    if (!s.baseStyle.empty()) {
        // An unknown base style keeps the current one; the sheet still applies.
        if (QStyle* style = QStyleFactory::create(QString::fromStdString(s.baseStyle)))
            QApplication::setStyle(style);
    }
    QApplication::setPalette(paletteOf(s));
    app->setStyleSheet(QString::fromStdString(s.styleSheet));
    app->setProperty("skinName", QString::fromStdString(s.name));
    return true;
}

} // namespace

// Returns 1 when the skin was applied, 0 when the data was rejected (nothing
// changed then). The text and the three integers are reserved and ignored.
extern "C" __attribute__((visibility("default"))) std::int32_t SkinH_AttachRes(const unsigned char* data,
    std::int32_t size, const char* /*text*/, std::int32_t /*a*/, std::int32_t /*b*/, std::int32_t /*c*/)
{
    if (data == nullptr || size <= 0)
        return 0;
    try {
        const auto parsed = skin::parseSkin(data, static_cast<std::size_t>(size));
        return parsed && apply(*parsed) ? 1 : 0;
    } catch (const std::exception&) {
        return 0; // nothing may escape into a caller that is plain C
    }
}
