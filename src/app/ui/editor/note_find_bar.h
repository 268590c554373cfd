// The find-in-page bar shown above a note editor: a query searched 180 ms after typing stops,
// the current hit out of how many, and moves between hits by Enter, F3 or the arrow buttons.
// Opening, closing and scrolling the editor to the hit are the page's: the bar calls back.
#pragma once

#include "application/editor/note_editing_controller.h"
#include "base/clock.h"

#include <QFrame>
#include <QPointer>

#include <functional>

class QBoxLayout;
class QLabel;
class QLineEdit;

namespace tirven {

class TirIconButton;

class NoteFindBar final : public QFrame {
    Q_OBJECT

public:
    static constexpr int kDebounceMs = 180;
    static constexpr int kMaxWidth = 460;

    struct Args {
        NoteEditingController *controller = nullptr;
        Clock *clock = nullptr;
        /** The page has already searched it, so the counter is right at once. */
        QString initialQuery;
        /** After every move between hits: the page scrolls the editor to the selection. */
        std::function<void()> onLocate;
        /** The close button and Esc. */
        std::function<void()> onClose;
    };

    explicit NoteFindBar(Args args, QWidget *parent = nullptr);
    ~NoteFindBar() override;

    [[nodiscard]] QSize sizeHint() const override;
    /** The counter's text: "Nenhuma ocorrência", or "2 de 5" and the truncation note. */
    [[nodiscard]] static QString countText(const NoteSearchResult &result, qsizetype index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void changed();
    void navigate(int direction);
    void refresh();
    void arrange();

    Args _args;
    /** Null once the controller is gone: the bar then does nothing. */
    QPointer<NoteEditingController> _controller;
    QLineEdit *_query = nullptr;
    QLabel *_count = nullptr;
    TirIconButton *_previous = nullptr;
    TirIconButton *_next = nullptr;
    TirIconButton *_close = nullptr;
    QBoxLayout *_layout = nullptr;
    QBoxLayout *_buttons = nullptr;
    Timer _debounce;
    ListenerId _listener = 0;
    bool _stacked = false;
    bool _shown = false;
};

} // namespace tirven
