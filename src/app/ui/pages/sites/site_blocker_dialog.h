// The site blocker's dialog: edits the blocked-site list, shows the blocker's state, switches
// blocking on and off, runs the recovery and leads the user through authorising or removing the
// helper. It shows what the controller holds and changes it only through its operations.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QVBoxLayout;

namespace tirven {

class SiteBlockerActionButton;
class SiteBlockerController;
class TirButton;
class TirIconButton;

/**
 * The dialog's content. Keys: "site-blocker-dialog", "site-blocker-status", "blocked-site-input",
 * "blocked-site-add", "blocked-site-input-error", "site-blocker-loading", "site-blocker-empty",
 * "blocked-site-" + host (check box), "blocked-site-remove-" + host, "site-blocker-error",
 * "site-blocker-unavailable", "site-blocker-helper-state", "site-blocker-helper-error",
 * "site-blocker-install", "site-blocker-enable", "site-blocker-recover", "site-blocker-remove",
 * "site-blocker-footer".
 */
class SiteBlockerDialog final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 480;

    /** `input` is the text controller the opener owns; the dialog shows it. */
    SiteBlockerDialog(SiteBlockerController &controller, QLineEdit *input, QWidget *parent = nullptr);

    /** The text under the field, or empty. */
    [[nodiscard]] QString inputError() const { return _inputError; }

    /** Adds the field's site at the end of the list. */
    QCoro::Task<> add();

private:
    void refresh();
    void refreshRows();
    void setInputError(const QString &text);
    void changeMark(const QString &host, bool enabled);
    void removeSite(const QString &host);
    QCoro::Task<> switchBlocker();
    QCoro::Task<> requestActivation(bool recovery);
    QCoro::Task<> requestHelper(bool install);

    QPointer<SiteBlockerController> _controller;
    QString _inputError;
    QLabel *_status;
    QLineEdit *_input;
    TirIconButton *_add;
    QLabel *_inputErrorLabel;
    QProgressBar *_loading;
    QLabel *_empty;
    QWidget *_rows;
    QVBoxLayout *_rowsLayout;
    QList<QString> _shownHosts;
    QLabel *_error;
    QLabel *_unavailable;
    QLabel *_helperLine;
    QLabel *_helperError;
    SiteBlockerActionButton *_install;
    SiteBlockerActionButton *_switch;
    TirButton *_recover;
    TirButton *_removeHelper;
    QLabel *_footer;
};

/** Opens the dialog over the window of `context`; completes when it closes. */
[[nodiscard]] QCoro::Task<> showSiteBlockerDialog(QWidget *context, SiteBlockerController &controller);

} // namespace tirven
