// A muted help line with an "Ajuda" button that opens the full help text in a
// dialog. The backup section of the settings page carries the only one.
#pragma once

#include <QWidget>

class QLabel;

namespace tirven {

class TirButton;

class ContextHelp final : public QWidget {
public:
    /** Keys: "context-help-button"; in its dialog "context-help-ok". */
    ContextHelp(const QString &summary, const QString &title, const QString &text, QWidget *parent = nullptr);

    /** The backup section's help. */
    [[nodiscard]] static ContextHelp *backup(QWidget *parent = nullptr);

    [[nodiscard]] QString helpTitle() const { return _title; }
    [[nodiscard]] QString helpText() const { return _text; }
    [[nodiscard]] TirButton *button() const { return _button; }

private:
    QString _title;
    QString _text;
    TirButton *_button;
};

} // namespace tirven
