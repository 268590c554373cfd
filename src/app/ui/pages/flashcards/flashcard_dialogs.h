// The two small dialogs of the flashcards page: the topic name (new topic, rename) and the daily
// limit of new cards. Neither lets invalid input out: each shows why and stays open.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tirven {

class FlashcardController;
class TirDialogRoute;

/** The topic name field and its error; keys "card-topic-name", "card-topic-error". */
class FlashcardTopicNameEditor final : public QWidget {
public:
    static constexpr int kMaxName = 120;

    FlashcardTopicNameEditor(const QString &initial, TirDialogRoute &route, QWidget *parent = nullptr);
    [[nodiscard]] QLineEdit *field() const { return _field; }
    [[nodiscard]] QLabel *error() const { return _error; }
    /** Closes with the trimmed name, or shows "Use um nome." for a blank one. */
    void save();

private:
    TirDialogRoute &_route;
    QLineEdit *_field;
    QLabel *_error;
};

/** The trimmed name (never empty), or none when cancelled or dismissed. Keys of the actions:
 *  "card-topic-cancel", "card-topic-save". */
[[nodiscard]] QCoro::Task<std::optional<QString>> askFlashcardTopicName(QWidget *context, QString title,
                                                                        QString initial = {});

/** The limit switch and number; keys "cards-limit-switch", "cards-limit-input", "cards-limit-error". */
class NewCardLimitEditor final : public QWidget {
public:
    static constexpr qint64 kMax = 9999;

    NewCardLimitEditor(std::optional<qint64> limit, TirDialogRoute &route, QWidget *parent = nullptr);
    [[nodiscard]] QCheckBox *limitSwitch() const { return _switch; }
    [[nodiscard]] QLineEdit *input() const { return _input; }
    [[nodiscard]] QLabel *error() const { return _error; }
    /** The limit to save (none: no limit), or none and the error shown. */
    void save();

private:
    void setLimited(bool limited);

    TirDialogRoute &_route;
    QCheckBox *_switch;
    QLabel *_subtitle;
    QLineEdit *_input;
    QLabel *_error;
};

/** "Cards novos por dia": on "Salvar" sets the controller's daily limit. Keys of the actions:
 *  "cards-limit-cancel", "cards-limit-save". */
QCoro::Task<> showNewCardLimitDialog(QWidget *context, FlashcardController *controller);

} // namespace tirven
