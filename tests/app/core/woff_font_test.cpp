// The build's WOFF to TTF step (assets/fonts/woff_font): the packaged fonts come out as whole,
// valid TTF files, and a damaged WOFF file is refused rather than turned into a broken font.
#include "woff_font.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

QByteArray readFontFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList packagedWoffFiles()
{
    const QDir folder(QStringLiteral(TIRVEN_WOFF_FOLDER));
    QStringList files;
    for (const QString &name : folder.entryList({u"*.woff"_s}, QDir::Files, QDir::Name))
        files.append(folder.filePath(name));
    return files;
}

quint32 wordAt(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// The sum of a whole sfnt file's 32-bit words, which its head table makes 0xB1B0AFBA.
quint32 fileChecksum(const QByteArray &sfnt)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i + 4 <= sfnt.size(); i += 4)
        sum += wordAt(sfnt, i);
    return sum;
}

} // namespace

TEST(WoffFont, packagedFontsBecomeWholeTtfFiles)
{
    const QStringList files = packagedWoffFiles();
    ASSERT_EQ(files.size(), 5);
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray woff = readFontFile(file);
        const QByteArray ttf = sfntFromWoff(woff);
        // The size the WOFF header gives for the font it wraps, and the whole-file checksum that
        // the head table's adjustment makes.
        EXPECT_EQ(ttf.size(), qsizetype(wordAt(woff, 16)));
        EXPECT_EQ(ttf.size() % 4, 0);
        EXPECT_EQ(wordAt(ttf, 0), wordAt(woff, 4));
        EXPECT_EQ(fileChecksum(ttf), 0xB1B0AFBAu);
        const int id = QFontDatabase::addApplicationFontFromData(ttf);
        ASSERT_GE(id, 0);
        // The lighter and heavier weights name their own family after the main one.
        EXPECT_TRUE(QFontDatabase::applicationFontFamilies(id).value(0).startsWith(u"Cormorant Garamond"_s));
        QFontDatabase::removeApplicationFont(id);
    }
}

TEST(WoffFont, damagedFilesAreRefused)
{
    const QByteArray woff = readFontFile(packagedWoffFiles().value(0));
    ASSERT_GT(woff.size(), 200);
    const quint32 firstOffset = wordAt(woff, 44 + 4);
    const auto set32 = [](QByteArray &bytes, qsizetype at, quint32 value) {
        qToBigEndian(value, bytes.data() + at);
    };
    const struct {
        const char *name;
        std::function<void(QByteArray &)> damage;
        const char *message;
    } cases[] = {
        {"empty", [](QByteArray &b) { b.clear(); }, "not a WOFF 1.0 file"},
        {"WOFF 2", [](QByteArray &b) { b[3] = '2'; }, "not a WOFF 1.0 file"},
        {"cut short", [](QByteArray &b) { b.chop(1); }, "the file length differs from its header"},
        {"directory past the end", [&](QByteArray &b) { b[12] = char(0x7F); },
         "the table directory does not fit in the file"},
        {"table past the end", [&](QByteArray &b) { set32(b, 44 + 4, quint32(b.size())); },
         "lies outside the file"},
        {"tables out of order", [&](QByteArray &b) { set32(b, 44 + 20, 0); }, "not in tag order"},
        {"font size wrong", [&](QByteArray &b) { set32(b, 16, wordAt(b, 16) + 4); },
         "the tables do not add up to the font size of the header"},
        {"compressed bytes broken", [&](QByteArray &b) { b[firstOffset + 8] = char(~b[firstOffset + 8]); },
         ""},
        {"checksum wrong", [&](QByteArray &b) { set32(b, 44 + 16, wordAt(b, 44 + 16) + 1); },
         "fails its checksum"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray damaged = woff;
        c.damage(damaged);
        try {
            (void)sfntFromWoff(damaged);
            ADD_FAILURE() << "accepted";
        } catch (const WoffError &error) {
            EXPECT_TRUE(std::string(error.what()).find(c.message) != std::string::npos) << error.what();
        }
    }
}
