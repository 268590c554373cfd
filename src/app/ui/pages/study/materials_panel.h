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

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tirven {

class MaterialDropRegion;
class PanelGlyph;
class SessionContextMenu;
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

/** The system's services: file dialogs, the desktop's opener, the host's clipboard channel. */
[[nodiscard]] MaterialsPanelServices systemMaterialsPanelServices(BinaryMessenger &messenger);

struct MaterialsPanelArgs {
    StudyController *controller = nullptr;
    bool planning = false;
    bool glass = false;
    MaterialsPanelServices services;
    /** Where drops arrive from; none: the panel takes no drops. */
    BinaryMessenger *messenger = nullptr;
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
    void buildRows();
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

    QLabel *_title = nullptr;
    QLabel *_trailing = nullptr;
    TirIconButton *_searchToggle = nullptr;
    QWidget *_tabs = nullptr;
    QList<QWidget *> _tabButtons;
    QWidget *_searchRow = nullptr;
    QLineEdit *_searchField = nullptr;
    QLabel *_searchHint = nullptr;
    TirIconButton *_searchClear = nullptr;
    QLabel *_status = nullptr;
    QScrollArea *_list = nullptr;
    QWidget *_rows = nullptr;
    QVBoxLayout *_rowsLayout = nullptr;
    QWidget *_empty = nullptr;
    PanelGlyph *_emptyIcon = nullptr;
    QLabel *_emptyText = nullptr;
    QLabel *_emptyHint = nullptr;
    TirButton *_addButton = nullptr;
    TirButton *_folderButton = nullptr;
    MaterialDropRegion *_drop = nullptr;
    QList<SessionContextMenu *> _menus;
};

} // namespace tirven
