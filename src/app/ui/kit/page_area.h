// What the shell's page body tells the pages inside it: the visible height of the page area
// (without its padding) and whether the planning page fits in fixed columns there. Each aspect
// notifies its own listeners, and only when its value really changes.
#pragma once

#include <QObject>

#include <optional>

class QWidget;

namespace tirven {

class PageArea final : public QObject {
    Q_OBJECT

public:
    explicit PageArea(QObject *parent = nullptr);

    [[nodiscard]] qreal height() const { return _height; }
    [[nodiscard]] bool planningFits() const { return _planningFits; }
    /** Sets both; each changed aspect emits its own signal. */
    void set(qreal height, bool planningFits);

    /** The area around `widget` (its nearest holder), or null outside a page body. */
    [[nodiscard]] static PageArea *of(const QWidget *widget);
    /** The height of the area around `widget`, or none outside a page body. */
    [[nodiscard]] static std::optional<qreal> heightOf(const QWidget *widget);
    /** Whether the planning page fits the area around `widget`; false outside a page body. */
    [[nodiscard]] static bool fitsPlanning(const QWidget *widget);
    /** Makes `holder` (and everything below it) see this area. */
    void attach(QWidget *holder);

Q_SIGNALS:
    void heightChanged(qreal height);
    void planningFitsChanged(bool fits);

private:
    qreal _height = 0;
    bool _planningFits = false;
};

} // namespace tirven
