// Painted controls listed for assistive technology: a widget that draws many parts itself (a
// chart's bars and points, a list's rows and their buttons) names each part with a fixed key, a
// role, a place and, for buttons, a press.
#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace tirven {

/** One painted part of a chart as assistive technology sees it. */
struct ChartPart {
    /** The part's fixed key ("report-point-3", "report-segment-3-<id>"). */
    QString key;
    QString name;
    QAccessible::Role role = QAccessible::Button;
    bool selected = false;
    /** A button that takes no press now (a list's actions while a dialog is open). */
    bool enabled = true;
    /** In the chart's own coordinates. */
    QRectF box;
};

/**
 * A chart painted in one widget that lists its parts for assistive technology: the parts under
 * the chart itself (`parent` −1) and, for a part that holds others, the parts under it.
 */
class ChartParts {
public:
    virtual ~ChartParts();
    /** What the widget holding the parts is: a chart, or a list of painted rows. */
    [[nodiscard]] virtual QAccessible::Role partsRole() const { return QAccessible::Chart; }
    [[nodiscard]] virtual int partCount(int parent) const = 0;
    [[nodiscard]] virtual ChartPart part(int parent, int index) const = 0;
    /** What a click on the part does. */
    virtual void pressPart(int parent, int index) = 0;
    /** The accessible node of a part, made when first asked for and kept while the chart lives. */
    [[nodiscard]] QAccessibleInterface *partNode(int parent, int index) const;

protected:
    /** Drops the nodes made so far; the chart calls it before it goes. */
    void releasePartNodes();

private:
    mutable QHash<std::pair<int, int>, QAccessible::Id> _nodes;
    /** Nodes whose part went from their place: invalid, kept for whoever still holds them. */
    mutable QList<QAccessible::Id> _staleNodes;
};

/** The accessible node of one painted part: its key, name, role, selected state and place. */
class ChartPartNode final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    /** Names the part `key` at (`parent`, `index`); it turns invalid once another part stands there. */
    ChartPartNode(QWidget *chart, ChartParts *parts, int parent, int index, QString key);

    [[nodiscard]] QString key() const;
    [[nodiscard]] bool isValid() const override;
    [[nodiscard]] QObject *object() const override { return nullptr; }
    [[nodiscard]] QWindow *window() const override;
    [[nodiscard]] QAccessibleInterface *parent() const override;
    [[nodiscard]] QAccessibleInterface *child(int index) const override;
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override;
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override { }
    [[nodiscard]] QRect rect() const override;
    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;
    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString &name) override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    [[nodiscard]] ChartPart data() const;
    QPointer<QWidget> _chart;
    ChartParts *_parts;
    int _parent;
    int _index;
    QString _key;
};

/** Makes assistive technology see every widget that is `ChartParts` through its parts. */
void installChartAccessible();

} // namespace tirven
