/*
 * Keeps one registry of live drop regions behind a single method channel, which the first region
 * opens and the last one closes. A call from the host passes through answer to receive, which
 * validates the payload, converts the point to logical pixels, finds the widget under it and
 * climbs its parents until one is a region's area. That region's callback is awaited before the
 * host gets its reply.
 */
#include "ui/kit/material_drop_region.h"

#include "base/method_channel.h"

#include <QList>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The limits are inclusive: 10 paths pass, 11 reject the whole drop. Lengths count UTF-16 code
// units, as QString::size() does.
constexpr std::size_t kMostDropPaths = 10;
constexpr qsizetype kMostDropPathUnits = 32'767;
constexpr qsizetype kMostDropErrorUnits = 2'048;
// Far beyond any screen, and small enough that the point still rounds to whole pixels.
constexpr double kMostDropCoordinate = 1'000'000;
const QString kDropRegionChannel = u"tirvenapp/material-drop"_s;

struct DropRegistry {
    QList<MaterialDropRegion *> regions;
    std::unique_ptr<MethodChannel> channel;
};

DropRegistry &dropRegistry()
{
    static DropRegistry registry;
    return registry;
}

// Accepts a double or either integer width, since the sender may encode a whole number as an
// integer. Missing, non-finite and out-of-range values give none.
std::optional<double> dropNumber(const Value *value)
{
    if (!value)
        return std::nullopt;
    double number = 0;
    if (const double *real = value->as<double>())
        number = *real;
    else if (const qint32 *small = value->as<qint32>())
        number = *small;
    else if (const qint64 *large = value->as<qint64>())
        number = double(*large);
    else
        return std::nullopt;
    return std::isfinite(number) && std::abs(number) <= kMostDropCoordinate ? std::optional(number)
                                                                            : std::nullopt;
}

} // namespace

// One bad entry rejects the whole drop, never just that path. An empty path list passes, and a
// missing, null or empty error counts as no error.
std::optional<MaterialDropPayload> materialDropPayload(const Value &arguments)
{
    const ValueMap *map = arguments.as<ValueMap>();
    if (!map)
        return std::nullopt;
    const std::optional<double> x = dropNumber(map->find(u"x"_s));
    const std::optional<double> y = dropNumber(map->find(u"y"_s));
    const Value *paths = map->find(u"paths"_s);
    const Value *error = map->find(u"error"_s);
    if (!x || !y || !paths || !paths->isList() || paths->toList().size() > kMostDropPaths)
        return std::nullopt;
    MaterialDropPayload payload{QPointF(*x, *y), {}, std::nullopt};
    for (const Value &path : paths->toList()) {
        if (!path.isString() || path.toString().size() > kMostDropPathUnits)
            return std::nullopt;
        payload.paths << path.toString();
    }
    if (error && !error->isNull()) {
        if (!error->isString() || error->toString().size() > kMostDropErrorUnits)
            return std::nullopt;
        if (!error->toString().isEmpty())
            payload.error = error->toString();
    }
    return payload;
}

// At ratio 1.5 the point (300, 150) becomes (200, 100). A ratio of 0 or less leaves it unchanged,
// which also avoids dividing by zero.
QPointF logicalDropPoint(QPointF physical, qreal ratio)
{
    return ratio > 0 ? physical / ratio : physical;
}

MaterialDropRegion::MaterialDropRegion(QWidget *area, BinaryMessenger &messenger, MaterialDropRegionArgs args)
    : QObject(area)
    , _area(area)
    , _args(std::move(args))
{
    DropRegistry &registry = dropRegistry();
    // Later regions join the open channel, so the messenger of the first one serves them all.
    if (registry.regions.isEmpty()) {
        registry.channel = std::make_unique<MethodChannel>(messenger, kDropRegionChannel);
        registry.channel->setMethodCallHandler(
            [](const MethodCall &call, MethodResult result) { (void)answer(call, std::move(result)); });
    }
    registry.regions.push_back(this);
}

MaterialDropRegion::~MaterialDropRegion()
{
    DropRegistry &registry = dropRegistry();
    registry.regions.removeOne(this);
    // The handler is removed before the channel goes, and the next region created opens a new one.
    if (registry.regions.isEmpty() && registry.channel) {
        registry.channel->setMethodCallHandler(MethodCallHandler());
        registry.channel.reset();
    }
}

qsizetype MaterialDropRegion::liveRegions()
{
    return dropRegistry().regions.size();
}

// Parameters are taken by value because the coroutine may outlive the handler that started it.
QCoro::Task<> MaterialDropRegion::answer(MethodCall call, MethodResult result)
{
    // The reply follows the region's callback; whatever happened, the host gets an empty one.
    try {
        auto received = receive(std::move(call));
        co_await std::move(received);
    } catch (...) {
    }
    result.success(Value());
}

QCoro::Task<> MaterialDropRegion::receive(MethodCall call)
{
    DropRegistry &registry = dropRegistry();
    if (call.method != u"drop"_s || registry.regions.isEmpty())
        co_return;
    const std::optional<MaterialDropPayload> payload = materialDropPayload(call.arguments);
    if (!payload)
        co_return;
    QWidget *first = registry.regions.first()->_area;
    if (!first)
        co_return;
    // The first region's window supplies both the pixel ratio and the hit test, so regions are
    // expected to share one window.
    QWidget *view = first->window();
    const QPointF position = logicalDropPoint(payload->physical, view->devicePixelRatioF());
    QWidget *hit = view->childAt(position.toPoint());
    // childAt gives null over bare window background, yet the window itself may be a region's
    // area.
    if (!hit && view->rect().contains(position.toPoint()))
        hit = view;
    MaterialDropRegion *target = nullptr;
    // Climbing from the hit widget makes the innermost region win. If that one is disabled the
    // drop ends there and isn't offered to an outer region.
    for (QWidget *w = hit; w && !target; w = w->parentWidget()) {
        for (MaterialDropRegion *region : std::as_const(registry.regions)) {
            if (region->_area == w) {
                target = region;
                break;
            }
        }
    }
    if (!target || !target->_args.enabled || !target->_area->isVisible())
        co_return;
    // An open dialog covers the window: a hit on it never walks up to a region of the page below.
    const QPointer<MaterialDropRegion> guard(target);
    if (target->_args.onDropAt) {
        auto delivered = target->_args.onDropAt(payload->paths, payload->error, position);
        co_await std::move(delivered);
    } else if (target->_args.onDrop) {
        auto delivered = target->_args.onDrop(payload->paths, payload->error);
        co_await std::move(delivered);
    }
}

} // namespace tirven
