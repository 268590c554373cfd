// What a page shows when it has nothing yet: a panel with the book picture, a
// title, a muted message and an optional filled button.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace tirven {

class Panel;

class EmptyState final : public QWidget {
public:
    /** Takes ownership of `action` (may be null). */
    EmptyState(const QString &title, const QString &message, QWidget *action = nullptr,
               QWidget *parent = nullptr);

    static constexpr char kPicture[] = "assets/branding/tirven-book-pixel.png";
    /** Where the picture comes from, by asset path; tests and the host may replace it. */
    using ImageSource = std::function<QImage(const QString &assetPath)>;
    static void setImageSource(ImageSource source);

    [[nodiscard]] QLabel *titleLabel() const { return _title; }
    [[nodiscard]] QLabel *messageLabel() const { return _message; }

private:
    QLabel *_title;
    QLabel *_message;
};

} // namespace tirven
