/*
 * Exposes the parts a chart paints, which are not widgets, to assistive technology as a tree of at
 * most two levels below the chart. Parts are addressed by a parent and an index, with parent -1
 * for the top level. Nodes are created on request, registered with Qt and remembered by id, and
 * each one reads its data live from the chart. A node also keeps the key its part had at creation
 * and turns invalid once another part stands at its place. The factory must be installed before Qt
 * can find these charts.
 */
#include "ui/pages/insights/chart_parts.h"

#include <QAccessibleWidget>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The painting widget itself for assistive technology: a chart or a list whose children are its
// parts.
class ChartAccessible final : public QAccessibleWidget {
public:
    ChartAccessible(QWidget *chart, ChartParts *parts)
        : QAccessibleWidget(chart, parts->partsRole())
        , _parts(parts)
    {
    }
    [[nodiscard]] int childCount() const override { return _parts->partCount(-1); }
    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        return index >= 0 && index < childCount() ? _parts->partNode(-1, index) : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Comparing pointers works because the same node is returned for a place as long as its
        // part keeps its key.
        for (int i = 0; i < childCount(); ++i) {
            if (_parts->partNode(-1, i) == child)
                return i;
        }
        return -1;
    }
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override
    {
        // Part boxes are in the chart's coordinates while the query comes in screen coordinates.
        // Where boxes overlap, the lowest index wins.
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i) {
            if (_parts->part(-1, i).box.contains(at))
                return _parts->partNode(-1, i);
        }
        return nullptr;
    }

private:
    ChartParts *_parts;
};

QAccessibleInterface *chartAccessible(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // A cross cast from the widget to its other base. It gives null for ordinary widgets, which
    // leaves them to Qt's other factories.
    if (auto *parts = dynamic_cast<ChartParts *>(widget))
        return new ChartAccessible(widget, parts);
    return nullptr;
}

} // namespace

void installChartAccessible()
{
    // The static initialiser runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(chartAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

// Parts ----------------------------------------------------------------------------------------

ChartParts::~ChartParts() = default;

// Returns the remembered node while it is still valid, otherwise registers a new one. If the part
// at (-1, 3) changes its key from "a" to "b", the node for "a" is set aside and a second one is
// made for "b".
QAccessibleInterface *ChartParts::partNode(int parent, int index) const
{
    const std::pair key(parent, index);
    if (const auto found = _nodes.constFind(key); found != _nodes.cend()) {
        if (QAccessibleInterface *node = QAccessible::accessibleInterface(*found)) {
            if (node->isValid())
                return node;
            // Another part stands at this place now: the old node stays, invalid, for whoever
            // still holds it (it never reads the new part under the old identity), and goes with
            // the others; the new part gets a node of its own.
            _staleNodes.append(*found);
        }
    }
    auto *self = const_cast<ChartParts *>(this);
    auto *node =
        new ChartPartNode(dynamic_cast<QWidget *>(self), self, parent, index, part(parent, index).key);
    // Registration hands the node to Qt's accessibility cache, so only the id is kept here.
    // Inserting replaces the previous id of this place.
    _nodes.insert(key, QAccessible::registerAccessibleInterface(node));
    return node;
}

// Deletes current and set-aside nodes alike. Each id is looked up first because Qt may already
// have dropped its interface. Clearing the lists afterwards lets later requests start with fresh
// nodes.
void ChartParts::releasePartNodes()
{
    for (const QAccessible::Id id : std::as_const(_nodes)) {
        if (QAccessible::accessibleInterface(id))
            QAccessible::deleteAccessibleInterface(id);
    }
    for (const QAccessible::Id id : std::as_const(_staleNodes)) {
        if (QAccessible::accessibleInterface(id))
            QAccessible::deleteAccessibleInterface(id);
    }
    _nodes.clear();
    _staleNodes.clear();
}

ChartPartNode::ChartPartNode(QWidget *chart, ChartParts *parts, int parent, int index, QString key)
    : _chart(chart)
    , _parts(parts)
    , _parent(parent)
    , _index(index)
    , _key(std::move(key))
{
}

ChartPart ChartPartNode::data() const
{
    return isValid() ? _parts->part(_parent, _index) : ChartPart{};
}

QString ChartPartNode::key() const
{
    return data().key;
}

// The chart pointer is tested first: it clears itself when the widget dies, whereas the parts
// pointer would dangle. The key is compared last, so a part is read only after the range checks
// have passed.
bool ChartPartNode::isValid() const
{
    return _chart && _index >= 0 && _index < _parts->partCount(_parent)
        && (_parent < 0 || _parent < _parts->partCount(-1)) && _parts->part(_parent, _index).key == _key;
}

QWindow *ChartPartNode::window() const
{
    return _chart ? _chart->window()->windowHandle() : nullptr;
}

QAccessibleInterface *ChartPartNode::parent() const
{
    // A node whose part is gone has no place in the tree any more (and its row may be gone too).
    if (!isValid())
        return nullptr;
    // A top-level part hangs under the chart's own interface, a nested one under the node of its
    // row.
    return _parent < 0 ? QAccessible::queryAccessibleInterface(_chart.data()) : _parts->partNode(-1, _parent);
}

QAccessibleInterface *ChartPartNode::child(int index) const
{
    // Only top-level parts have children, so a nested node answers null. For those children this
    // node's own index serves as the parent.
    if (_parent >= 0 || !isValid() || index < 0 || index >= _parts->partCount(_index))
        return nullptr;
    return _parts->partNode(_index, index);
}

int ChartPartNode::childCount() const
{
    return _parent < 0 && isValid() ? _parts->partCount(_index) : 0;
}

int ChartPartNode::indexOfChild(const QAccessibleInterface *child) const
{
    // The child count is 0 for a nested or invalid node, so its index is never mistaken for that
    // of a row.
    for (int i = 0; i < childCount(); ++i) {
        if (_parts->partNode(_index, i) == child)
            return i;
    }
    return -1;
}

QAccessibleInterface *ChartPartNode::childAt(int x, int y) const
{
    if (!_chart)
        return nullptr;
    const QPoint at = _chart->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < childCount(); ++i) {
        if (_parts->part(_index, i).box.contains(at))
            return _parts->partNode(_index, i);
    }
    return nullptr;
}

QString ChartPartNode::text(QAccessible::Text t) const
{
    return t == QAccessible::Name ? data().name : QString();
}

QRect ChartPartNode::rect() const
{
    if (!isValid())
        return {};
    // Rounded outwards to whole pixels; only the corner is mapped to the screen, the size stays
    // the same.
    const QRect box = data().box.toAlignedRect();
    return QRect(_chart->mapToGlobal(box.topLeft()), box.size());
}

QAccessible::Role ChartPartNode::role() const
{
    return data().role;
}

QAccessible::State ChartPartNode::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const ChartPart part = data();
    if (part.role == QAccessible::Button || part.role == QAccessible::ListItem) {
        state.selectable = true;
        state.selected = part.selected;
    }
    state.disabled = !part.enabled;
    // Follows the visibility of the whole chart; a part has none of its own.
    state.invisible = !_chart->isVisible();
    return state;
}

void *ChartPartNode::interface_cast(QAccessible::InterfaceType type)
{
    // The action interface is offered only for an enabled button, in step with the action names
    // below.
    if (type == QAccessible::ActionInterface && data().role == QAccessible::Button && data().enabled)
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

QStringList ChartPartNode::actionNames() const
{
    return data().role == QAccessible::Button && data().enabled ? QStringList{pressAction()} : QStringList{};
}

void ChartPartNode::doAction(const QString &name)
{
    // Everything is checked again, since the part may have changed after a client obtained the
    // interface. The press is sent by position, so without the validity check it could reach
    // another part.
    if (name == pressAction() && isValid() && data().role == QAccessible::Button && data().enabled)
        _parts->pressPart(_parent, _index);
}

} // namespace tirven
