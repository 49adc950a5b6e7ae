// Decoding the window's pictures with libjpeg-turbo, and the pixels the
// program carries from that decoding.

#include "app/media/jpeg_image.h"
#include "app/media/pictures.h"
#include "app/skin/skin_test_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

namespace {

// The JPEGs come from the source tree (the program carries only their
// pixels); a ":/" name is one of the program's resources.
QByteArray resource(const char* path)
{
    const QString name = QString::fromUtf8(path);
    return skintest::readFile(
        name.startsWith(QStringLiteral(":/")) ? name : QStringLiteral(LIAISON_ASSETS_DIR "/") + name);
}

TEST(DecodeJpeg, WindowPicturesHaveTheirSizes)
{
    const struct {
        const char* path;
        QSize size;
    } cases[] = {
        {"background.jpg", QSize(960, 606)},
        {"hide.jpg", QSize(109, 43)},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = resource(c.path);
        ASSERT_FALSE(bytes.isEmpty()) << c.path;
        const QImage image = liaison::decodeJpeg(bytes);
        EXPECT_EQ(image.size(), c.size) << c.path;
    }
}

// Catches swapped colour channels: the background's top-left is a deep teal.
TEST(DecodeJpeg, ColoursArriveInTheirChannels)
{
    const QImage image = liaison::decodeJpeg(resource("background.jpg"));
    ASSERT_FALSE(image.isNull());
    const QColor c = image.pixelColor(5, 5);
    EXPECT_LE(std::abs(c.red() - 0x2f), 14) << c.name().toStdString();
    EXPECT_LE(std::abs(c.green() - 0x5d), 14) << c.name().toStdString();
    EXPECT_LE(std::abs(c.blue() - 0x62), 14) << c.name().toStdString();
}

TEST(DecodeJpeg, BrokenDataGivesANullImage)
{
    const QByteArray jpeg = resource("background.jpg");
    ASSERT_FALSE(jpeg.isEmpty());
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("\x01\x02 not a picture ").repeated(100)},
        {"start of image marker only", QByteArray("\xFF\xD8", 2)},
        {"first half of a JPEG", jpeg.left(jpeg.size() / 2)},
        {"a PNG", resource(":/assets/icon.png")},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(liaison::decodeJpeg(c.bytes).isNull()) << c.what;
}

// The embedded pixels are what the decoder makes of today's assets: a stale
// or mangled build step shows here.
TEST(WindowPictures, AreTheDecodedAssets)
{
    const struct {
        liaison::Picture picture;
        const char* path;
    } cases[] = {
        {liaison::Picture::Background, "background.jpg"},
        {liaison::Picture::HideButton, "hide.jpg"},
    };
    for (const auto& c : cases) {
        const QImage decoded = liaison::decodeJpeg(resource(c.path));
        ASSERT_FALSE(decoded.isNull()) << c.path;
        EXPECT_EQ(liaison::pictureImage(c.picture), decoded) << c.path;
        EXPECT_EQ(liaison::loadPicture(c.picture).toImage().convertToFormat(QImage::Format_RGB32), decoded) << c.path;
    }
}

TEST(Icon, Is128SquareWithAlpha)
{
    const QImage icon(QStringLiteral(":/assets/icon.png"));
    EXPECT_EQ(icon.size(), QSize(128, 128));
    EXPECT_TRUE(icon.hasAlphaChannel());
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0); // rounded corners are clear
}

} // namespace
