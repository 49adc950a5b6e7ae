// Writing the engine beside the program and loading it from there.

#include "app/skin/skin_loader.h"
#include "skin_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <sys/stat.h>

namespace {

using liaison::embeddedSkinLibrary;
using skintest::InTemporaryDirectory;
using skintest::readFile;
using skintest::writeFile;

const QString kLibrary = QStringLiteral("SkinH_EL.dll");

// Copies the embedded bytes so they can be compared with the QByteArray that readFile returns.
QByteArray embedded()
{
    const std::string_view bytes = embeddedSkinLibrary();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

TEST(SkinLibraryFile, EmbeddedCopyIsTheBuiltEngine)
{
    // The built library at the configured path; the embedded bytes must match it exactly.
    const QByteArray built = readFile(QStringLiteral(LIAISON_SKIN_ENGINE_FILE));
    ASSERT_FALSE(built.isEmpty());
    EXPECT_TRUE(embedded() == built);
}

TEST(SkinLibraryFile, WrittenByteForByteWhenAbsent)
{
    InTemporaryDirectory dir;
    // Written into the current directory, which InTemporaryDirectory made the temporary one.
    liaison::ensureSkinLibrary();
    EXPECT_TRUE(readFile(dir.path(kLibrary)) == embedded());

    // Deleted between runs: written again.
    ASSERT_TRUE(QFile::remove(dir.path(kLibrary)));
    liaison::ensureSkinLibrary();
    EXPECT_TRUE(readFile(dir.path(kLibrary)) == embedded());
}

TEST(SkinLibraryFile, ExistingFileIsUsedAsItIs)
{
    // An empty file counts as present too: it is kept as it is and not refilled with the embedded
    // engine.
    const QByteArray cases[] = {QByteArray("someone else's library"), QByteArray()};
    for (const QByteArray& existing : cases) {
        InTemporaryDirectory dir;
        ASSERT_TRUE(writeFile(dir.path(kLibrary), existing));
        liaison::ensureSkinLibrary();
        EXPECT_TRUE(readFile(dir.path(kLibrary)) == existing) << existing.size();
    }
}

TEST(SkinLibraryFile, FilesThatAreNoEngineFailToLoadWithAReason)
{
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"garbage", QByteArray("MZ this is not a shared object\n").repeated(40)},
        {"empty file", QByteArray()},
        {"library without the entry", readFile(QStringLiteral(LIAISON_NO_ENTRY_LIBRARY))},
    };
    for (const auto& c : cases) {
        InTemporaryDirectory dir;
        ASSERT_TRUE(writeFile(dir.path(kLibrary), c.bytes)) << c.what;
        liaison::SkinEngine engine;
        QString error;
        // Each case fails with an error text and leaves the engine unloaded, and an unloaded
        // engine declines every attach with 0.
        EXPECT_FALSE(engine.load(dir.path(kLibrary).toStdString(), &error)) << c.what;
        EXPECT_FALSE(engine.loaded()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(engine.attach(liaison::embeddedSkin(13)), 0) << c.what;
    }
    liaison::SkinEngine missing;
    QString error;
    // A path that does not exist fails the same way, with a reason.
    EXPECT_FALSE(missing.load("/nonexistent/dir/SkinH_EL.dll", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(AttachSkin, FirstStartWritesTheEngineAndAppliesSkin13)
{
    InTemporaryDirectory dir;
    qApp->setStyleSheet(QString());
    QString error;
    // On a first start in an empty folder the engine is written there byte for byte, then skin 13
    // is applied.
    ASSERT_TRUE(liaison::attachSkin(13, &error)) << error.toStdString();
    EXPECT_TRUE(readFile(dir.path(kLibrary)) == embedded());
    EXPECT_EQ(qApp->property("skinName").toString(), QStringLiteral("青瓷"));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());

    // A number without a skin still reaches the engine, which declines it.
    ASSERT_TRUE(liaison::attachSkin(0, &error));
    // attachSkin still reports true for number 0; the engine declines the empty data, so the
    // earlier skin name stays.
    EXPECT_EQ(qApp->property("skinName").toString(), QStringLiteral("青瓷"));
}

} // namespace
