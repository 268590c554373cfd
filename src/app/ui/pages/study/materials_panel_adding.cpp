// The adding side of the materials panel: the file dialog, Ctrl+V, drops and the folder of copies.
#include "ui/pages/study/materials_panel.h"

#include "base/text.h"
#include "domain/materials/material_search.h"
#include "platform/materials/pdf_material_reader.h"
#include "platform/notes/note_clipboard_channels.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/dialogs/system_file_open_picker.h"
#include "ui/kit/tir_dialog_route.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Asks for the place to save a copy and returns nothing when no single path was chosen. The guard
// alone is null both when no parent was ever given and when the parent has since been destroyed,
// so hadParent tells the two apart.
QCoro::Task<std::optional<QString>> addingPickCopyLocation(QPointer<QWidget> parent, bool hadParent,
                                                           QString suggested, QString extension)
{
    // A parent that existed and is gone means the window was closed in the meantime, so no dialog
    // is opened. Without a parent from the start, the dialog simply has no owner.
    if (hadParent && !parent)
        co_return std::nullopt;
    auto *dialog = new QFileDialog(parent.data(), u"Salvar cópia"_s);
    dialog->setObjectName(u"file-save-dialog"_s);
    dialog->setAccessibleName(u"Salvar cópia"_s);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The replacement is asked by the copy itself, with the library's own wording.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // The extension "pdf" gives "Documento PDF (*.pdf)"; another one such as "png" gives "Imagem
    // (*.png)".
    dialog->setNameFilter((extension == u"pdf"_s ? u"Documento PDF"_s : u"Imagem"_s) + u" (*."_s + extension
                          + u')');
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(suggested);
    auto answering = awaitFileDialog(dialog);
    const QStringList chosen = co_await std::move(answering);
    if (chosen.size() != 1 || chosen.first().isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

// Climbs from the widget through its parents, because focus can sit on an inner child of an
// editor, such as the line edit inside a spin box. A null widget skips the loop and gives false.
bool addingIsTextEditor(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
            || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
            return true;
    }
    return false;
}

} // namespace

MaterialsPanelServices systemMaterialsPanelServices(BinaryMessenger &messenger, QWidget *dialogParent)
{
    // The two closures below hold copies of this channel, not references to the local, which is
    // gone once the function returns.
    const NoteClipboardChannel clipboard(messenger);
    const MaterialClipboardSource source{[clipboard] { return clipboard.readFiles(); },
                                         [clipboard] { return clipboard.readImage(); }};
    return {
        .picker = [pick = systemFilesOpenPicker(dialogParent)] { return pickStudyMaterials(pick); },
        .pdfOpener = openStudyPdf,
        .exportFiles = FileSelectorMaterialExportFiles(
            [owner = QPointer<QWidget>(dialogParent),
             hadParent = dialogParent != nullptr](QString suggested, QString extension) {
                return addingPickCopyLocation(owner, hadParent, std::move(suggested), std::move(extension));
            }),
        .pasteReader = [source] { return readMaterialClipboardBatch(source, MaterialDriveMap::system()); },
        .fileReader =
            [](QStringList paths) {
                // The drive map is asked for on each read, here and in the paste reader, not once
                // when the services are built.
                return readMaterialClipboardFiles(std::move(paths), MaterialDriveMap::system());
            },
        .folderFiles = TemporaryMaterialFolderFiles::system(),
    };
}

// One path for three sources: dropped paths win, then the clipboard when paste is set, and
// otherwise the file dialog. The library's state is noted before the first suspension and compared
// afterwards, since the user can change things while files are being read.
QCoro::Task<> MaterialsPanel::add(std::optional<QStringList> droppedPaths, bool paste)
{
    StudyController *controller = _args.controller;
    const std::optional<QString> disciplineId = controller->selectedDisciplineId();
    // Outside planning a selected discipline is required, as the files are stored under it.
    // Callers may start this without checking for running work, because a second call ends here.
    if (_busy || _openingFolder || (!_args.planning && !disciplineId))
        co_return;
    QString disciplineName;
    // The name is looked up now so that the final notice names the discipline the files went to,
    // even if the selection moves during the import.
    for (const auto &d : controller->state()->disciplines()) {
        if (d->id == disciplineId)
            disciplineName = d->name;
    }
    const qint64 revision = controller->dataRevision();
    const bool planning = _args.planning;
    // Planning files are stored as general, and so are discipline files when no category is chosen
    // in the panel.
    const MaterialCategory category =
        planning ? MaterialCategory::general : _category.value_or(MaterialCategory::general);
    // Both guards clear themselves when their object dies, which can happen at any co_await below.
    // The second also detects a panel that has been handed another controller.
    const QPointer<MaterialsPanel> self(this);
    const QPointer<StudyController> owner(controller);
    setBusy(true);
    try {
        QList<ImportedStudyMaterial> files;
        if (droppedPaths) {
            auto read = _args.services.fileReader(*droppedPaths);
            files = co_await std::move(read);
        } else if (paste) {
            auto read = _args.services.pasteReader();
            files = co_await std::move(read);
        } else {
            auto read = _args.services.picker();
            files = co_await std::move(read);
        }
        // This has to come before any use of a member: after a suspension the panel may no longer
        // exist.
        if (!self)
            co_return;
        // The files were picked against the library as it was at the start. A different controller
        // or revision rejects them before anything is added.
        if (_args.controller != owner || !owner || owner->dataRevision() != revision)
            throw StateError(u"A biblioteca mudou. Tente adicionar novamente."_s);
        // An empty result from the dialog or a drop ends quietly. After Ctrl+V the user gets a
        // notice, as nothing else would show that the key was noticed.
        if (files.isEmpty()) {
            if (paste)
                showNotice(
                    u"Nada para colar. Copie uma imagem ou arquivos PDF, PNG, JPEG ou WEBP estático no Explorador."_s);
        } else {
            // Counted here because the list is moved into the import below, and the notice still
            // needs the number.
            const qsizetype n = files.size();
            // Lets the import ask whether the panel still shows the same library and mode. It
            // leaves out the revision, which is passed as an argument of its own.
            const auto stillCurrent = [self, owner, planning] {
                return self && self->_args.controller == owner && self->_args.planning == planning;
            };
            auto adding = owner->addLibraryMaterials(
                std::move(files), category, planning ? std::nullopt : disciplineId, revision, stillCurrent,
                planning ? MaterialScope::planning : MaterialScope::discipline);
            const bool added = co_await std::move(adding);
            if (!self)
                co_return;
            if (!added)
                throw StateError(
                    u"A biblioteca mudou durante a importação. Selecione o arquivo novamente."_s);
            // With a name search active the new files may not match it and would seem to be
            // missing, so the notice says where they went. Without a search no notice is shown.
            if (isMaterialSearch(_query) && _args.controller == owner) {
                QString where;
                if (paste)
                    where = planning ? u" arquivo(s) guardado(s) nos documentos de planejamento."_s
                                     : u" arquivo(s) guardado(s) em "_s + disciplineName + u" · "_s
                            + categoryLabel(category) + u'.';
                else
                    where = planning ? u" arquivo(s) adicionado(s) ao Planejamento."_s
                                     : u" arquivo(s) adicionado(s) em "_s + disciplineName + u" · "_s
                            + categoryLabel(category) + u'.';
                showNotice(QString::number(n) + where
                           + u" A pesquisa por nome continua ativa; limpe-a para ver todos."_s);
            }
        }
    } catch (...) {
        if (self)
            showError(std::current_exception());
    }
    // Reached after success, an empty result or an error, so the panel does not stay busy. The
    // early exits above leave it out because the panel is gone.
    if (self)
        setBusy(false);
}

// Takes either paths or the reason why a drop was refused. An empty path list still fills the
// optional parameter of add(), so it goes to the file reader and does not open the dialog.
QCoro::Task<> MaterialsPanel::drop(QStringList paths, std::optional<QString> error)
{
    if (_busy || _openingFolder)
        co_return;
    if (error) {
        showError(std::make_exception_ptr(FormatError(*error)));
        co_return;
    }
    auto adding = add(std::move(paths));
    co_await std::move(adding);
}

// True means that the key was taken, not that files were added: add() may still return at once
// because the panel is busy.
bool MaterialsPanel::pasteKey(QKeyEvent *event)
{
    if (event->key() != Qt::Key_V)
        return false;
    // Other modifiers, such as the keypad flag, are masked out first. Plain Ctrl+V passes, while
    // Ctrl+Shift+V and Ctrl+Alt+V do not.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (mods != Qt::ControlModifier || !isVisible())
        return false;
    const QWidget *focus = QApplication::focusWidget();
    const bool focusInside = focus && isAncestorOf(focus);
    // The mouse over the panel is enough without focus inside it, and the other way round.
    if (!_hovered && !focusInside)
        return false;
    // A dialog over the panel takes the keys; the panel answers only from the top.
    TirDialogRoute *own = TirDialogRoute::of(this);
    // The dialog that holds the panel, the ones around it, and hidden or closing ones do not
    // count. Any other visible dialog in the window keeps the key.
    for (TirDialogRoute *route : window()->findChildren<TirDialogRoute *>()) {
        if (route != own && route->isVisible() && !route->isClosing() && !(own && route->isAncestorOf(own)))
            return false;
    }
    // Focus may be in a text field outside the panel while the mouse is over it, and that field
    // must keep its own paste.
    if (addingIsTextEditor(focus))
        return false;
    (void)add(std::nullopt, true);
    return true;
}

// Copies the files now listed to a temporary folder after a confirmation. The list is captured
// first, and later checks compare against it, so the user gets the files that the question
// described.
QCoro::Task<> MaterialsPanel::openFolder()
{
    if (_busy || _openingFolder)
        co_return;
    StudyController *controller = _args.controller;
    const QPointer<StudyController> owner(controller);
    const qint64 revision = controller->dataRevision();
    const bool planning = _args.planning;
    const std::optional<QString> disciplineId = controller->selectedDisciplineId();
    const std::optional<MaterialCategory> category = _category;
    const QString query = _query;
    const qint64 generation = _searchGeneration;
    const QList<StudyMaterialRef> shown = selectVisibleMaterials(
        controller->state()->materials(), disciplineId, planning, planning ? std::nullopt : category, query);
    const QStringList dirs = controller->materialProtectedDirectories();
    const QPointer<MaterialsPanel> self(this);
    // Set before the question is asked, so that adding, dropping, opening or saving is refused
    // while the dialog is up. The busy state follows after the confirmation.
    setOpeningFolder(true);
    // The null checks come first because the later terms use both objects. A changed query is
    // noticed through the search generation, not by comparing the text.
    const auto stillCurrent = [self, owner, revision, planning, disciplineId, category, query, generation,
                               shown] {
        if (!self || !owner || self->_args.controller != owner || owner->dataRevision() != revision
            || self->_args.planning != planning || self->_searchGeneration != generation)
            return false;
        if (!planning && (owner->selectedDisciplineId() != disciplineId || self->_category != category))
            return false;
        // Builds the list again with the same filters and compares it position by position, so a
        // mere change of order also counts as a change.
        const QList<StudyMaterialRef> again = selectVisibleMaterials(
            owner->state()->materials(), disciplineId, planning, planning ? std::nullopt : category, query);
        if (again.size() != shown.size())
            return false;
        for (qsizetype i = 0; i < again.size(); ++i) {
            if (!same(again[i], shown[i]))
                return false;
        }
        return true;
    };
    try {
        // Runs before the question, so an exception from it is shown in place of the dialog. The
        // total is in bytes: 5,242,880 reads "5.0 MiB" in the message.
        const qint64 total = validateFolderSelection(shown);
        QString scope = u"Planejamento"_s;
        if (!planning) {
            QString name;
            for (const auto &d : controller->state()->disciplines()) {
                if (d->id == disciplineId)
                    name = d->name;
            }
            scope = name + u" · "_s + (category ? labelOf(*category) : u"Todos os Arquivos"_s);
        }
        QString message = QString::number(shown.size()) + u" arquivo(s) de "_s + scope + u" · "_s
            + QString::number(double(total) / 1'048'576, 'f', 1) + u" MiB.\n\n"_s;
        if (isMaterialSearch(query))
            message += u"Pesquisa por nome: “"_s + text::trim(query)
                + u"”. Somente os resultados exibidos serão copiados.\n\n"_s;
        message += u"Cria cópias dos arquivos exibidos numa nova pasta temporária e solicita sua abertura no "
                   u"Windows. "
                   u"Alterar, adicionar ou apagar nessa pasta não muda a biblioteca.\n\nNão é um backup. "
                   u"Para guardar "
                   u"um arquivo permanentemente, use Salvar cópia… no menu dele. As cópias temporárias "
                   u"ocupam espaço "
                   u"até serem removidas."_s;
        auto asked = confirmAction(this, u"Abrir pasta de cópias?"_s, message, u"Abrir pasta"_s, true);
        const bool confirmed = co_await std::move(asked);
        if (confirmed && self) {
            if (!stillCurrent())
                throw StaleMaterialCopy();
            setBusy(true);
            // A copy in the coroutine's own frame, usable even if the panel is destroyed while the
            // folder is being made.
            const TemporaryMaterialFolderFiles folder = _args.services.folderFiles;
            // A coroutine lambda finds its captures in the closure object, so that object must
            // outlive a pending read. The controller is held by a guard and tested before use.
            const auto read = [owner](StudyMaterial m) -> QCoro::Task<QByteArray> {
                if (!owner)
                    throw StaleMaterialCopy();
                auto bytes = owner->readMaterial(std::move(m));
                co_return co_await std::move(bytes);
            };
            auto opening = folder.open(shown, read, stillCurrent, dirs);
            (void)co_await std::move(opening);
            if (self && !stillCurrent())
                throw StaleMaterialCopy();
        }
    } catch (...) {
        if (self)
            showError(std::current_exception());
    }
    // A refused question comes through here as well. Both flags are cleared before rebuild(), so
    // the panel is rebuilt in its idle state.
    if (self) {
        _openingFolder = false;
        setBusy(false);
        rebuild();
    }
}

} // namespace tirven
