// A whole library for backup tests and benchmarks: a state of a study year with note pages that
// show images, discipline materials and planning documents, a flashcard library whose cards show
// images, and the bytes of every file, each different so that a mix-up shows.
#pragma once

#include "data/backup/backup_files_map.h"
#include "domain/flashcards/flashcard_library.h"
#include "domain/study/study_state.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

namespace tirven::test {

/** A PNG of `width` × `height` whose colour comes from `seed`. */
inline QByteArray backupPng(int width, int height, int seed = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The unsigned product wraps, and its top 24 bits become the RGB value under an opaque alpha:
    // seed 0 gives black, seed 1 gives 0xff9e3779.
    image.fill(0xff000000u | quint32(seed * 2654435761u) >> 8);
    // The corner pixel holds the seed itself, so two images stay different even if their fill
    // colours meet. This works for seeds below 2^24, since the alpha byte covers the rest, and
    // needs an image of at least 1 × 1.
    image.setPixel(0, 0, 0xff000000u | quint32(seed));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/** A PDF of exactly `size` bytes (at least 16) that names `seed`. */
inline QByteArray backupPdf(qsizetype size, int seed = 0)
{
    // The header takes 11 bytes plus the digits of `seed`, so the minimum of 16 leaves room for
    // five digits. With size 64 and seed 0 it is 12 bytes long, and 52 bytes of padding follow.
    QByteArray bytes = "%PDF-1.4\n%" + QByteArray::number(seed) + '\n';
    bytes.append(QByteArray(size - bytes.size(), 'x'));
    return bytes;
}

// Makes only the record; the caller stores `bytes` under the same id. The id is `n` in
// hexadecimal, padded with zeros to 32 characters, so 10 ends in "00a". Without a discipline the
// record becomes a planning document.
inline StudyMaterialRef backupMaterial(int n, const QByteArray &bytes, std::optional<QString> disciplineId)
{
    const bool planning = !disciplineId;
    return makeRef<StudyMaterial>(
        StudyMaterial{.id = QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')),
                      .name = QStringLiteral("Lista %1.pdf").arg(n),
                      .extension = QStringLiteral("pdf"),
                      .disciplineId = std::move(disciplineId),
                      .scope = planning ? MaterialScope::planning : MaterialScope::discipline,
                      .size = bytes.size(),
                      .category = planning ? MaterialCategory::general : MaterialCategory::lesson,
                      .addedAt = DateTime::utc(2026, 1, 2, 3, 4, 5)});
}

// The width and height must be those given to `backupPng` for the same id, or the record and its
// file disagree.
inline NoteImageRef backupImageRecord(const QString &id, int width, int height)
{
    return makeRef<NoteImage>(NoteImage::make({.id = id,
                                               .name = id + QStringLiteral(".png"),
                                               .width = width,
                                               .height = height,
                                               .displayWidth = 300}));
}

/** A page titled `id` that shows the images in order. */
inline NotePageRef backupPage(const QString &id, const QList<NoteImageRef> &images)
{
    // The text ends in a newline, so the first image starts on a line of its own. The runs name
    // images by id only, which is why the records are passed to the page as well.
    QList<NoteRun> runs{NoteRun(QStringLiteral("Resumo ") + id + u'\n')};
    for (const NoteImageRef &image : images)
        runs.append(NoteRun::ofImage(image->id));
    return makeRef<NotePage>(NotePage::make(id, id, NoteDocument::make(runs), images));
}

// A null `image` gives a card with text alone. Otherwise the front refers to the image by id and
// `setImages` attaches the record that id belongs to.
inline FlashcardRef backupCard(const QString &id, const QString &disciplineId, const NoteImageRef &image = {})
{
    Flashcard c;
    c.id = id;
    c.disciplineId = disciplineId;
    c.front = image
        ? NoteDocument::make({NoteRun(QStringLiteral("Frente ") + id + u'\n'), NoteRun::ofImage(image->id)})
        : NoteDocument::plain(QStringLiteral("Frente ") + id);
    c.back = NoteDocument::plain(QStringLiteral("Verso ") + id);
    c.created = DateTime::utc(2026, 1, 1);
    if (image)
        c.setImages({image});
    return makeRef<Flashcard>(std::move(c));
}

// The state and the cards hold records; the three maps hold the file bytes, keyed by the id of the
// image or material. Note images and card images are kept in separate maps.
struct BackupLibrary {
    StudyStateRef state;
    BackupFileMap noteImages;
    BackupFileMap materials;
    FlashcardLibraryRef cards;
    BackupFileMap cardImages;
};

// The defaults give 5 note images (2 × 2 and the shared one), 3 materials and 2 card images.
// `disciplines` must be at least 1 when there are days or cards, because both are dealt out by
// remainder.
struct BackupLibrarySize {
    int disciplines = 2;
    /** Entries: one a day for this many days. */
    int days = 3;
    /** Pages per discipline; each shows one image of its own, the first page of each also
     *  image 0 again (a shared reference). */
    int pages = 2;
    /** Materials per discipline, plus one planning document. */
    int materials = 1;
    // Has to satisfy the minimum size of `backupPdf`.
    qsizetype materialBytes = 64;
    int cards = 4;
    /** Every n-th card shows an image of its own. */
    int cardImageEvery = 2;
    int imageSide = 12;
};

// Builds each record together with its bytes, so every id in the state or on a card has its file
// in the matching map. The result depends on `size` alone.
inline BackupLibrary backupLibrary(const BackupLibrarySize &size = {})
{
    BackupLibrary library;
    StudyStateFields fields;
    // Runs on across all disciplines, so image ids never repeat; 0 goes to the shared image.
    int imageSeed = 0;
    const NoteImageRef shared = backupImageRecord(QStringLiteral("img-0"), size.imageSide, size.imageSide);
    library.noteImages.insert(shared->id, backupPng(size.imageSide, size.imageSide, imageSeed++));
    int materialSeed = 0;
    for (int d = 0; d < size.disciplines; ++d) {
        const QString id = QStringLiteral("d%1").arg(d);
        fields.disciplines.append(
            makeRef<Discipline>(Discipline{.id = id,
                                           .name = QStringLiteral("Disciplina %1").arg(d),
                                           .color = 0xFF3366CC,
                                           .plannedMinutes = 60}));
        fields.blocks.append(makeRef<StudyBlock>(StudyBlock{QStringLiteral("b%1").arg(d), id, 1'500'000, 0}));
        Notebook pages;
        for (int p = 0; p < size.pages; ++p) {
            // Must come before the increment below, so that "img-3" also gets the bytes of seed 3.
            const QString imageId = QStringLiteral("img-%1").arg(imageSeed);
            // Widths cycle through three values, 12, 13, 14 and 12 again for a side of 12, so
            // neighbouring pages differ in image size too.
            const int width = size.imageSide + p % 3;
            const NoteImageRef own = backupImageRecord(imageId, width, size.imageSide);
            library.noteImages.insert(imageId, backupPng(width, size.imageSide, imageSeed++));
            pages.append(backupPage(QStringLiteral("%1-p%2").arg(id).arg(p),
                                    p == 0 ? QList<NoteImageRef>{own, shared} : QList<NoteImageRef>{own}));
        }
        fields.notebooks.insert(id, pages);
        for (int m = 0; m < size.materials; ++m) {
            const QByteArray bytes = backupPdf(size.materialBytes, materialSeed);
            // The increment comes after the bytes are made, so the PDF names the same number as
            // the material's id.
            const StudyMaterialRef material = backupMaterial(materialSeed++, bytes, id);
            fields.materials.append(material);
            library.materials.insert(material->id, bytes);
        }
    }
    // Takes the first number the disciplines left free, 2 with the defaults, so its id and bytes
    // are its own.
    const QByteArray planning = backupPdf(size.materialBytes, materialSeed);
    const StudyMaterialRef document = backupMaterial(materialSeed, planning, std::nullopt);
    fields.materials.append(document);
    library.materials.insert(document->id, planning);
    for (int day = 0; day < size.days; ++day) {
        // Days go to the disciplines in turn: d0, d1, d0 for three days and two disciplines.
        const QString disciplineId = QStringLiteral("d%1").arg(day % size.disciplines);
        fields.entries.append(makeRef<StudyEntry>(
            StudyEntry{disciplineId, DateTime::utc(2025, 1, 1, 12, 0) + Duration::fromDays(day), 3'600'000}));
    }
    fields.goal = QStringLiteral("ENEM");
    fields.profile = LocalProfile::edit(QStringLiteral("Ana"), QStringLiteral("Vestibulanda"), std::nullopt);
    library.state = makeRef<StudyState>(StudyState::make(std::move(fields)));

    QList<FlashcardRef> cards;
    for (int n = 0; n < size.cards; ++n) {
        NoteImageRef image;
        // Zero or less turns card images off, and the check also prevents a remainder by zero.
        // Card 0 has an image whenever they are on.
        if (size.cardImageEvery > 0 && n % size.cardImageEvery == 0) {
            image = backupImageRecord(QStringLiteral("card-%1").arg(n), size.imageSide, size.imageSide);
            // The offset keeps these seeds apart from those of the note images, which count up
            // from 0, as long as there are no more than 10,000 of those.
            library.cardImages.insert(image->id, backupPng(size.imageSide, size.imageSide, 10'000 + n));
        }
        cards.append(
            backupCard(QStringLiteral("c%1").arg(n), QStringLiteral("d%1").arg(n % size.disciplines), image));
    }
    library.cards = makeRef<FlashcardLibrary>(FlashcardLibrary::assemble({}, std::move(cards), std::nullopt));
    return library;
}

/** The one-year library of the round trip and the benchmark: 365 days, pages with images,
 *  materials, 1,000 cards. */
inline BackupLibrarySize studyYear()
{
    // Comes to 31 note images, 19 materials of 49,152 bytes and 40 card images.
    return BackupLibrarySize{.disciplines = 6,
                             .days = 365,
                             .pages = 5,
                             .materials = 3,
                             .materialBytes = 48 * 1024,
                             .cards = 1'000,
                             .cardImageEvery = 25,
                             .imageSide = 64};
}

} // namespace tirven::test
