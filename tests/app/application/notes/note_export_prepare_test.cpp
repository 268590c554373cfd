// Preparing a page export: images read from the store and verified, the worker giving the same
// file as the inline encoding, and the store's refusals reaching the caller.
#include "application/notes/note_export.h"

#include "support/failures.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

QByteArray preparedExportPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

NotePageRef preparedExportPage(const QString &text, int imageWidth)
{
    const auto image = std::make_shared<const NoteImage>(NoteImage::make({.id = u"img-1"_s,
                                                                          .name = u"f.png"_s,
                                                                          .width = imageWidth,
                                                                          .height = 2,
                                                                          .caption = {},
                                                                          .displayWidth = 200}));
    return std::make_shared<const NotePage>(NotePage::make(
        u"p"_s, u"Título"_s, NoteDocument::make({NoteRun(text), NoteRun::ofImage(u"img-1"_s)}), {image}));
}

} // namespace

TEST(NoteExportPrepare, readsImagesAndEncodesInlineOrInAWorker)
{
    test::TempDir dir;
    const FileNoteImageStore store(dir.path());
    const QByteArray png = preparedExportPng(3, 2);
    test::syncWait(store.write(u"img-1"_s, png));

    // Text units plus image bytes at 32,767 encode at once, at 32,768 in the worker: same file.
    for (const qsizetype total : {qsizetype(32'767), qsizetype(32'768)}) {
        const NotePageRef page = preparedExportPage(QString(total - png.size() - 1, u'a'), 3);
        const NoteExportFile file =
            test::syncWait(prepareNoteExport(u"Mat"_s, NoteExportFormat::html, store, page));
        EXPECT_EQ(file.contents,
                  encodeNoteExport(u"Mat"_s, NoteExportFormat::html, {{u"img-1"_s, png}}, *page).contents);
        EXPECT_EQ(file.name, u"Tirven-Mat - Título.html"_s);
    }

    // A record whose size differs from its PNG is refused by the verification.
    EXPECT_NE(formatErrorOf([&] {
                  (void)test::syncWait(prepareNoteExport(u"Mat"_s, NoteExportFormat::html, store,
                                                         preparedExportPage(u"a"_s, 4)));
              }),
              u"<no error>"_s);
    // Text reads no image: a missing one does not matter.
    test::TempDir empty;
    const NoteExportFile text = test::syncWait(prepareNoteExport(
        u"Mat"_s, NoteExportFormat::text, FileNoteImageStore(empty.path()), preparedExportPage(u"a"_s, 3)));
    EXPECT_EQ(text.contents, u"Mat\nTítulo\n\na"_s);
}
