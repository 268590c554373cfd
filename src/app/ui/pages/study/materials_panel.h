// The side card of study files: the materials of the selected discipline (by category tab) or the
// planning documents, narrowed by a name search, with per-file actions (open, save a copy, rename,
// remove) and the ways to add files (dialog, Ctrl+V, drops) and to open a folder of copies. It
// reads the state through the controller and changes it only through the controller.
#pragma once

#include "application/study/study_controller.h"
#include "base/binary_messenger.h"
#include "platform/materials/material_clipboard.h"
#include "platform/materials/material_export_files.h"
#include "platform/materials/material_folder_files.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVariantAnimation;

namespace tirven {

class MaterialDropRegion;
class PanelGlyph;
class PanelTabArea;
class SessionContextMenu;
class StudyPanelHeader;
class StudySideCard;
class StudySubjectLabel;
class TirButton;
class TirIconButton;

/** The services a panel runs on; both pages pass the same ones. */
struct MaterialsPanelServices {
    std::function<QCoro::Task<QList<ImportedStudyMaterial>>()> picker;
    std::function<QCoro::Task<>(StudyMaterial, QByteArray)> pdfOpener;
    FileSelectorMaterialExportFiles exportFiles;
    std::function<QCoro::Task<QList<ImportedStudyMaterial>>()> pasteReader;
    std::function<QCoro::Task<QList<ImportedStudyMaterial>>(QStringList)> fileReader;
    TemporaryMaterialFolderFiles folderFiles;
};

/** The system's services: file dialogs (window-modal over `dialogParent`, awaited without a nested
 *  event loop), the desktop's opener, the host's clipboard channel. */
[[nodiscard]] MaterialsPanelServices systemMaterialsPanelServices(BinaryMessenger &messenger,
                                                                  QWidget *dialogParent);

struct MaterialsPanelArgs {
    StudyController *controller = nullptr;
    bool planning = false;
    bool glass = false;
    MaterialsPanelServices services;
    /** Where drops arrive from; none: the panel takes no drops. */
    BinaryMessenger *messenger = nullptr;
    /** The text scale factor the page lays out for (text sizes, row height, tab density). */
    qreal textScale = 1;
};

class MaterialsPanel final : public QWidget {
    Q_OBJECT

public:
    explicit MaterialsPanel(MaterialsPanelArgs args, QWidget *parent = nullptr);
    ~MaterialsPanel() override;

    /** What an item action was offered on; it holds while nothing it depends on moved. */
    struct Target {
        std::optional<MaterialCategory> category;
        std::optional<QString> disciplineId;
        StudyMaterialRef material;
        QPointer<StudyController> controller;
        bool planning = false;
        qint64 revision = 0;
    };

    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] bool isOpeningFolder() const { return _openingFolder; }
    [[nodiscard]] std::optional<MaterialCategory> category() const { return _category; }
    [[nodiscard]] const QString &query() const { return _query; }
    [[nodiscard]] MaterialDropRegion *dropRegion() const { return _drop; }
    [[nodiscard]] bool isSearchOpen() const { return _searchOpen; }
    /** Whether the search field stands in the header (else in its row under the tabs). */
    [[nodiscard]] bool isSearchInline() const { return _inline; }

    [[nodiscard]] qreal textScale() const { return _args.textScale; }
    /** The page's text scale changed: text, rows and tabs are laid out again. */
    void setTextScale(qreal scale);

    /** The rows shown now, in order. */
    [[nodiscard]] const QList<StudyMaterialRef> &shown() const { return _shown; }

    [[nodiscard]] Target target(const StudyMaterialRef &material) const;
    [[nodiscard]] bool current(const Target &target) const;

    // The flows; each completes at its end and reports failures through the panel's notice.
    QCoro::Task<> add(std::optional<QStringList> droppedPaths = std::nullopt, bool paste = false);
    QCoro::Task<> drop(QStringList paths, std::optional<QString> error);
    QCoro::Task<> openFolder();
    QCoro::Task<> open(StudyMaterialRef material, Target target);
    QCoro::Task<> saveCopy(Target target);
    QCoro::Task<> remove(StudyMaterialRef material, Target target);
    QCoro::Task<> edit(StudyMaterialRef material, Target target);

    /** Runs the menu entry `value` for the row's material with the target kept when the menu
     *  was built. */
    void choose(const QString &value, const StudyMaterialRef &material);

Q_SIGNALS:
    void busyChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void refreshContext();
    void refreshSubject(const std::optional<QString> &disciplineId);
    void placeSearch(bool animate);
    void resizeSlot(QVariantAnimation *size, int target, bool animate);
    void applyTextScale();
    void placeButtons();
    /** Builds the rows of the shown list that are on screen (and one on each side), keeping the
     *  ones already built for the same material; `renew` builds every one afresh. */
    void layoutRows(bool renew);
    [[nodiscard]] int rowHeight() const;
    void setBusy(bool busy);
    void setOpeningFolder(bool opening);
    void showError(const std::exception_ptr &error);
    void showNotice(const QString &text);
    void changeQuery(const QString &text);
    void clearSearch();
    void showSearch();
    void closeSearch();
    [[nodiscard]] bool pasteKey(QKeyEvent *event);
    [[nodiscard]] bool addEnabled() const;
    [[nodiscard]] QList<StudyMaterialRef> scopeList() const;
    [[nodiscard]] QString categoryLabel(MaterialCategory category) const;

    MaterialsPanelArgs _args;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    std::optional<MaterialCategory> _category;
    bool _busy = false;
    bool _openingFolder = false;
    bool _searchOpen = false;
    QString _query;
    qint64 _searchGeneration = 0;
    bool _hovered = false;
    std::optional<Target> _menuTarget;
    struct Context {
        std::optional<QString> disciplineId;
        QPointer<StudyController> controller;
        bool planning = false;
        qint64 revision = 0;
        friend bool operator==(const Context &, const Context &) = default;
    };
    Context _context;
    QList<StudyMaterialRef> _shown;

    StudyPanelHeader *_header = nullptr;
    QWidget *_subtitle = nullptr;
    QLabel *_count = nullptr;
    StudySubjectLabel *_subject = nullptr;
    TirIconButton *_searchToggle = nullptr;
    PanelTabArea *_tabs = nullptr;
    // The field and its clear button move between the header's slot and the row under the tabs;
    // each place grows and shrinks with its own size animation.
    QWidget *_searchBox = nullptr;
    QWidget *_inlineSlot = nullptr;
    QWidget *_rowSlot = nullptr;
    QHBoxLayout *_rowLine = nullptr;
    QVariantAnimation *_inlineSize = nullptr;
    QVariantAnimation *_rowSize = nullptr;
    bool _inline = false;
    QLineEdit *_searchField = nullptr;
    QLabel *_searchHint = nullptr;
    TirIconButton *_searchClear = nullptr;
    QLabel *_status = nullptr;
    QScrollArea *_list = nullptr;
    QWidget *_rows = nullptr;
    struct BuiltRow {
        StudyMaterialRef material;
        SessionContextMenu *menu = nullptr;
    };
    QList<BuiltRow> _built;
    QWidget *_empty = nullptr;
    PanelGlyph *_emptyIcon = nullptr;
    QLabel *_emptyText = nullptr;
    QLabel *_emptyHint = nullptr;
    TirButton *_addButton = nullptr;
    TirButton *_folderButton = nullptr;
    StudySideCard *_card = nullptr;
    QBoxLayout *_buttonLine = nullptr;
    MaterialDropRegion *_drop = nullptr;
};

} // namespace tirven
