// The update part of the settings page's about panel: the status of the update controller, a
// thin progress bar while downloading, the controller's message, and one button that either
// looks for an update or installs the one offered. Rebuilds on every notification; asks the
// controller once, when first shown, to read the installer's failure note.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tirven {

class TirFormButton;
class UpdateController;
class UpdateProgressBar;

/** Key "update-section". */
class UpdateSection final : public QWidget {
    Q_OBJECT

public:
    explicit UpdateSection(UpdateController &controller, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    QPointer<UpdateController> _controller;
    QLabel *_status;
    UpdateProgressBar *_progress;
    QLabel *_message;
    TirFormButton *_install;
    TirFormButton *_check;
    bool _noteRead = false;
};

/** The 4-pixel bar with rounded ends under the status while downloading. Key "update-progress". */
class UpdateProgressBar final : public QWidget {
    Q_OBJECT

public:
    explicit UpdateProgressBar(QWidget *parent = nullptr);

    [[nodiscard]] double value() const { return _value; }
    void setValue(double value);
    [[nodiscard]] QSize sizeHint() const override { return {160, 4}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _value = 0;
};

} // namespace tirven
