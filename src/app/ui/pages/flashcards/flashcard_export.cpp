/*
 * Exports the flashcards to a text file in steps that each may end the run: build the text in a
 * worker, confirm the count, choose a path, agree to replace an existing file, write.
 * exportFlashcards drives the steps and turns exceptions into notices, while saveExport handles
 * everything from the path onwards. The page is held in a QPointer and tested after the waits that
 * come before the write, because it can be destroyed during any of them.
 */
#include "ui/pages/flashcards/flashcard_export.h"

#include "base/async.h"
#include "base/errors.h"
#include "domain/flashcards/flashcard_text_export.h"
#include "platform/flashcards/flashcard_text_file.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/tir_notice_host.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

/** How a save ended when it did not fail: quietly stopped (page gone, cancelled, not replaced)
 *  or written. */
enum class ExportSave { stopped, written };

// Does nothing when the page is gone or no notice host is found for it, so callers, the catch
// blocks included, need no test of their own.
void exportNotice(const QPointer<QWidget> &page, const QString &message)
{
    if (!page)
        return;
    if (TirNoticeHost *host = TirNoticeHost::of(page))
        host->showNotice(message);
}

QString exportTitle(qint64 count)
{
    return u"Exportar "_s + (count == 1 ? u"1 card"_s : QString::number(count) + u" cards"_s)
        + u" em texto?"_s;
}

// The paragraph on skipped cards is added only when there are some; with 0 the message ends after
// the advice about the backup.
QString exportMessage(qint64 skipped)
{
    QString message =
        u"O arquivo .txt leva perguntas, respostas, dicas e assuntos dos cards de texto compatíveis. Para "
        u"guardar imagens, lacunas, formatação, marcadores e histórico, use o backup em Configurações."_s;
    if (skipped > 0)
        message += u"\n\nCards fora do formato de texto: "_s + QString::number(skipped) + u"."_s;
    return message;
}

// Dereferences the library without a test, so the caller has to rule out a null one before
// starting the worker.
FlashcardTextExport buildExportInWorker(const FlashcardLibraryRef &library,
                                        const QHash<QString, QString> &names)
{
    return buildFlashcardTextExport(*library, names);
}

/** Asks for the path and, while the page is still shown, writes the file. */
QCoro::Task<ExportSave> saveExport(QPointer<QWidget> page, QString text,
                                   std::function<QCoro::Task<std::optional<QString>>(QString)> choose)
{
    if (!page)
        co_return ExportSave::stopped;
    QCoro::Task<std::optional<QString>> choosing = choose(kFlashcardExportName.toString());
    const std::optional<QString> path = co_await std::move(choosing);
    // Two separate reasons to stop quietly: the page was destroyed while the path was being
    // chosen, or the user chose none.
    if (!page || !path)
        co_return ExportSave::stopped;
    // The comparison ignores case, so "Cards.TXT" passes. A name without the extension is refused,
    // not completed, and the exception's message reaches the user through exportFlashcards.
    if (!path->toLower().endsWith(u".txt"_s))
        throw FormatError(u"Salve com a extensão .txt."_s);
    // Asked here because chooseFlashcardExportFile turns off the system's own question. A path
    // from a custom chooser goes through the same check.
    if (QFileInfo::exists(*path)) {
        QCoro::Task<bool> asking = confirmAction(page, u"Substituir arquivo?"_s,
                                                 u"O arquivo escolhido já existe."_s, u"Substituir"_s);
        const bool replace = co_await std::move(asking);
        if (!page || !replace)
            co_return ExportSave::stopped;
    }
    QCoro::Task<> writing = writeFlashcardTextFileInWorker(*path, std::move(text));
    co_await std::move(writing);
    co_return ExportSave::written;
}

} // namespace

QCoro::Task<> exportFlashcards(QWidget *context, FlashcardExportArgs args)
{
    const QPointer<QWidget> page(context);
    const FlashcardLibraryRef library = args.library;
    const QHash<QString, QString> names = args.disciplineNames;
    std::function<QCoro::Task<std::optional<QString>>(QString)> choose =
        args.chooseFile ? args.chooseFile : chooseFlashcardExportFile;
    // Everything that can fail runs inside this block, so an exception from the worker, the
    // chooser or the write ends as a notice instead of leaving the coroutine.
    try {
        // Stops a null library before buildExportInWorker dereferences it.
        if (!library)
            throw StateError(u"Não foi possível exportar os flashcards."_s);
        QCoro::Task<FlashcardTextExport> building = runInWorker(buildExportInWorker, library, names);
        const FlashcardTextExport built = co_await std::move(building);
        if (!page)
            co_return;
        // With nothing to export, the run ends before any question is asked.
        if (built.count == 0) {
            exportNotice(page, u"Nenhum card pode ser exportado neste formato de texto."_s);
            co_return;
        }
        QCoro::Task<bool> confirming =
            confirmAction(page, exportTitle(built.count), exportMessage(built.skipped), u"Continuar"_s);
        const bool confirmed = co_await std::move(confirming);
        if (!confirmed || !page)
            co_return;
        QCoro::Task<ExportSave> saving = saveExport(page, built.source, choose);
        const ExportSave saved = co_await std::move(saving);
        // A stopped save stays silent, since the user declined or the page is gone.
        if (saved == ExportSave::written)
            exportNotice(page, u"Arquivo de flashcards salvo."_s);
    } catch (const FormatError &e) {
        // A FormatError carries a message meant for the user, such as the one about the extension.
        // It has to be caught before the general handler, which replaces the message with a fixed
        // one.
        exportNotice(page, e.message());
    } catch (...) {
        exportNotice(page, u"Não foi possível exportar os flashcards."_s);
    }
}

QCoro::Task<std::optional<QString>> chooseFlashcardExportFile(QString suggestedName)
{
    // The replace question is ours, asked in the app's own dialog, so the system's is turned off.
    const QString start =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/' + suggestedName;
    // The call returns once the system dialog is closed, and events can be handled meanwhile. That
    // is why saveExport tests the page again afterwards.
    const QString path =
        QFileDialog::getSaveFileName(nullptr, u"Exportar flashcards"_s, start, u"Texto simples (*.txt)"_s,
                                     nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

} // namespace tirven
