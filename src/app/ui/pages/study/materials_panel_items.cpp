// The per-file actions of the materials panel: open, the image viewer, save a copy, remove, edit.
#include "ui/pages/study/materials_panel.h"

#include "base/async.h"
#include "base/text.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/widget_colors.h"
#include "ui/pages/study/material_image_view.h"
#include "ui/pages/study/materials_panel_parts.h"

#include <QBuffer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kViewerWidth = 900;
// Wider pictures are shrunk to this while decoding. Inside its margins the viewer is 868 wide, so
// about 1.8 times as many pixels remain for zooming in.
constexpr int kViewerDecodeWidth = 1600;

// Takes the bytes by value, so the worker has its own handle on them. A picture that cannot be
// read comes back as a null image, which the caller must test for.
QImage itemsDecodeForView(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file, as in phone photos. The size read below is that
    // of the stored picture before turning, so for a sideways photo the limit falls on the
    // finished height.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A 4000 x 3000 picture becomes 1600 x 1200. For a very flat one, such as 10000 x 3, the
    // division gives 0 and the height is held at 1. Height has no limit of its own, and an unknown
    // size is decoded unscaled.
    if (size.isValid() && size.width() > kViewerDecodeWidth)
        reader.setScaledSize(
            QSize(kViewerDecodeWidth, std::max(1, size.height() * kViewerDecodeWidth / size.width())));
    return reader.read();
}

// Finishes when the viewer is closed, not when it appears, so the caller stays suspended for as
// long as the picture is shown.
QCoro::Task<> itemsShowImage(QPointer<QWidget> context, StudyMaterial material, QByteArray bytes)
{
    // Decoded in a worker: the UI thread only shows the finished picture. The panel may be gone
    // by the time it is ready, so it is held by a guard that clears itself.
    auto decoding = runInWorker(itemsDecodeForView, std::move(bytes));
    const QImage image = co_await std::move(decoding);
    // Thrown to the caller, which shows the message if its panel still exists.
    if (image.isNull())
        throw FormatError(u"Não foi possível ler a imagem."_s);
    if (!context)
        co_return;
    const QString name = material.name;
    // Eight tenths of the window, but at least 240: a window 900 high gives 720, and one 250 high
    // gives 240 where the share would be 200.
    const int height = std::max(240, context->window()->height() * 8 / 10);
    // Captures the name, picture and height by value, so building the dialog needs nothing from
    // the panel.
    const TirDialogRoute::Builder build = [name, image, height](TirDialogRoute &route) -> QWidget * {
        auto *box = new QWidget;
        box->setObjectName(u"material-image-viewer"_s);
        box->setAccessibleName(name);
        box->setFixedSize(kViewerWidth, height);
        box->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(16, 12, 16, 12);
        auto *header = new QHBoxLayout;
        auto *title = new QLabel(name);
        title->setObjectName(u"material-image-title"_s);
        title->setWordWrap(true);
        // Room for two wrapped lines, so that a long name cannot push the picture out of the fixed
        // box.
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
        header->addWidget(title, 1);
        auto *close = new TirIconButton(new PanelGlyph(PanelGlyph::Kind::close));
        close->setObjectName(u"material-image-close"_s);
        close->setToolTip(u"Fechar imagem"_s);
        close->setAccessibleName(u"Fechar imagem"_s);
        // The route is also the connection's context object, so the handler is disconnected when
        // the route is destroyed.
        QObject::connect(close, &QAbstractButton::clicked, &route, [&route] { route.pop(true); });
        header->addWidget(close);
        column->addLayout(header);
        auto *view = new MaterialImageView(image);
        view->setObjectName(u"material-image"_s);
        view->setAccessibleName(name);
        column->addWidget(view, 1);
        auto *hint = new QLabel(u"Amplie com os dedos ou com o mouse."_s);
        QFont small = hint->font();
        small.setPixelSize(12);
        hint->setFont(small);
        setTextColor(hint, QColor(0x80, 0x80, 0x80));
        column->addWidget(hint);
        return box;
    };
    auto shown = showTirDialog(build, context);
    (void)co_await std::move(shown);
}

} // namespace

// Reads the stored bytes, checks them against the material's record, and then hands a PDF to the
// opener service or shows an image in the viewer. The parameters live in the coroutine frame, so
// the material stays valid across the suspensions.
QCoro::Task<> MaterialsPanel::open(StudyMaterialRef material, Target target)
{
    if (_busy || _openingFolder)
        co_return;
    const QPointer<MaterialsPanel> self(this);
    setBusy(true);
    try {
        StudyController *controller = _args.controller;
        auto read = controller->readMaterial(*material);
        const QByteArray bytes = co_await std::move(read);
        // Yields no value to test: a mismatch can stop the opening only by an exception, which the
        // catch below shows.
        auto verified = verifyStudyMaterial(*material, bytes);
        co_await std::move(verified);
        // The panel may have closed or moved on to other content during the read. If it is gone,
        // the exception is dropped in the catch, as there is nowhere to show it.
        if (!self || !current(target))
            throw StaleMaterialCopy();
        if (material->isPdf()) {
            // Copied out of the panel so that the callable outlives it if the panel closes while
            // the PDF is being opened.
            const auto opener = _args.services.pdfOpener;
            auto opened = opener(*material, bytes);
            co_await std::move(opened);
        } else {
            // The viewer can stay up for a long time, so the panel is released before it is shown.
            // For a PDF the panel stays busy until the opener has finished.
            setBusy(false);
            auto viewed = itemsShowImage(QPointer<QWidget>(this), *material, bytes);
            co_await std::move(viewed);
        }
    } catch (...) {
        if (self)
            showError(std::current_exception());
    }
    if (self)
        setBusy(false);
}

// Reads the bytes first and only then lets the export service ask for a place and write. The
// target is checked at the start, after the read, and through the callbacks given to the service.
QCoro::Task<> MaterialsPanel::saveCopy(Target target)
{
    if (_busy || _openingFolder || !current(target))
        co_return;
    const QPointer<MaterialsPanel> self(this);
    const QStringList dirs = _args.controller->materialProtectedDirectories();
    setBusy(true);
    try {
        auto read = _args.controller->readMaterial(*target.material);
        const QByteArray bytes = co_await std::move(read);
        if (!self || !current(target))
            throw StaleMaterialCopy();
        const auto stillCurrent = [self, target] { return self && self->current(target); };
        // A target that is already out of date answers false without a question. If it goes out of
        // date while the question is open, this throws instead, so a "yes" given for an older
        // state is not used.
        const auto confirmReplace = [self, target](QString path) -> QCoro::Task<bool> {
            if (!self || !self->current(target))
                co_return false;
            auto asked = confirmAction(
                self, u"Substituir arquivo?"_s,
                u"Já existe um arquivo em:\n"_s + path
                    + u"\n\nSomente esse arquivo será substituído. A cópia da biblioteca será mantida."_s,
                u"Substituir"_s);
            const bool answer = co_await std::move(asked);
            if (!self || !self->current(target))
                throw StaleMaterialCopy();
            co_return answer;
        };
        // A local copy, because the save can outlive the panel that holds the services.
        const FileSelectorMaterialExportFiles files = _args.services.exportFiles;
        auto saving = files.save(*target.material, bytes, confirmReplace, stillCurrent, dirs);
        const bool saved = co_await std::move(saving);
        // A save that returns false ends without a notice or an error.
        if (saved && self && current(target))
            showNotice(u"Cópia salva. O material continua na biblioteca."_s);
    } catch (...) {
        if (self)
            showError(std::current_exception());
    }
    if (self)
        setBusy(false);
}

// Asks first and checks the target afterwards, because the list may change while the question is
// open. The busy state is not used here.
QCoro::Task<> MaterialsPanel::remove(StudyMaterialRef material, Target target)
{
    const QPointer<MaterialsPanel> self(this);
    auto asked = confirmAction(
        this, _args.planning ? u"Remover documento?"_s : u"Remover material?"_s,
        u"“"_s + material->name + u"” sairá da lista. O arquivo original não será apagado."_s, u"Remover"_s);
    const bool confirmed = co_await std::move(asked);
    if (!confirmed || !self)
        co_return;
    if (!current(target)) {
        showError(std::make_exception_ptr(StaleMaterialCopy()));
        co_return;
    }
    // Neither a category nor a name is passed. The last argument makes this call a removal and not
    // a change.
    _args.controller->editStudyMaterial(material->id, std::nullopt, std::nullopt, true);
}

// Shows a form with the name and, outside planning, the category. The dialog returns the new
// values, and the library is changed here once it has closed.
QCoro::Task<> MaterialsPanel::edit(StudyMaterialRef material, Target target)
{
    const QPointer<MaterialsPanel> self(this);
    const bool planning = _args.planning;
    // A copy by value, so the form, the validation and the final call all start from the material
    // as it was when the dialog opened.
    const StudyMaterial original = *material;
    const TirDialogRoute::Builder build = [planning, original](TirDialogRoute &route) -> QWidget * {
        auto *form = new QWidget;
        auto *column = new QVBoxLayout(form);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *label = new QLabel(u"Nome exibido"_s);
        column->addWidget(label);
        auto *name = new QLineEdit(original.name);
        name->setObjectName(u"material-edit-name"_s);
        name->setAccessibleName(u"Nome exibido"_s);
        name->setMaxLength(kMaxMaterialNameLength);
        label->setBuddy(name);
        column->addWidget(name);
        auto *error = new QLabel;
        error->setObjectName(u"material-edit-error"_s);
        setTextColor(error, QColor(0xEF, 0x9A, 0x9A));
        error->hide();
        column->addWidget(error);
        // Stays null in planning. The save handler takes that as the sign to keep the original
        // category.
        QComboBox *category = nullptr;
        if (!planning) {
            column->addWidget(new QLabel(u"Categoria"_s));
            category = new QComboBox;
            category->setObjectName(u"material-edit-category"_s);
            category->setAccessibleName(u"Categoria"_s);
            // The enum value is stored as item data, so the choice does not depend on the order of
            // the entries.
            for (MaterialCategory c : kMaterialCategories)
                category->addItem(labelOf(c), int(c));
            category->setCurrentIndex(category->findData(int(original.category)));
            column->addWidget(category);
        }
        auto *note = new QLabel(
            planning
                ? u"O nome muda apenas nesta biblioteca. O arquivo original não é alterado."_s
                : u"O nome e a categoria mudam apenas nesta biblioteca. O arquivo original não é alterado."_s);
        note->setWordWrap(true);
        QFont small = note->font();
        small.setPixelSize(12);
        note->setFont(small);
        setTextColor(note, QColor(0x80, 0x80, 0x80));
        column->addWidget(note);
        auto *cancel = new TirButton(u"Cancelar"_s, TirButtonKind::text);
        cancel->setObjectName(u"material-edit-cancel"_s);
        // Closes without a value. The code after the dialog takes an invalid result as a cancel
        // and changes nothing.
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        auto *save = new TirButton(u"Salvar"_s, TirButtonKind::filled);
        save->setObjectName(u"material-edit-save"_s);
        QObject::connect(save, &QAbstractButton::clicked, &route, [&route, name, category, error, original] {
            const QString trimmed = text::trim(name->text());
            const MaterialCategory chosen =
                category ? MaterialCategory(category->currentData().toInt()) : original.category;
            try {
                // Checks a changed copy, so nothing is stored yet. On a FormatError the dialog
                // stays open with the typed text and the message under the field.
                validateMaterial(original.copyWith(chosen, trimmed));
            } catch (const FormatError &) {
                error->setText(u"Use um nome sem barras, com até 160 caracteres."_s);
                error->show();
                return;
            }
            // The name comes first and the category second; the code after the dialog reads them
            // by these positions.
            route.pop(QVariantList{trimmed, int(chosen)});
        });
        return new TirAlertDialog(planning ? u"Nome do documento"_s : u"Organizar material"_s, form,
                                  {cancel, save}, true, 380);
    };
    auto shown = showTirDialog(build, this);
    const QVariant result = co_await std::move(shown);
    if (!self || !result.isValid())
        co_return;
    const QVariantList values = result.toList();
    // Nothing suspends between this check and the edit below, so the target cannot go out of date
    // between the two.
    if (!current(target)) {
        showError(std::make_exception_ptr(StaleMaterialCopy()));
        co_return;
    }
    const MaterialCategory category =
        planning ? original.category : MaterialCategory(values.value(1).toInt());
    // The dialog is already closed by now, so a refusal by the controller is shown in the panel.
    try {
        _args.controller->editStudyMaterial(original.id, category, values.value(0).toString());
    } catch (...) {
        showError(std::current_exception());
    }
}

} // namespace tirven
